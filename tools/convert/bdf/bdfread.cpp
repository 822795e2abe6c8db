// BDF 2.1, the X Window System's bitmap font text: a header (FONT, SIZE,
// FONTBOUNDINGBOX, the properties), CHARS and one STARTCHAR ... ENDCHAR block
// a glyph (ENCODING, SWIDTH, DWIDTH, BBX, BITMAP and one line of hex digits a
// row), then ENDFONT. A glyph that stands for more characters than its
// ENCODING says carries a line "COMMENT unicode U+0041 U+0391 U+0045+U+0301"
// (every character, a sequence joined by '+'), which other readers skip as a
// comment and this one reads back. The header's comments, its FONT and
// SIZE lines and every property are kept as they are written, for a writer
// to pass on. This is the reader; bdfwrite.cpp writes.
#include <algorithm>
#include <string>
#include <utility>

#include "tools/convert/bdf/bdfwords.h"
#include "tools/convert/formats.h"
#include "tools/convert/limits.h"
#include "tools/convert/properties.h"
#include "tools/convert/textlines.h"
#include "tools/convert/words.h"

namespace convert {

namespace {


// Turns BDF text into a Font, one line at a time. ReadBdf builds a Reader over the source and runs
// ReadHeader, then ReadGlyphs, in that order, because the glyphs depend on the count, default
// advance and charset the header leaves in the Reader. The nested readers share one cursor, in:
// ReadProperties consumes lines through ENDPROPERTIES and ReadGlyph through ENDCHAR, so each
// caller's loop goes on at the line after. Malformed input ends the reading with a failure that
// names a line. Once the glyphs are in, ReadBdf settles ascent, descent and charset, falling back
// on the bounding box and the codes.
bool IsKeyword(std::string_view word, std::string_view keyword) { return word == keyword; }

// The family a FONT line names: an X11 name's second field, else the name.
std::string FamilyOfName(std::string_view name) {
  // A full X11 name starts with a dash and has 14 of them; other names are returned whole. In
  // "-misc-fixed-medium-..." the leading dash goes, then "misc-", and the text up to the next dash
  // is "fixed".
  if (name.empty() || name.front() != '-' || std::count(name.begin(), name.end(), '-') != 14) return std::string(name);
  name.remove_prefix(1);
  name = name.substr(name.find('-') + 1);
  return std::string(name.substr(0, name.find('-')));
}

// The four numbers of a FONTBOUNDINGBOX or BBX line. The offsets place the box's lower left corner
// relative to the origin, so a negative y reaches below the baseline.
struct Box {
  int width = 0, height = 0, x = 0, y = 0;
};

// The state of one reading. It keeps a reference to the source, and byte offsets are worked out
// from pointers into its bytes, so the source must outlive the Reader.
struct Reader {
  explicit Reader(const Source& source) : src(source), in(LinesOf(source)) {}

  const Source& src;
  Lines in;
  Font font;
  Box bounds;
  bool haveBounds = false;
  // Empty until a property gives them, so that ReadBdf can tell a font that says 0 from one that
  // says nothing.
  std::optional<int> ascent, descent;
  std::string registry, encoding, family;
  // The header's DWIDTH, which a glyph keeps when it has no DWIDTH line of its own.
  int defaultAdvance = 0;
  // The count CHARS promises; -1 until ReadHeader has read that line.
  long long chars = -1;
  uint64_t pixels = 0;        // of the glyphs so far
  std::size_t characters = 0;  // that the glyphs so far stand for
  long long glyphsRead = 0;     // kept or not
  Repeats repeats;
  std::size_t charsLine = 0;

  // Fails at the line last read. Being noreturn, it lets callers go on as if the check had passed,
  // as Number does when it dereferences its result. Where the file has ended, callers use
  // FailAtLine with in.number + 1 instead.
  [[noreturn]] void Bad(const std::string& what) const { FailAtLine(src, in.number, what); }

  // The header's comments, kept up to as many as a font may have properties.
  std::size_t commentsDropped = 0;
  // Serves both the header and the property block, so the limit covers their comments together.
  // Those beyond it are counted, not refused, and ReadBdf turns the count into a note.
  void KeepComment(std::string_view text) {
    if (font.comments.size() < MaxProperties) {
      font.comments.emplace_back(Trim(text));
    } else {
      ++commentsDropped;
    }
  }

  std::string Found() const { return "'" + Shown(in.line) + "'"; }

  // Takes the next word off rest, so calls in a row read the fields in a row. A missing word and
  // one that is no number from lo to hi (both included) fail with different messages.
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

