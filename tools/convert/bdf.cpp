// BDF 2.1, the X Window System's bitmap font text: a header (FONT, SIZE,
// FONTBOUNDINGBOX, the properties), CHARS and one STARTCHAR ... ENDCHAR block
// a glyph (ENCODING, SWIDTH, DWIDTH, BBX, BITMAP and one line of hex digits a
// row), then ENDFONT. A glyph that stands for more characters than its
// ENCODING says carries a line "COMMENT unicode U+0041 U+0391 U+0045+U+0301"
// (every character, a sequence joined by '+'), which other readers skip as a
// comment and this one reads back.
#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "tools/convert/formats.h"
#include "tools/convert/textlines.h"

namespace convert {

namespace {

// Shared by UnicodeOfComment and WriteBdf, so that what is written here is recognised when read
// back.
constexpr std::string_view UnicodeComment = "unicode";
// The upper limit for glyph codes and for the counts of properties and glyphs. It fits uint32_t,
// so the casts of codes lose nothing.
constexpr long long MaxCode = 0x7FFFFFFF;

std::string Num(long long n) { return std::to_string(n); }

bool IsKeyword(std::string_view word, std::string_view keyword) { return word == keyword; }

// toupper is undefined for negative values other than EOF, hence the cast to unsigned char before
// the call.
std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// A property value: a quoted string ("" inside stands for one quote) or a
// number, as written.
std::string Unquoted(std::string_view value) {
  // The size test keeps a lone quote from serving as both the opening and the closing one.
  value = Trim(value);
  if (value.size() < 2 || value.front() != '"' || value.back() != '"') return std::string(value);
  std::string out;
  // The loop stops before the closing quote, so value[i + 1] stays in range. "a""b" with its outer
  // quotes gives a"b: the first inner quote is copied and the second skipped.
  for (std::size_t i = 1; i + 1 < value.size(); ++i) {
    out += value[i];
    if (value[i] == '"' && value[i + 1] == '"') ++i;
  }
  return out;
}

// The reverse of Unquoted: inner quotes are doubled and the whole is put in quotes.
std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + "\"";
}

// Gives -1 for anything but a hex digit. UnicodeOfComment takes that as the end of a number,
// ReadBitmap as an error.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Surrogates (D800 to DFFF) are code points but not characters, so they must not get into a
// glyph's Unicode list.
bool IsCharacter(long long u) { return u >= 0 && u <= 0x10FFFF && (u < 0xD800 || u > 0xDFFF); }

// Used for both FONTBOUNDINGBOX and BBX. x and y are the offsets of the lower left corner from the
// glyph origin, y counting upwards.
struct Box {
  int width = 0, height = 0, x = 0, y = 0;
};

// One pass over the source: ReadHeader must run first, up to CHARS, then ReadGlyphs, up to
// ENDFONT. The methods share the cursor "in", so a line one of them has taken is gone for the
// others. Errors leave through Bad or FailAtLine, which do not return. src is a reference and must
// outlive the reader.
struct Reader {
  const Source& src;
  Lines in;
  Font font;
  Box bounds;
  bool haveBounds = false;
  // Empty until the properties give them; ReadBdf then falls back on the bounding box.
  std::optional<int> ascent, descent;
  std::string registry, encoding;
  // A DWIDTH in the header, the advance of glyphs that have no DWIDTH of their own.
  int defaultAdvance = 0;
  // The count CHARS gives. ReadHeader returns only after setting it, and ReadGlyphs holds the
  // number of glyphs against it.
  long long chars = -1;
  std::size_t charsLine = 0;

  // Reports the line read last, so it has to be called before the cursor moves on.
  [[noreturn]] void Bad(const std::string& what) const { FailAtLine(src, in.number, what); }

  std::string Found() const { return "'" + Shown(in.line) + "'"; }

