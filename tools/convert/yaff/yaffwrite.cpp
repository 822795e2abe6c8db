// yaff out: the font's properties, then each glyph's labels, its rows of
// '.' and '@' indented and its own properties (yaffread.cpp reads it, and says
// what the text holds).
#include <algorithm>
#include <string>

#include "tools/convert/formats.h"
#include "tools/convert/limits.h"
#include "tools/convert/properties.h"
#include "tools/convert/textlines.h"
#include "tools/convert/words.h"
#include "tools/convert/yaff/yaffwords.h"

namespace convert {

namespace {

constexpr char Ink = '@';
constexpr char Paper = '.';

void WriteLabel(std::string& out, const std::u32string& chars) {
  for (std::size_t i = 0; i < chars.size(); ++i) {
    if (i) out += ", ";
    out += Lower(UnicodeName(chars[i]));
  }
  out += ":\n";
}

void Rows(std::string& out, const Bitmap& b) {
  if (b.width == 0 || b.height == 0) {
    out += "    -\n";
    return;
  }
  for (int y = 0; y < b.height; ++y) {
    out += "    ";
    for (int x = 0; x < b.width; ++x) out += Pixel(b, x, y) ? Ink : Paper;
    out += '\n';
  }
}

std::string OneLine(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return out;
}

bool IsKeyChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.';
}

// A property's value: on its line, or, where it has lines of its own, on
// indented lines below the key.
void WriteValue(std::string& out, std::string_view value) {
  if (value.find('\n') == std::string_view::npos) {
    out += value.empty() ? "\n" : " " + OneLine(value) + "\n";
    return;
  }
  out += '\n';
  std::size_t at = 0;
  while (at <= value.size()) {
    const std::size_t end = std::min(value.find('\n', at), value.size());
    out += "    " + OneLine(value.substr(at, end - at)) + "\n";
    at = end + 1;
  }
}

// What the font says about itself beside what yaff's own keys hold: yaff's
// other properties as they were read, then BDF's header (its FONT and SIZE
// lines, its properties) under keys of their own. A BDF property whose name
// cannot be a yaff key is noted and left out.
void WriteKept(std::string& out, const Font& font, std::vector<std::string>& notes, const std::string& output) {
  for (const auto& [key, value] : font.yaffProperties) {
    out += key + ":";
    WriteValue(out, value);
  }
  if (!font.xlfd.empty()) out += std::string(yaff::BdfFontKey) + ": " + OneLine(font.xlfd) + "\n";
  if (!font.size.empty()) out += std::string(yaff::BdfSizeKey) + ": " + OneLine(font.size) + "\n";
  std::vector<std::string> left;
  for (const auto& property : font.properties) {
    const std::string& name = property.first;
    const std::string& value = property.second;
    // A BDF property that one of yaff's own says already is written as that.
    const bool said = std::any_of(font.yaffProperties.begin(), font.yaffProperties.end(), [&](const auto& y) {
      const auto bdf = BdfPropertyOfYaff(y.first, y.second);
      return bdf && bdf->first == name && bdf->second == value;
    });
    if (said) continue;
    if (name.empty() || !std::all_of(name.begin(), name.end(), IsKeyChar)) {
      left.push_back(Shown(name));
      continue;
    }
    out += std::string(yaff::BdfPropertyPrefix) + name + ":" + (value.empty() ? "" : " " + OneLine(value)) + "\n";
  }
  if (!left.empty()) {
    std::string text;
    for (const std::string& n : left) text += (text.empty() ? "" : ", ") + n;
    notes.push_back(output + ": yaff keys cannot hold the names of the properties " + text + "; left out");
  }
}

}  // namespace

std::string WriteYaff(const Font& font, const Settings& s, std::vector<std::string>& notes) {
  const bool cell = IsCellFont(font);
  // A font of a charset of its own keeps its codes beside its characters.
  const bool ownCharset = KeepsItsCharset(font);
  // Every glyph takes at least a label and a character and a line end for
  // each pixel of its rows.
  uint64_t least = 256;
  for (const Glyph& g : font.glyphs) {
    least += 8 + static_cast<uint64_t>(g.bitmap.height) * (static_cast<uint64_t>(g.bitmap.width) + 5);
  }
  CheckOutputSize(s, "yaff text", least);
  std::string out;
  out.reserve(static_cast<std::size_t>(least + least / 4));
  out += yaff::MadeBy;
  out += '\n';
  for (const std::string& comment : font.comments) out += (comment.empty() ? "#" : "# " + OneLine(comment)) + "\n";
  out += "name: " +
         (font.name.empty() || font.name.find_first_of("\r\n") != std::string::npos ? StemOf(s.output)
                                                                                    : font.name) +
         "\n";
  out += std::string("spacing: ") + (cell ? "character-cell" : "proportional") + "\n";
  out += "ascent: " + std::to_string(font.ascent) + "\n";
  out += "descent: " + std::to_string(font.descent) + "\n";
  if (cell) out += "shift-up: " + std::to_string(-font.descent) + "\n";
  if (font.byteCoded && font.encoding) out += std::string("encoding: ") + EncodingName(*font.encoding) + "\n";
  WriteKept(out, font, notes, s.output);
  std::set<std::u32string> written;  // the characters labelled so far
  std::set<uint32_t> codes;           // the codes labelled so far
  for (const Glyph& g : font.glyphs) {
    out += '\n';
    // A glyph whose characters were all an earlier glyph's is known by its
    // code or name instead: a reader keeps each character for its first glyph.
    bool own = false;
    for (const std::u32string& chars : g.unicode) own = written.insert(chars).second || own;
    const bool named = !g.name.empty() && g.name.find_first_of("\"\r\n") == std::string::npos;
    // A font of byte codes or of a charset of its own labels every glyph
    // with its code; any other font only the glyphs that have no character
    // of their own to be known by. A code is labelled once (a reader keeps
    // it for its first glyph): a later glyph of the same code is known by
    // its characters, its name or a tag.
    const bool coded = g.code && (font.byteCoded || ownCharset || !own) && codes.insert(*g.code).second;
    if (coded) {
      char text[16];
      std::snprintf(text, sizeof text, "0x%02x:\n", static_cast<unsigned>(*g.code));
      out += text;
    }
    for (const std::u32string& chars : g.unicode) WriteLabel(out, chars);
    if (named) out += "\"" + g.name + "\":\n";
    if (!coded && !own && !named) out += "\"glyph\":\n";
    Rows(out, g.bitmap);
    if (!cell) {
      out += "    shift-up: " + std::to_string(g.yoff) + "\n";
      out += "    left-bearing: " + std::to_string(g.xoff) + "\n";
      out += "    right-bearing: " + std::to_string(g.advance - g.xoff - g.bitmap.width) + "\n";
    }
  }
  CheckOutputSize(s, "yaff text", out.size());
  NoteGuessedBaseline(font, s, notes);
  return out;
}

}  // namespace convert