  // The calls must stay in the file's order, width, height, x, y, as each one takes the next word.
  // A side may be 0, an offset may be negative, and anything after the fourth number is ignored.
  Box ReadBox(std::string_view rest) {
    Box b;
    b.width = static_cast<int>(Number(rest, "box width", 0, MaxSide));
    b.height = static_cast<int>(Number(rest, "box height", 0, MaxSide));
    b.x = static_cast<int>(Number(rest, "box x offset", -MaxSide, MaxSide));
    b.y = static_cast<int>(Number(rest, "box y offset", -MaxSide, MaxSide));
    return b;
  }

  void ReadProperties(std::string_view rest) {
    const std::size_t startLine = in.number;
    // The wide range here leaves a count that is a proper number but too large to the next check,
    // whose message names the real limit.
    const long long count = Number(rest, "property count", 0, MaxCode);
    if (count > static_cast<long long>(MaxProperties)) {
      Bad(Num(count) + " properties, more than the " + Num(MaxProperties) + " a font may have");
    }
    long long seen = 0;
    while (NextLine(in)) {
      std::string_view line = in.line;
      const std::string_view name = TakeWord(line);
      if (name.empty()) continue;
      if (IsKeyword(name, "ENDPROPERTIES")) {
        // Too few properties can be noticed only here; too many are caught at the first one over,
        // below.
        if (seen != count) {
          Bad("ENDPROPERTIES after " + Num(seen) + " properties; STARTPROPERTIES on line " +
              Num(static_cast<long long>(startLine)) + " says " + Num(count));
        }
        return;
      }
      if (IsKeyword(name, "COMMENT")) {
        KeepComment(line);
        continue;
      }
      // These keywords cannot be properties, so meeting one means the block was never closed.
      // Without this check the rest of the font would be taken for properties.
      if (IsKeyword(name, "CHARS") || IsKeyword(name, "STARTCHAR") || IsKeyword(name, "ENDFONT") ||
          IsKeyword(name, "STARTPROPERTIES")) {
        Bad(std::string(name) + " inside the properties; STARTPROPERTIES on line " +
            Num(static_cast<long long>(startLine)) + " has no ENDPROPERTIES");
      }
      // Blank lines and comments have been skipped by now, so only real properties count. With
      // STARTPROPERTIES 2 the third one fails on its own line.
      if (++seen > count) {
        Bad("property " + Num(seen) + ", but STARTPROPERTIES on line " + Num(startLine) + " says " + Num(count));
      }
      // The value and the kept text must be taken before the FONT_ASCENT and FONT_DESCENT
      // branches, where Number removes its word from line. The kept text still has its quotes,
      // while value has none and serves the charset and family lookups.
      const std::string value = UnquotedValue(line);
      font.properties.emplace_back(std::string(name), std::string(Trim(line)));
      if (name == "FONT_ASCENT") {
        ascent = static_cast<int>(Number(line, "FONT_ASCENT", -MaxSide, MaxSide));
      } else if (name == "FONT_DESCENT") {
        descent = static_cast<int>(Number(line, "FONT_DESCENT", -MaxSide, MaxSide));
      } else {
        // When a property is repeated, its last value counts here, though font.properties keeps
        // each one.
        if (name == "CHARSET_REGISTRY") registry = value;
        if (name == "CHARSET_ENCODING") encoding = value;
        if (name == "FAMILY_NAME") family = value;
      }
    }
    FailAtLine(src, in.number + 1,
               "the file ends inside the properties of line " + Num(static_cast<long long>(startLine)));
  }