  // Takes one word off the front of rest, so successive calls read successive fields of a line. A
  // missing word and one outside lo..hi both end the reading; callers choose limits that make
  // their casts to narrower types lossless.
  long long Number(std::string_view& rest, const char* what, long long lo, long long hi) {
    const std::string_view word = TakeWord(rest);
    if (word.empty()) Bad(std::string("missing ") + what);
    auto v = IntegerOf(word, lo, hi);
    if (!v) {
      Bad(std::string(what) + " '" + Shown(word) + "' is not a whole number from " + Num(lo) + " to " +
          Num(hi));
    }
    return *v;
  }

  // The order of these four reads is the order of the fields in the file, as each takes the next
  // word.
  Box ReadBox(std::string_view rest) {
    Box b;
    b.width = static_cast<int>(Number(rest, "box width", 0, MaxSide));
    b.height = static_cast<int>(Number(rest, "box height", 0, MaxSide));
    b.x = static_cast<int>(Number(rest, "box x offset", -MaxSide, MaxSide));
    b.y = static_cast<int>(Number(rest, "box y offset", -MaxSide, MaxSide));
    return b;
  }

  // Entered after STARTPROPERTIES; reads through ENDPROPERTIES. Blank lines and comments do not
  // count towards the declared number, but FONT_ASCENT and FONT_DESCENT do, though they are not
  // stored with the others.
  void ReadProperties(std::string_view rest) {
    const std::size_t startLine = in.number;
    const long long count = Number(rest, "property count", 0, MaxCode);
    long long seen = 0;
    while (NextLine(in)) {
      std::string_view line = in.line;
      const std::string_view name = TakeWord(line);
      if (name.empty()) continue;
      if (IsKeyword(name, "ENDPROPERTIES")) {
        if (seen != count) {
          Bad("ENDPROPERTIES after " + Num(seen) + " properties; STARTPROPERTIES on line " +
              Num(static_cast<long long>(startLine)) + " says " + Num(count));
        }
        return;
      }
      if (IsKeyword(name, "COMMENT")) continue;
      // These words show that ENDPROPERTIES was left out. Without the test they would be counted
      // as properties and the error would come far from its cause.
      if (IsKeyword(name, "CHARS") || IsKeyword(name, "STARTCHAR") || IsKeyword(name, "ENDFONT") ||
          IsKeyword(name, "STARTPROPERTIES")) {
        Bad(std::string(name) + " inside the properties; STARTPROPERTIES on line " +
            Num(static_cast<long long>(startLine)) + " has no ENDPROPERTIES");
      }
      ++seen;
      const std::string value = Unquoted(line);
      // Ascent and descent go to their own fields and not into font.properties, because WriteBdf
      // writes both itself and would otherwise give them twice.
      if (name == "FONT_ASCENT") {
        ascent = static_cast<int>(Number(line, "FONT_ASCENT", -MaxSide, MaxSide));
      } else if (name == "FONT_DESCENT") {
        descent = static_cast<int>(Number(line, "FONT_DESCENT", -MaxSide, MaxSide));
      } else {
        // The charset names are kept unquoted for the lookup in ReadGlyphs, while font.properties
        // gets the value as written, quotes included, so that WriteBdf can copy it out unchanged.
        if (name == "CHARSET_REGISTRY") registry = value;
        if (name == "CHARSET_ENCODING") encoding = value;
        font.properties.emplace_back(std::string(name), std::string(Trim(line)));
      }
    }
    FailAtLine(src, in.number + 1,
               "the file ends inside the properties of line " + Num(static_cast<long long>(startLine)));
  }

