// BDF 2.1 out: the font's header with its properties, a STARTCHAR block a
// glyph, ENDFONT (bdfread.cpp reads it, and says what the file holds). The
// header is the font's own as it was read (comments, FONT, SIZE, every
// property in its order); what it does not say is worked out from the
// glyphs and the rest.
#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <unordered_set>

#include "tools/convert/bdf/bdfwords.h"
#include "tools/convert/formats.h"
#include "tools/convert/limits.h"
#include "tools/convert/properties.h"
#include "tools/convert/textlines.h"
#include "tools/convert/words.h"

namespace convert {

namespace {

using bdf::UnicodeComment;

std::string GlyphName(const Glyph& g, std::size_t index) {
  if (!g.name.empty()) {
    std::string name = g.name;
    std::replace_if(
        name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x21 || c == 0x7F; },
        '_');
    return name;
  }
  char text[32];
  if (!g.unicode.empty() && g.unicode.front().size() == 1) {
    const auto u = static_cast<unsigned>(g.unicode.front()[0]);
    std::snprintf(text, sizeof text, u > 0xFFFF ? "u%05X" : "uni%04X", u);
    return text;
  }
  if (g.code) return "char" + std::to_string(*g.code);
  return "glyph" + std::to_string(index);
}

std::string Family(std::string text) {
  for (char& c : text) {
    if (c == '-' || c == '?' || c == '*' || c == ',' || c == '"' || static_cast<unsigned char>(c) < 0x20 ||
        static_cast<unsigned char>(c) > 0x7E) {
      c = ' ';
    }
  }
  return text;
}

// What the writer works out once for the whole font: how its glyphs are
// coded, its line and the properties it passes on.
struct FontPlan {
  bool unicode = false;  // the glyphs carry characters: the ENCODINGs are Unicode
  bool ownCharset = false;  // the codes are those of the charset the properties name
  std::optional<Encoding> charset;  // that charset, where tegn-convert maps it
  bool cell = false;
  int pixelSize = 1;
  std::string registry, encoding;
  std::vector<std::pair<std::string, std::string>> properties;
  std::string name;
  std::string size;  // the SIZE line after the keyword
};

bool SameAdvances(const Font& font) {
  return std::all_of(font.glyphs.begin(), font.glyphs.end(),
                     [&](const Glyph& g) { return g.advance == font.glyphs.front().advance; });
}

// A whole number of the SIZE line ("12 75 75"): the first, second or third.
std::optional<long long> SizeField(const std::string& size, int field) {
  std::string_view rest = size;
  std::string_view word;
  for (int i = 0; i <= field; ++i) word = TakeWord(rest);
  return IntegerOf(word, 1, 1 << 20);
}

// The character a program draws for one the font lacks: U+FFFD, else the
// space, as the ENCODING that WriteEncoding gives it.
std::optional<long long> DefaultCharOf(const Font& font, bool unicode) {
  for (char32_t wanted : {char32_t{0xFFFD}, char32_t{' '}}) {
    for (const Glyph& g : font.glyphs) {
      if (unicode) {
        if (!g.unicode.empty() && g.unicode.front() == std::u32string(1, wanted)) return wanted;
      } else if (g.code && *g.code == wanted) {
        return wanted;
      }
    }
  }
  return std::nullopt;
}

bool CharsetGives(const std::optional<Encoding>& charset, const Glyph& g) {
  if (g.unicode.empty()) return true;
  if (!charset || !g.code || g.unicode.size() != 1 || g.unicode.front().size() != 1) return false;
  const auto u = CharacterOf(*charset, *g.code);
  return u && g.unicode.front()[0] == *u;
}

// The charset: the font's own where its characters are those its charset
// gives its codes, else Unicode or its own codes.
void PlanCharset(FontPlan& p, const Font& font) {
  // A font whose characters are those its charset gives its codes keeps
  // the charset and the codes.
  p.ownCharset = font.charsetCodes || KeepsItsCharset(font);
  p.unicode = CarriesUnicode(font) && !p.ownCharset;
  if (p.ownCharset) {
    p.charset = font.charsetCodes ? font.encoding
                                  : EncodingOfCharset(PropertyText(font, "CHARSET_REGISTRY").value_or(""),
                                                      PropertyText(font, "CHARSET_ENCODING").value_or(""),
                                                      PropertyText(font, "FAMILY_NAME").value_or(""));
  }
  p.cell = IsCellFont(font);
  p.pixelSize = std::max(1, font.ascent + font.descent);
  p.registry = p.unicode ? "ISO10646" : "FontSpecific";
  p.encoding = p.unicode ? "1" : "0";
  if (!p.unicode && !font.declaredCharset.empty()) {
    const std::size_t dash = font.declaredCharset.find_last_of('-');
    p.registry = font.declaredCharset.substr(0, dash);
    p.encoding = dash == std::string::npos ? "" : font.declaredCharset.substr(dash + 1);
  }
}

// Every property as it was read, in its place; the line and the charset
// are the font's as it is now. Returns the names written.
std::set<std::string> KeepProperties(FontPlan& p, const Font& font, bool recoded) {
  std::set<std::string> have;
  for (const auto& [given, value] : font.properties) {
    const std::string name = WritablePropertyName(given);
    if (name.empty()) continue;
    if (name == "DEFAULT_CHAR" && recoded) continue;  // a code of the old charset
    if (name == "FONT_ASCENT") {
      p.properties.emplace_back(name, Num(font.ascent));
    } else if (name == "FONT_DESCENT") {
      p.properties.emplace_back(name, Num(font.descent));
    } else if (name == "CHARSET_REGISTRY" || name == "CHARSET_ENCODING") {
      std::string& mine = name == "CHARSET_REGISTRY" ? p.registry : p.encoding;
      if (!p.unicode) mine = UnquotedValue(value);
      p.properties.emplace_back(name, p.unicode ? QuotedValue(mine) : value);
    } else {
      std::string line = value;  // a value of lines (from yaff) as one line
      std::replace_if(line.begin(), line.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
      p.properties.emplace_back(name, std::move(line));
    }
    have.insert(name);
  }
  return have;
}

// What the source does not say, worked out from the glyphs, the SIZE line
// and the other properties; and the SIZE line itself.
void AddMissingProperties(FontPlan& p, const Font& font, std::set<std::string>& have) {
  const auto number = [&](std::string_view name) -> std::optional<long long> {
    for (const auto& [key, value] : p.properties) {
      if (key == name) return IntegerOf(Trim(value), 1, 1 << 20);
    }
    return std::nullopt;
  };
  const auto add = [&](const char* name, const std::string& value) {
    if (have.insert(name).second) p.properties.emplace_back(name, value);
  };
  add("PIXEL_SIZE", Num(p.pixelSize));
  const long long resX = number("RESOLUTION_X").value_or(SizeField(font.size, 1).value_or(72));
  const long long resY = number("RESOLUTION_Y").value_or(SizeField(font.size, 2).value_or(72));
  const long long pixels = number("PIXEL_SIZE").value_or(p.pixelSize);
  const auto points = SizeField(font.size, 0);
  add("POINT_SIZE", Num(points ? *points * 10 : (pixels * 720 + resY / 2) / resY));
  add("RESOLUTION_X", Num(resX));
  add("RESOLUTION_Y", Num(resY));
  add("SPACING", p.cell ? "\"C\"" : SameAdvances(font) ? "\"M\"" : "\"P\"");
  add("CHARSET_REGISTRY", QuotedValue(p.registry));
  add("CHARSET_ENCODING", QuotedValue(p.encoding));
  if (auto d = DefaultCharOf(font, p.unicode)) add("DEFAULT_CHAR", Num(*d));
  add("FONT_ASCENT", Num(font.ascent));
  add("FONT_DESCENT", Num(font.descent));
  p.size = font.size.empty() || font.size.find_first_of("\r\n") != std::string::npos
               ? Num(number("POINT_SIZE").value_or(p.pixelSize * 10) / 10) + " " + Num(resX) + " " + Num(resY)
               : font.size;
}

// The FONT line: the font's X11 name (its charset Unicode's where it was
// recoded), else its name, else one made from the output's name.
void NameFont(FontPlan& p, const Font& font, const Settings& s, bool recoded) {
  p.name = font.xlfd.empty() ? font.name : font.xlfd;
  if (recoded && !p.name.empty() && p.name.front() == '-' && std::count(p.name.begin(), p.name.end(), '-') == 14) {
    // An X11 font name ends in its charset, which is Unicode now.
    std::size_t at = 0;
    for (int dash = 0; dash < 13; ++dash) at = p.name.find('-', at) + 1;
    p.name.replace(at, std::string::npos, "ISO10646-1");
  }
  if (p.name.empty() || p.name.find_first_of("\r\n") != std::string::npos) {
    int advance = 0;
    for (const Glyph& g : font.glyphs) advance = std::max(advance, g.advance);
    p.name = "-tegn-" + Family(StemOf(s.output)) + "-medium-r-normal--" + Num(p.pixelSize) + "-" +
             Num(p.pixelSize * 10) + "-72-72-" + (p.cell ? "c" : "p") + "-" + Num(advance * 10) + "-" +
             Family(p.registry) + "-" + Family(p.encoding);
  }
}

FontPlan PlanFont(const Font& font, const Settings& s) {
  FontPlan p;
  PlanCharset(p, font);
  // A font recoded to Unicode from a charset of its own.
  const auto declared = PropertyText(font, "CHARSET_REGISTRY");
  const bool recoded = p.unicode && declared && !IsUnicodeRegistry(*declared);
  std::set<std::string> have = KeepProperties(p, font, recoded);
  AddMissingProperties(p, font, have);
  NameFont(p, font, s, recoded);
  return p;
}

void WriteHeader(std::string& out, const Font& font, const FontPlan& p) {
  const Bounds bounds = BoundsOf(font);
  out += "STARTFONT 2.1\n";
  for (const std::string& comment : font.comments) {
    out += "COMMENT";
    if (!comment.empty()) out += " " + comment;
    out += "\n";
  }
  out += "FONT " + p.name + "\nSIZE " + p.size + "\n";
  out += "FONTBOUNDINGBOX " + Num(bounds.width) + " " + Num(bounds.height) + " " + Num(bounds.x) + " " +
         Num(bounds.y) + "\n";
  out += "STARTPROPERTIES " + Num(p.properties.size()) + "\n";
  for (const auto& [key, value] : p.properties) out += key + (value.empty() ? "" : " " + value) + "\n";
  out += "ENDPROPERTIES\nCHARS " + Num(font.glyphs.size()) + "\n";
}

// ENCODING: the glyph's first single character in a Unicode font that no
// earlier glyph took, else its code; "-1 N" for a glyph whose code is not
// one of the charset's (a second glyph of a character keeps the character
// in its COMMENT), plain "-1" for a code beyond MaxCode, which no reader takes.
// What the glyphs written so far hold: a character or a code that a reader
// gives its first glyph only.
struct Taken {
  std::unordered_set<char32_t> characters;
  std::unordered_set<uint32_t> codes;  // written as ENCODING N
};

void WriteEncoding(std::string& out, const Glyph& g, const FontPlan& p, Taken& taken) {
  out += "ENCODING ";
  std::optional<char32_t> first;
  if (p.unicode) {
    for (const std::u32string& t : g.unicode) {
      if (t.size() == 1 && !taken.characters.count(t[0])) {
        first = t[0];
        taken.characters.insert(t[0]);
        break;
      }
    }
  }
  if (first) {
    AppendNumber(out, static_cast<long long>(*first));
  } else if (!p.unicode && g.code && *g.code <= MaxCode && taken.codes.insert(*g.code).second) {
    AppendNumber(out, static_cast<long long>(*g.code));
  } else {
    // No character or code of its own: the code, if any, as ENCODING's
    // second number, which no reader takes as the glyph's place.
    out += "-1";
    if (g.code && *g.code <= MaxCode) {
      out += ' ';
      AppendNumber(out, static_cast<long long>(*g.code));
    }
  }
  out += '\n';
  // Every character of the glyph, when ENCODING does not say them all.
  const bool unsaid = p.unicode ? !(g.unicode.size() == 1 && first) : p.ownCharset && !CharsetGives(p.charset, g);
  if (unsaid && !g.unicode.empty()) {
    out += "COMMENT ";
    out += UnicodeComment;
    for (const std::u32string& t : g.unicode) {
      out += ' ';
      for (std::size_t k = 0; k < t.size(); ++k) {
        if (k) out += '+';
        out += UnicodeName(t[k]);
      }
    }
    out += '\n';
  }
}

void WriteBitmap(std::string& out, const Bitmap& b) {
  out += "BITMAP\n";
  const std::size_t stride = static_cast<std::size_t>(RowBytes(b.width));
  for (std::size_t at = 0; at < b.bits.size(); at += stride) {
    for (std::size_t k = 0; k < stride; ++k) AppendHexByte(out, b.bits[at + k]);
    out += '\n';
  }
}

void WriteGlyph(std::string& out, const Glyph& g, std::size_t index, const FontPlan& p, Taken& taken) {
  out += "STARTCHAR " + GlyphName(g, index) + "\n";
  WriteEncoding(out, g, p, taken);
  out += "SWIDTH ";
  AppendNumber(out, (static_cast<long long>(g.advance) * 1000 + p.pixelSize / 2) / p.pixelSize);
  out += " 0\nDWIDTH ";
  AppendNumber(out, g.advance);
  out += " 0\nBBX ";
  // A bitmap with no pixel columns (or rows) has no bitmap rows to write:
  // its box is empty both ways, as a reader then expects no rows.
  const bool empty = g.bitmap.width == 0 || g.bitmap.height == 0;
  AppendNumber(out, empty ? 0 : g.bitmap.width);
  out += ' ';
  AppendNumber(out, empty ? 0 : g.bitmap.height);
  out += ' ';
  AppendNumber(out, g.xoff);
  out += ' ';
  AppendNumber(out, g.yoff);
  out += '\n';
  WriteBitmap(out, g.bitmap);
  out += "ENDCHAR\n";
}

}  // namespace

std::string WriteBdf(const Font& font, const Settings& s, std::vector<std::string>& notes) {
  const FontPlan plan = PlanFont(font, s);
  // Every glyph takes at least its keywords and two hex digits and a line
  // end for each byte of its rows.
  uint64_t least = 256;
  for (const Glyph& g : font.glyphs) {
    least += 64 + static_cast<uint64_t>(g.bitmap.height) * (2 * static_cast<uint64_t>(RowBytes(g.bitmap.width)) + 1);
  }
  CheckOutputSize(s, "BDF text", least);
  std::string out;
  out.reserve(static_cast<std::size_t>(least + least / 4));
  WriteHeader(out, font, plan);
  Taken taken;
  for (std::size_t i = 0; i < font.glyphs.size(); ++i) WriteGlyph(out, font.glyphs[i], i, plan, taken);
  out += "ENDFONT\n";
  CheckOutputSize(s, "BDF text", out.size());
  NoteGuessedBaseline(font, s, notes);
  return out;
}

}  // namespace convert