  // Reads up to and including the CHARS line, the only way out that is not a failure, so
  // afterwards chars and bounds are set.
  void ReadHeader() {
    bool started = false;
    while (NextLine(in)) {
      std::string_view rest = in.line;
      const std::string_view word = TakeWord(rest);
      if (!started) {
        // The very first line must be STARTFONT; even a blank line before it is refused, as blank
        // lines are skipped only once started is set.
        if (!IsKeyword(word, "STARTFONT")) Bad("not a BDF font: expected STARTFONT, found " + Found());
        const std::string_view version = TakeWord(rest);
        if (version.size() < 2 || version.substr(0, 2) != "2.") {
          Bad("STARTFONT " + Shown(version) + ": only BDF 2.1 and its kin 2.x are known");
        }
        started = true;
        font.format = "BDF " + std::string(version);
        continue;
      }
      if (word.empty()) continue;
      if (IsKeyword(word, "COMMENT")) {
        KeepComment(rest);
      } else if (IsKeyword(word, "FONT")) {
        font.name = std::string(Trim(rest));
        font.xlfd = font.name;
      } else if (IsKeyword(word, "SIZE")) {
        font.size = std::string(Trim(rest));
      } else if (IsKeyword(word, "FONTBOUNDINGBOX")) {
        bounds = ReadBox(rest);
        haveBounds = true;
      } else if (IsKeyword(word, "STARTPROPERTIES")) {
        ReadProperties(rest);
      } else if (IsKeyword(word, "DWIDTH")) {
        defaultAdvance = static_cast<int>(Number(rest, "DWIDTH x", -MaxSide, MaxSide));
      } else if (IsKeyword(word, "CHARS")) {
        // As with the property count, the wide range lets a count over MaxGlyphs fail with a
        // message of its own.
        chars = Number(rest, "glyph count", 0, MaxCode);
        if (chars > static_cast<long long>(MaxGlyphs)) Bad(Num(chars) + " glyphs, more than " + GlyphLimitText());
        charsLine = in.number;
        // ReadBdf falls back on this box for the ascent and descent, so a font without one cannot
        // go on.
        if (!haveBounds) Bad("CHARS before FONTBOUNDINGBOX: the font's bounding box comes first");
        return;
      } else if (IsKeyword(word, "STARTCHAR") || IsKeyword(word, "ENCODING") || IsKeyword(word, "BBX") ||
                 IsKeyword(word, "BITMAP") || IsKeyword(word, "ENDCHAR") || IsKeyword(word, "ENDFONT") ||
                 IsKeyword(word, "ENDPROPERTIES")) {
        Bad(std::string(word) + " out of place: the header ends with CHARS before the first glyph");
      }
      // Other header lines (CONTENTVERSION, METRICSSET, SWIDTH ...)
      // say nothing the conversion needs.
    }
    // Any first line either sets started or fails, so this is reached only when there was no line
    // at all.
    if (!started) FailAtLine(src, 1, "not a BDF font: the file is empty");
    FailAtLine(src, in.number + 1, "the file ends before CHARS");
  }

  // "COMMENT unicode U+0041 U+0045+U+0301": the glyph's characters, or
  // nothing when the comment is an ordinary one.
  std::optional<std::vector<std::u32string>> UnicodeOfComment(std::string_view rest) {
    // An ordinary comment may begin with the same word: in "unicode version of A" the word
    // "version" is not of the form U+XXXX, so the whole comment gives nothing. The word alone
    // gives an empty list, which is not the same as nothing.
    if (TakeWord(rest) != bdf::UnicodeComment) return std::nullopt;
    std::vector<std::u32string> all;
    // Counts on a copy, stored back only when the whole comment has been read, so that a comment
    // turned down halfway adds nothing to the font's total.
    std::size_t count = characters;
    for (std::string_view word = TakeWord(rest); !word.empty(); word = TakeWord(rest)) {
      count += 1 + word.size() / 6;  // a character takes at least "U+XXXX"
      if (count > MaxCharacters) Bad("the glyphs stand for more than " + CharacterLimitText());
      std::u32string text;
      while (!word.empty()) {
        if (word.size() < 3 || (word[0] != 'U' && word[0] != 'u') || word[1] != '+') return std::nullopt;
        word.remove_prefix(2);
        std::size_t end = 0;
        while (end < word.size() && HexValue(word[end]) >= 0) ++end;
        // For "U+0045+U+0301" the first pass reads 0045 and drops the joining '+', the second
        // reads 0301, and text ends as one sequence of two characters.
        const auto v = HexOf(word.substr(0, end), 0x10FFFF);
        if (!v || !IsCharacter(*v)) return std::nullopt;
        text += static_cast<char32_t>(*v);
        word.remove_prefix(end);
        if (!word.empty()) {
          if (word.front() != '+') return std::nullopt;
          word.remove_prefix(1);
        }
      }
      all.push_back(text);
    }
    characters = count;
    return all;
  }