  // STARTFONT must be the very first line, even before blank ones, and CHARS ends the header. What
  // lies between may come in any order, as long as FONTBOUNDINGBOX is there before CHARS.
  void ReadHeader() {
    bool started = false;
    while (NextLine(in)) {
      std::string_view rest = in.line;
      const std::string_view word = TakeWord(rest);
      if (!started) {
        if (!IsKeyword(word, "STARTFONT")) Bad("not a BDF font: expected STARTFONT, found " + Found());
        const std::string_view version = TakeWord(rest);
        // The dot is part of the test: "2.1" and "2.2" pass, "2" and "21" do not.
        if (version.size() < 2 || version.substr(0, 2) != "2.") {
          Bad("STARTFONT " + Shown(version) + ": only BDF 2.1 and its kin 2.x are known");
        }
        started = true;
        font.format = "BDF " + std::string(version);
        continue;
      }
      if (word.empty() || IsKeyword(word, "COMMENT")) continue;
      if (IsKeyword(word, "FONT")) {
        font.name = std::string(Trim(rest));
      } else if (IsKeyword(word, "FONTBOUNDINGBOX")) {
        bounds = ReadBox(rest);
        haveBounds = true;
      } else if (IsKeyword(word, "STARTPROPERTIES")) {
        ReadProperties(rest);
      } else if (IsKeyword(word, "DWIDTH")) {
        defaultAdvance = static_cast<int>(Number(rest, "DWIDTH x", -MaxSide, MaxSide));
      } else if (IsKeyword(word, "CHARS")) {
        chars = Number(rest, "glyph count", 0, MaxCode);
        charsLine = in.number;
        if (!haveBounds) Bad("CHARS before FONTBOUNDINGBOX: the font's bounding box comes first");
        return;
      } else if (IsKeyword(word, "STARTCHAR") || IsKeyword(word, "ENCODING") || IsKeyword(word, "BBX") ||
                 IsKeyword(word, "BITMAP") || IsKeyword(word, "ENDCHAR") || IsKeyword(word, "ENDFONT") ||
                 IsKeyword(word, "ENDPROPERTIES")) {
        Bad(std::string(word) + " out of place: the header ends with CHARS before the first glyph");
      }
      // Other header lines (SIZE, CONTENTVERSION, METRICSSET, SWIDTH ...)
      // say nothing the conversion needs.
    }
    // The first line either sets started or fails, so this is reached only when there was no line
    // at all.
    if (!started) FailAtLine(src, 1, "not a BDF font: the file is empty");
    FailAtLine(src, in.number + 1, "the file ends before CHARS");
  }

  // "COMMENT unicode U+0041 U+0045+U+0301": the glyph's characters, or
  // nothing when the comment is an ordinary one.
  static std::optional<std::vector<std::u32string>> UnicodeOfComment(std::string_view rest) {
    // One malformed word makes the whole line an ordinary comment; no partial list is returned.
    // "U+0041 U+0045+U+0301" gives two entries, the second a sequence of two characters. The
    // keyword with nothing after it gives an empty list, which is not the same as nothing:
    // ReadGlyph then leaves the glyph without characters.
    if (TakeWord(rest) != UnicodeComment) return std::nullopt;
    std::vector<std::u32string> all;
    for (std::string_view word = TakeWord(rest); !word.empty(); word = TakeWord(rest)) {
      std::u32string chars;
      while (!word.empty()) {
        if (word.size() < 3 || (word[0] != 'U' && word[0] != 'u') || word[1] != '+') return std::nullopt;
        word.remove_prefix(2);
        std::size_t end = 0;
        unsigned long long v = 0;
        // Eight digits at most, so v cannot overflow. A ninth digit stays in word and fails the
        // test for '+' below.
        while (end < word.size() && HexValue(word[end]) >= 0 && end < 8) {
          v = v * 16 + static_cast<unsigned>(HexValue(word[end++]));
        }
        if (end == 0 || !IsCharacter(static_cast<long long>(v))) return std::nullopt;
        chars += static_cast<char32_t>(v);
        word.remove_prefix(end);
        if (!word.empty()) {
          if (word.front() != '+') return std::nullopt;
          word.remove_prefix(1);
        }
      }
      all.push_back(chars);
    }
    return all;
  }

  void ReadBitmap(Glyph& g, const Box& box, std::size_t boxLine) {
    // Two hex digits for a byte, and rows are padded to whole bytes.
    const std::size_t digits = 2 * static_cast<std::size_t>(RowBytes(box.width));
    // Every row takes at least its digits and a line end: a box larger than
    // what is left of the file is refused before its bitmap is allocated.
    const std::size_t left = src.bytes.size() - in.pos;
    // The 1 added to left allows for a last row without a line end. A box 16 high with 2 digits a
    // row needs 16 * 3 = 48, so it is refused when fewer than 47 bytes are left.
    if (static_cast<std::size_t>(box.height) * (digits + 1) > left + 1) {
      Bad("BBX on line " + Num(static_cast<long long>(boxLine)) + " asks for " + Num(box.height) +
          " rows of " + Num(static_cast<long long>(digits)) +
          " hex digits, more than the rest of the file holds");
    }
    g.bitmap = MakeBitmap(box.width, box.height);
    // Filled from top to bottom without gaps between rows, digits / 2 bytes for each; WriteBdf
    // walks the bits with the same stride.
    uint8_t* out = g.bitmap.bits.data();
    for (int row = 0; row < box.height; ++row) {
      if (!NextLine(in)) {
        FailAtLine(src, in.number + 1,
                   "the file ends after " + Num(row) + " of " + Num(box.height) + " bitmap rows of glyph '" +
                       Shown(g.name) + "'");
      }
      const std::string_view line = Trim(in.line);
      // Tested before the length, so that a glyph with too few rows is reported as such and not as
      // a row of the wrong size.
      if (line.substr(0, 7) == "ENDCHAR") {
        Bad("ENDCHAR after " + Num(row) + " of " + Num(box.height) + " bitmap rows (BBX on line " +
            Num(static_cast<long long>(boxLine)) + ")");
      }
      if (line.size() != digits) {
        Bad("bitmap row '" + Shown(line) + "' has " + Num(static_cast<long long>(line.size())) +
            " hex digits; BBX width " + Num(box.width) + " needs " + Num(static_cast<long long>(digits)));
      }
      for (std::size_t i = 0; i < digits; i += 2) {
        const int hi = HexValue(line[i]), lo = HexValue(line[i + 1]);
        // Columns count from 1 within the trimmed line: with i = 2 and a bad second digit, the
        // message says column 4.
        if (hi < 0 || lo < 0) {
          Bad("bitmap row '" + Shown(line) + "' has '" + Shown(line.substr(hi < 0 ? i : i + 1, 1)) +
              "', not a hex digit, in column " + Num(static_cast<long long>(hi < 0 ? i + 1 : i + 2)));
        }
        *out++ = static_cast<uint8_t>(hi << 4 | lo);
      }
    }
    // A width of 5 leaves three bits of the row's byte unused, and the file may have set them.
    ClearSpareBits(g.bitmap);
  }