  void ReadBitmap(Glyph& g, const Box& box, std::size_t boxLine) {
    // Two digits a byte, with each row filled up to whole bytes: a box 9 pixels wide takes two
    // bytes, so 4 digits.
    const std::size_t digits = 2 * static_cast<std::size_t>(RowBytes(box.width));
    // Every row takes at least its digits and a line end: a box larger than
    // what is left of the file is refused before its bitmap is allocated.
    const std::size_t left = src.bytes.size() - in.pos;
    // The one byte of grace is for a last row without a line end. A box 8 wide and 16 high needs
    // 16 * (2 + 1) = 48 bytes, so 47 left are still enough to try.
    if (static_cast<std::size_t>(box.height) * (digits + 1) > left + 1) {
      Bad("BBX on line " + Num(static_cast<long long>(boxLine)) + " asks for " + Num(box.height) +
          " rows of " + Num(static_cast<long long>(digits)) +
          " hex digits, more than the rest of the file holds");
    }
    // The sum runs over all glyphs and is checked before the allocation, so many middling glyphs
    // are stopped as well as one huge one. The factors are widened first so that the product is
    // not worked out in int.
    pixels += static_cast<uint64_t>(box.width) * static_cast<uint64_t>(box.height);
    if (pixels > MaxFontPixels) {
      Bad("BBX on line " + Num(boxLine) + " brings the glyphs to more than " + PixelLimitText());
    }
    g.bitmap = MakeBitmap(box.width, box.height);
    // Byte offsets into the source: here where the rows begin, and in rows where the digits of
    // each row begin after trimming.
    g.source.bitmap = in.pos;
    g.source.rows.reserve(static_cast<std::size_t>(box.height));
    uint8_t* out = g.bitmap.bits.data();
    for (int row = 0; row < box.height; ++row) {
      if (!NextLine(in)) {
        FailAtLine(src, in.number + 1,
                   "the file ends after " + Num(row) + " of " + Num(box.height) + " bitmap rows of glyph '" +
                       Shown(g.name) + "'");
      }
      const std::string_view line = Trim(in.line);
      g.source.rows.push_back(static_cast<std::size_t>(line.data() - src.bytes.data()));
      // Comes before the length check, so that a bitmap cut short is reported as missing rows and
      // not as a row with the wrong number of digits.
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
        // The column counts from 1 within the trimmed row: in "0G" the first digit is good, so the
        // message names 'G' in column 2.
        if (hi < 0 || lo < 0) {
          Bad("bitmap row '" + Shown(line) + "' has '" + Shown(line.substr(hi < 0 ? i : i + 1, 1)) +
              "', not a hex digit, in column " + Num(static_cast<long long>(hi < 0 ? i + 1 : i + 2)));
        }
        *out++ = static_cast<uint8_t>(hi << 4 | lo);
      }
    }
    ClearSpareBits(g.bitmap);
  }