  // Entered with the rest of the STARTCHAR line; reads through ENDCHAR and appends the glyph.
  // ENCODING and BBX must both come before BITMAP, in either order; DWIDTH may be absent.
  void ReadGlyph(std::string_view rest) {
    const std::size_t startLine = in.number;
    Glyph g;
    g.name = std::string(Trim(rest));
    g.advance = defaultAdvance;
    bool haveEncoding = false, haveBox = false, done = false;
    bool standard = false;  // the code is in the font's charset, not the second number of ENCODING -1
    std::size_t boxLine = 0;
    Box box;
    std::optional<std::vector<std::u32string>> commented;
    while (!done && NextLine(in)) {
      std::string_view line = in.line;
      const std::string_view word = TakeWord(line);
      if (word.empty()) continue;
      if (IsKeyword(word, "COMMENT")) {
        // An ordinary comment leaves an earlier Unicode list alone; a second list replaces the
        // first.
        if (auto u = UnicodeOfComment(line)) commented = std::move(u);
      } else if (IsKeyword(word, "ENCODING")) {
        const long long code = Number(line, "ENCODING", -1, MaxCode);
        // "ENCODING 65" is a code in the font's charset. "ENCODING -1 65" keeps 65 as the code but
        // leaves standard false, so no character is derived from it. "ENCODING -1" alone leaves
        // the glyph without a code.
        if (code >= 0) {
          g.code = static_cast<uint32_t>(code);
          standard = true;
        } else if (!Trim(line).empty()) {
          g.code = static_cast<uint32_t>(Number(line, "ENCODING's second number", 0, MaxCode));
        }
        haveEncoding = true;
      } else if (IsKeyword(word, "DWIDTH")) {
        g.advance = static_cast<int>(Number(line, "DWIDTH x", -MaxSide, MaxSide));
      } else if (IsKeyword(word, "BBX")) {
        box = ReadBox(line);
        haveBox = true;
        boxLine = in.number;
      } else if (IsKeyword(word, "BITMAP")) {
        // ReadBitmap needs the box to know how many lines to take, so BBX cannot come later.
        if (!haveEncoding) Bad("BITMAP before ENCODING in glyph '" + Shown(g.name) + "'");
        if (!haveBox) Bad("BITMAP before BBX in glyph '" + Shown(g.name) + "'");
        ReadBitmap(g, box, boxLine);
        // The rows are done: only ENDCHAR may follow.
        while (NextLine(in)) {
          std::string_view after = in.line;
          const std::string_view next = TakeWord(after);
          if (next.empty() || IsKeyword(next, "COMMENT")) continue;
          if (!IsKeyword(next, "ENDCHAR")) {
            Bad("expected ENDCHAR after the " + Num(box.height) + " bitmap rows of BBX on line " +
                Num(static_cast<long long>(boxLine)) + ", found " + Found());
          }
          done = true;
          break;
        }
        // The file ended before ENDCHAR; leaving the loop leads to the error below.
        if (!done) break;
      } else if (IsKeyword(word, "ENDCHAR")) {
        // Only a glyph without BITMAP gets here, since the branch above takes the ENDCHAR that
        // follows the rows.
        Bad("ENDCHAR before BITMAP in glyph '" + Shown(g.name) + "'");
      } else if (IsKeyword(word, "STARTCHAR") || IsKeyword(word, "ENDFONT") || IsKeyword(word, "CHARS") ||
                 IsKeyword(word, "STARTPROPERTIES") || IsKeyword(word, "FONTBOUNDINGBOX")) {
        Bad(std::string(word) + " out of place: glyph '" + Shown(g.name) + "' of line " +
            Num(static_cast<long long>(startLine)) + " has no ENDCHAR");
      }
      // SWIDTH, SWIDTH1, DWIDTH1 and VVECTOR do not matter for bitmaps.
    }
    if (!done) {
      FailAtLine(src, in.number + 1,
                 "the file ends inside glyph '" + Shown(g.name) + "' of line " +
                     Num(static_cast<long long>(startLine)));
    }
    g.xoff = box.x;
    g.yoff = box.y;
    // A list in a comment wins over the charset, as it can hold more characters than the one the
    // code gives. AddUnicode dereferences g.code, which standard guarantees to be set.
    if (commented) {
      g.unicode = std::move(*commented);
    } else if (standard) {
      AddUnicode(g);
    }
    font.glyphs.push_back(std::move(g));
  }

  // Both are set at the start of ReadGlyphs, before the first glyph needs them in AddUnicode. At
  // most one of them applies; with neither, codes give no characters.
  std::optional<Encoding> known;
  bool unicodeCodes = false;

  // In a Unicode font the code is the character itself, checked because a code may be as large as
  // MaxCode. In a known charset it is looked up as a byte, and codes above 255 get no character.
  void AddUnicode(Glyph& g) const {
    if (unicodeCodes) {
      if (IsCharacter(*g.code)) g.unicode.emplace_back(1, static_cast<char32_t>(*g.code));
    } else if (known && *g.code <= 255) {
      if (auto u = ToUnicode(*known, static_cast<uint8_t>(*g.code))) g.unicode.emplace_back(1, *u);
    }
  }

  // Settles how codes become characters, then reads glyphs until ENDFONT. Memory is reserved for
  // the smaller of CHARS and what the file's size allows: a count of 2000000000 in a file of 4000
  // bytes reserves room for 100.
  void ReadGlyphs() {
    const std::string reg = Upper(registry);
    unicodeCodes = reg == "ISO10646" || reg == "UNICODE";
    if (!unicodeCodes) known = EncodingOfCharset(registry, encoding);
    // A glyph takes at least "STARTCHAR\nENCODING 0\nBBX 0 0 0 0\nBITMAP\nENDCHAR\n".
    font.glyphs.reserve(
        static_cast<std::size_t>(std::min<long long>(chars, static_cast<long long>(src.bytes.size() / 40))));
    while (NextLine(in)) {
      std::string_view rest = in.line;
      const std::string_view word = TakeWord(rest);
      if (word.empty() || IsKeyword(word, "COMMENT")) continue;
      if (IsKeyword(word, "ENDFONT")) {
        // Catches too few glyphs; too many are caught below, before the extra one is read.
        // Whatever follows ENDFONT is ignored.
        if (static_cast<long long>(font.glyphs.size()) != chars) {
          Bad("ENDFONT after " + Num(static_cast<long long>(font.glyphs.size())) + " glyphs; CHARS on line " +
              Num(static_cast<long long>(charsLine)) + " says " + Num(chars));
        }
        return;
      }
      if (!IsKeyword(word, "STARTCHAR")) Bad("expected STARTCHAR or ENDFONT, found " + Found());
      if (static_cast<long long>(font.glyphs.size()) == chars) {
        Bad("glyph " + Num(chars + 1) + ", but CHARS on line " + Num(static_cast<long long>(charsLine)) +
            " says " + Num(chars));
      }
      ReadGlyph(rest);
    }
    FailAtLine(src, in.number + 1, "the file ends before ENDFONT");
  }
};

// A long long takes at most 20 characters with its sign, so the conversion cannot run out of room.
// to_chars writes no terminating null, hence the append by pointers.
void Append(std::string& out, long long v) {
  char text[24];
  const auto r = std::to_chars(text, text + sizeof text, v);
  out.append(text, r.ptr);
}

// Takes the first that is there: the glyph's own name, its first character, its code, its index
// counted from 0.
std::string GlyphName(const Glyph& g, std::size_t index) {
  if (!g.name.empty()) {
    std::string name = g.name;
    // Spaces and control characters, line breaks among them, would split the STARTCHAR line:
    // "capital A" becomes "capital_A".
    std::replace_if(
        name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x21 || c == 0x7F; },
        '_');
    return name;
  }
  char text[32];
  // Looks at the first entry alone, and only if it is a single character: U+0041 gives "uni0041",
  // U+1F600 gives "u1F600".
  if (!g.unicode.empty() && g.unicode.front().size() == 1) {
    const auto u = static_cast<unsigned>(g.unicode.front()[0]);
    std::snprintf(text, sizeof text, u > 0xFFFF ? "u%05X" : "uni%04X", u);
    return text;
  }
  if (g.code) return "char" + std::to_string(*g.code);
  return "glyph" + std::to_string(index);
}

// Makes text fit for one field of an X11 font name, where '-' separates fields and '?' and '*' are
// wildcards: "my-font" becomes "my font".
std::string Family(std::string text) {
  for (char& c : text) {
    if (c == '-' || c == '?' || c == '*' || c == ',' || c == '"' || static_cast<unsigned char>(c) < 0x20 ||
        static_cast<unsigned char>(c) > 0x7E) {
      c = ' ';
    }
  }
  return text;
}

}  // namespace