  // Reads from the line after STARTCHAR through ENDCHAR; rest is the glyph's name. ENCODING and
  // BBX may come in either order but both before BITMAP, since the box gives the size of the
  // bitmap.
  void ReadGlyph(std::string_view rest) {
    const std::size_t startLine = in.number;
    Glyph g;
    g.name = std::string(Trim(rest));
    g.advance = defaultAdvance;
    bool haveEncoding = false, haveBox = false, done = false;
    bool standard = false;  // the code is in the font's charset, not the second number of ENCODING -1
    bool repeated = false;  // an earlier glyph has the code
    std::size_t boxLine = 0;
    Box box;
    // Tells no character comment (empty) from one that lists no characters (an empty list). The
    // last such comment before BITMAP wins.
    std::optional<std::vector<std::u32string>> commented;
    while (!done && NextLine(in)) {
      std::string_view line = in.line;
      const std::string_view word = TakeWord(line);
      if (word.empty()) continue;
      if (IsKeyword(word, "COMMENT")) {
        if (auto u = UnicodeOfComment(line)) commented = std::move(u);
      } else if (IsKeyword(word, "ENCODING")) {
        const long long code = Number(line, "ENCODING", -1, MaxCode);
        if (code >= 0) {
          g.code = static_cast<uint32_t>(code);
          standard = true;
          repeated = repeats.Code(font, [&] { return PlaceAtLine(src, in.number); }, *g.code);
        } else if (!Trim(line).empty()) {
          // The second number of "ENCODING -1 N" is kept as the code, but standard stays false, so
          // no character is looked up for it.
          g.code = static_cast<uint32_t>(Number(line, "ENCODING's second number", 0, MaxCode));
        }
        haveEncoding = true;
      } else if (IsKeyword(word, "DWIDTH")) {
        g.advance = static_cast<int>(Number(line, "DWIDTH x", -MaxSide, MaxSide));
      } else if (IsKeyword(word, "BBX")) {
        box = ReadBox(line);
        haveBox = true;
        boxLine = in.number;
        g.source.box = static_cast<std::size_t>(in.line.data() - src.bytes.data());
      } else if (IsKeyword(word, "BITMAP")) {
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
        // The file ended before ENDCHAR; the check after the loop reports it.
        if (!done) break;
      } else if (IsKeyword(word, "ENDCHAR")) {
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
    // The comment's list replaces what the code would give and is not added to it, since it names
    // every character, the ENCODING's own included.
    if (commented) {
      g.unicode = std::move(*commented);
    } else if (standard) {
      AddUnicode(g);
    }
    // A glyph with a repeated code is counted but not kept, because CHARS counts the blocks in the
    // file. Counting only kept glyphs would make a font with repeats fail at ENDFONT.
    ++glyphsRead;
    if (!repeated) font.glyphs.push_back(std::move(g));
  }

  // Both are set at the start of ReadGlyphs, before the first AddUnicode. The charset is looked up
  // only when the codes are not Unicode already, and stays empty when no mapping is found.
  std::optional<Encoding> known;
  bool unicodeCodes = false;

  // Needs g.code to be set, which ReadGlyph makes sure of by calling only for an ENCODING of 0 or
  // more. A code without a character leaves the glyph's list as it is.
  void AddUnicode(Glyph& g) const {
    if (unicodeCodes) {
      if (IsCharacter(*g.code)) g.unicode.emplace_back(1, static_cast<char32_t>(*g.code));
    } else if (known) {
      if (auto u = CharacterOf(*known, *g.code)) g.unicode.emplace_back(1, *u);
    }
  }

  void ReadGlyphs() {
    const std::string reg = Upper(registry);
    unicodeCodes = reg == "ISO10646" || reg == "UNICODE";
    if (!unicodeCodes) known = EncodingOfCharset(registry, encoding, family.empty() ? FamilyOfName(font.name) : family);
    // A glyph takes at least "STARTCHAR\nENCODING 0\nBBX 0 0 0 0\nBITMAP\nENDCHAR\n".
    font.glyphs.reserve(
        static_cast<std::size_t>(std::min<long long>(chars, static_cast<long long>(src.bytes.size() / 40))));
    while (NextLine(in)) {
      std::string_view rest = in.line;
      const std::string_view word = TakeWord(rest);
      if (word.empty() || IsKeyword(word, "COMMENT")) continue;
      if (IsKeyword(word, "ENDFONT")) {
        if (glyphsRead != chars) {
          Bad("ENDFONT after " + Num(glyphsRead) + " glyphs; CHARS on line " +
              Num(static_cast<long long>(charsLine)) + " says " + Num(chars));
        }
        return;
      }
      if (!IsKeyword(word, "STARTCHAR")) Bad("expected STARTCHAR or ENDFONT, found " + Found());
      // Checked before the glyph is read: with CHARS 2, the third STARTCHAR fails as glyph 3. Too
      // few glyphs show only at ENDFONT.
      if (glyphsRead == chars) {
        Bad("glyph " + Num(chars + 1) + ", but CHARS on line " + Num(static_cast<long long>(charsLine)) +
            " says " + Num(chars));
      }
      ReadGlyph(rest);
    }
    FailAtLine(src, in.number + 1, "the file ends before ENDFONT");
  }
};

}  // namespace

Font ReadBdf(const Source& src) {
  Reader r(src);
  r.ReadHeader();
  r.ReadGlyphs();
  r.repeats.Finish(r.font, src.name);
  Font& font = r.font;
  if (r.commentsDropped) {
    font.notes.push_back(src.name + ": " + Num(r.commentsDropped) + " comments beyond the first " +
                         Num(MaxProperties) + " left out");
  }
  // The box's top is its height plus its y offset, and its bottom is that offset: a box 16 high at
  // y -4 gives ascent 12 and descent 4. Either property, when given, takes the place of its own
  // value only.
  font.ascent = r.ascent ? *r.ascent : r.bounds.height + r.bounds.y;
  font.descent = r.descent ? *r.descent : -r.bounds.y;
  // Registry "ISO8859" and encoding "1" make "ISO8859-1". An encoding without a registry counts as
  // no charset.
  if (!r.registry.empty()) font.declaredCharset = r.registry + (r.encoding.empty() ? "" : "-" + r.encoding);
  font.charset = r.registry.empty() ? "none given" : font.declaredCharset;
  if (r.registry.empty()) {
    // A font that names no charset: the codes are bytes of the --encoding,
    // when they are bytes at all.
    font.byteCoded = std::all_of(font.glyphs.begin(), font.glyphs.end(),
                                 [](const Glyph& g) { return g.code && *g.code <= 255; });
  } else if (!r.unicodeCodes) {
    font.charsetCodes = true;
    // May be empty: the codes still belong to the declared charset, but have no mapping to
    // characters, and a note is left instead.
    font.encoding = r.known;
    if (r.known) {
      font.charset += std::string(" (mapped as ") + EncodingName(*r.known) + ")";
    } else {
      NoteUnmappedCharset(font, src.name);
    }
  }
  return std::move(font);  // a reference into the reader: moved, not copied
}

}  // namespace convert