Font ReadBdf(const Source& src) {
  // The values go by position, in the order Reader declares its members; a member added or moved
  // there has to be matched here.
  Reader r{src, LinesOf(src), {}, {}, false, {}, {}, {}, {}, 0, -1, 0, {}, false};
  r.ReadHeader();
  r.ReadGlyphs();
  Font& font = r.font;
  // Without the properties the bounding box decides: height 16 and y offset -4 give ascent 12 and
  // descent 4.
  font.ascent = r.ascent ? *r.ascent : r.bounds.height + r.bounds.y;
  font.descent = r.descent ? *r.descent : -r.bounds.y;
  font.charset =
      r.registry.empty() ? "none given" : r.registry + (r.encoding.empty() ? "" : "-" + r.encoding);
  // A single glyph with no code or a code above 255 makes this false for the whole font; a font
  // without glyphs gets true.
  if (!r.unicodeCodes && !r.known) {
    // A charset that says nothing tegn-convert knows: the codes are bytes of
    // the --encoding, when they are bytes at all.
    font.byteCoded = std::all_of(font.glyphs.begin(), font.glyphs.end(),
                                 [](const Glyph& g) { return g.code && *g.code <= 255; });
  }
  return font;
}

// Decides first whether codes are Unicode, then collects the properties, settles the font name and
// writes the glyphs in their order. Of the settings only the output name is used, for a font that
// has no usable name.
std::string WriteBdf(const Font& font, const Settings& s) {
  const bool unicode = CarriesUnicode(font);
  const bool cell = IsCellFont(font);
  const Bounds bounds = BoundsOf(font);
  // At least 1, because SWIDTH is divided by it.
  const int pixelSize = std::max(1, font.ascent + font.descent);
  int advance = 0;
  for (const Glyph& g : font.glyphs) advance = std::max(advance, g.advance);

  std::vector<std::pair<std::string, std::string>> props;
  props.emplace_back("FONT_ASCENT", std::to_string(font.ascent));
  props.emplace_back("FONT_DESCENT", std::to_string(font.descent));
  // The charset of a font that names none; the loop below replaces either part if the font has
  // that property and is not written as Unicode.
  std::string registry = "FontSpecific", encoding = "0";
  if (unicode) {
    registry = "ISO10646";
    encoding = "1";
  }
  // True when the font came with another charset, such as ISO8859-1, but its glyphs are written
  // with Unicode codes. What refers to the old codes must then be dropped or renamed.
  const bool recoded =
      unicode && font.charset.rfind("ISO10646", 0) != 0 && font.charset.rfind("UNICODE", 0) != 0;
  bool haveSpacing = false, havePixelSize = false;
  for (const auto& [name, value] : font.properties) {
    if (name == "CHARSET_REGISTRY" || name == "CHARSET_ENCODING") {
      // Unquoted here because Quoted is applied to both further down; without this the quotes
      // would be doubled. The charset is not copied with the others, or it would be written twice.
      if (!unicode) (name == "CHARSET_REGISTRY" ? registry : encoding) = Unquoted(value);
      continue;
    }
    if (name == "DEFAULT_CHAR" && recoded) continue;  // a code of the old charset
    if (name == "SPACING") haveSpacing = true;
    if (name == "PIXEL_SIZE") havePixelSize = true;
    props.emplace_back(name, value);
  }
  props.emplace_back("CHARSET_REGISTRY", Quoted(registry));
  props.emplace_back("CHARSET_ENCODING", Quoted(encoding));
  if (!haveSpacing) props.emplace_back("SPACING", cell ? "\"C\"" : "\"P\"");
  if (!havePixelSize) props.emplace_back("PIXEL_SIZE", std::to_string(pixelSize));

  std::string name = font.name;
  // A full X11 name has 14 dashes, the 13th standing before the charset registry. The count also
  // ensures that find succeeds in the loop below.
  if (recoded && !name.empty() && name.front() == '-' && std::count(name.begin(), name.end(), '-') == 14) {
    // An X11 font name ends in its charset, which is Unicode now.
    std::size_t at = 0;
    // Ends just after the 13th dash: in "-misc-fixed-medium-r-normal--13-120-75-75-c-80-iso8859-1"
    // that is the start of "iso8859-1".
    for (int dash = 0; dash < 13; ++dash) at = name.find('-', at) + 1;
    name.replace(at, std::string::npos, "ISO10646-1");
  }
  // A line break in the name would end the FONT line early and turn the remainder into a header
  // line.
  if (name.empty() || name.find_first_of("\r\n") != std::string::npos) {
    // At 72 dots per inch a point is a pixel, so the size in tenths of a point is ten times the
    // pixels: 16 gives 160. The width is in tenths of a pixel, from the largest advance. Family
    // keeps the dashes in the inserted texts from adding fields.
    name = "-tegn-" + Family(StemOf(s.output)) + "-medium-r-normal--" + std::to_string(pixelSize) + "-" +
           std::to_string(pixelSize * 10) + "-72-72-" + (cell ? "c" : "p") + "-" +
           std::to_string(advance * 10) + "-" + Family(registry) + "-" + Family(encoding);
  }

  std::string out;
  out.reserve(256 + font.glyphs.size() * 160);
  out += "STARTFONT 2.1\nFONT " + name + "\nSIZE " + std::to_string(pixelSize) + " 72 72\n";
  out += "FONTBOUNDINGBOX " + std::to_string(bounds.width) + " " + std::to_string(bounds.height) + " " +
         std::to_string(bounds.x) + " " + std::to_string(bounds.y) + "\n";
  // props must be complete by now: ReadProperties refuses a file whose count differs from its
  // property lines.
  out += "STARTPROPERTIES " + std::to_string(props.size()) + "\n";
  for (const auto& [key, value] : props) out += key + " " + value + "\n";
  out += "ENDPROPERTIES\nCHARS " + std::to_string(font.glyphs.size()) + "\n";
  static constexpr char Hex[] = "0123456789ABCDEF";
  for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
    const Glyph& g = font.glyphs[i];
    out += "STARTCHAR " + GlyphName(g, i) + "\nENCODING ";
    // ENCODING holds one code, so the first entry that is a single character is chosen and
    // sequences are passed over.
    std::optional<char32_t> first;
    if (unicode) {
      for (const std::u32string& t : g.unicode) {
        if (t.size() == 1) {
          first = t[0];
          break;
        }
      }
    }
    if (first) {
      Append(out, static_cast<long long>(*first));
    } else if (!unicode && g.code) {
      Append(out, static_cast<long long>(*g.code));
    } else {
      // No code in the written charset. The old code, if there is one, follows as the second
      // number, which ReadGlyph keeps without deriving a character from it.
      out += "-1";
      if (g.code) {
        out += ' ';
        Append(out, static_cast<long long>(*g.code));
      }
    }
    out += '\n';
    // Needed when ENCODING does not say it all. U+0041 alone needs no comment; U+0041 with U+0391
    // gives ENCODING 65 and a comment listing both; a lone sequence gives ENCODING -1 and the
    // comment.
    if (unicode && !(g.unicode.size() == 1 && first) && !g.unicode.empty()) {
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
    out += "SWIDTH ";
    // The advance in thousandths of the font size, half the divisor added to round: advance 5 at
    // 13 pixels gives 5006 / 13 = 385, where plain division would give 384.
    Append(out, (static_cast<long long>(g.advance) * 1000 + pixelSize / 2) / pixelSize);
    out += " 0\nDWIDTH ";
    Append(out, g.advance);
    out += " 0\nBBX ";
    Append(out, g.bitmap.width);
    out += ' ';
    Append(out, g.bitmap.height);
    out += ' ';
    Append(out, g.xoff);
    out += ' ';
    Append(out, g.yoff);
    out += "\nBITMAP\n";
    const std::size_t stride = static_cast<std::size_t>(RowBytes(g.bitmap.width));
    for (std::size_t at = 0; at < g.bitmap.bits.size(); at += stride) {
      for (std::size_t k = 0; k < stride; ++k) {
        const uint8_t b = g.bitmap.bits[at + k];
        // High half first, as ReadBitmap expects: 0xA5 becomes "A5".
        out += Hex[b >> 4];
        out += Hex[b & 15];
      }
      out += '\n';
    }
    out += "ENDCHAR\n";
  }
  out += "ENDFONT\n";
  return out;
}

}  // namespace convert
