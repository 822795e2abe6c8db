// yaff, a bitmap font as readable text. Properties are "key: value" lines at
// the left margin; a glyph is one or more label lines at the left margin
// ("0x41:" a code, "u+0041:" a character, "u+0045, u+0301:" a sequence,
// "'A':" a character written as itself, "\"name\":" a tag), then its rows
// indented, '.' a clear pixel and '@' a set one ("-" alone for a glyph of no
// pixels), then any indented "key: value" properties of the glyph (shift-up,
// left-bearing, right-bearing). '#' starts a comment line; those before
// the first property are the font's own. A property's value may instead
// be on indented lines below its key. Properties other than those of the
// glyphs' metrics are kept as written: a BDF font's header under the keys
// of yaffwords.h, any other as yaff's own. This is the reader;
// yaffwrite.cpp writes.
#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <utility>

#include "machine/codepage.h"
#include "tools/convert/formats.h"
#include "tools/convert/limits.h"
#include "tools/convert/properties.h"
#include "tools/convert/textlines.h"
#include "tools/convert/words.h"
#include "tools/convert/yaff/yaffwords.h"

namespace convert {

namespace {

using yaff::BdfFontKey;
using yaff::BdfPropertyPrefix;
using yaff::BdfSizeKey;
using yaff::MadeBy;

constexpr char Ink = '@';
constexpr char Paper = '.';
constexpr char Empty = '-';

bool IsKeyChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
}

// A property key: a letter, then letters, digits, '-', '_' or '.'.
bool IsKey(std::string_view s) {
  return !s.empty() && std::isalpha(static_cast<unsigned char>(s.front())) &&
         std::all_of(s.begin(), s.end(), IsKeyChar);
}

struct Label {
  std::optional<uint32_t> code;
  std::optional<std::u32string> chars;
  std::optional<std::string> tag;
  std::string error;  // what is wrong with a label that is written like one
};

std::optional<uint32_t> CodeOf(std::string_view s) {
  const auto v = IntegerOf(s, 0, 0xFFFFFFFF, Prefixes::HexAndOctal);
  if (!v) return std::nullopt;
  return static_cast<uint32_t>(*v);
}

// "u+0041", "u+0045, u+0301", "'A'", "0x41", "65", "\"tag\"": what the text
// before a label's colon says, or nothing when it is no label.
std::optional<Label> LabelOf(std::string_view s) {
  s = Trim(s);
  Label label;
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') {
    label.tag = std::string(s.substr(1, s.size() - 2));
    return label;
  }
  if (s.size() >= 3 && s.front() == '\'' && s.back() == '\'') {
    const std::string_view inner = s.substr(1, s.size() - 2);
    std::u32string chars;
    std::size_t i = 0;
    while (i < inner.size()) {
      auto u = machine::DecodeUtf8(inner, i);
      if (!u) {
        label.error = "the label " + Shown(s) + " is not valid UTF-8";
        return label;
      }
      chars += *u;
    }
    label.chars = chars;
    return label;
  }
  if (s.size() > 2 && (s[0] == 'u' || s[0] == 'U') && s[1] == '+') {
    std::u32string chars;
    while (!s.empty()) {
      const std::size_t comma = s.find(',');
      std::string_view part = Trim(s.substr(0, comma));
      s = comma == std::string_view::npos ? std::string_view() : s.substr(comma + 1);
      const std::string_view written = part;
      if (part.size() < 3 || (part[0] != 'u' && part[0] != 'U') || part[1] != '+') return std::nullopt;
      part.remove_prefix(2);
      const auto v = HexOf(part, 0x10FFFF);
      if (!v || !IsCharacter(*v)) {
        label.error = "the label's '" + Shown(written) + "' is not a Unicode character";
        return label;
      }
      chars += static_cast<char32_t>(*v);
    }
    label.chars = chars;
    return label;
  }
  if (!s.empty() && std::isdigit(static_cast<unsigned char>(s.front()))) {
    label.code = CodeOf(s);
    if (!label.code) return std::nullopt;
    return label;
  }
  return std::nullopt;
}

struct Pending {
  Glyph glyph;
  std::size_t line = 0;  // of its first label
  std::vector<std::string> rows;
  std::vector<std::size_t> rowsAt;  // where each row stands in the source
  std::size_t firstRowLine = 0;
  bool empty = false;
  bool labelsDone = false;
  bool repeated = false;  // a label was an earlier glyph's
  std::optional<int> shiftUp, leftBearing, rightBearing;
};

struct Reader {
  explicit Reader(const Source& source) : src(source), in(LinesOf(source)) {}

  const Source& src;
  Lines in;
  Font font;
  std::optional<int> ascent, descent, shiftUp, leftBearing, rightBearing;
  std::optional<Encoding> encoding;
  bool allCodes = true;
  std::optional<Pending> glyph;
  std::size_t characters = 0;  // that the glyphs so far stand for
  Repeats repeats;
  std::pair<std::string, std::string> scratch;  // the lines of a value no field keeps

  [[noreturn]] void Bad(const std::string& what) const { FailAtLine(src, in.number, what); }

  int Metric(std::string_view key, std::string_view value) const {
    auto v = IntegerOf(Trim(value), -MaxSide, MaxSide);
    if (!v) Bad(std::string(key) + " '" + Shown(value) + "' is not a whole number from -4096 to 4096");
    return static_cast<int>(*v);
  }

  void Finish() {
    if (!glyph) return;
    Pending& p = *glyph;
    if (p.rows.empty() && !p.empty) {
      FailAtLine(src, p.line, "the glyph labelled on this line has no rows (write '-' for one of no pixels)");
    }
    Glyph& g = p.glyph;
    const int height = static_cast<int>(p.rows.size());
    const int width = p.rows.empty() ? 0 : static_cast<int>(p.rows.front().size());
    g.bitmap = MakeBitmap(width, height);
    for (int y = 0; y < height; ++y) {
      const std::string& row = p.rows[static_cast<std::size_t>(y)];
      for (int x = 0; x < width; ++x) {
        if (row[static_cast<std::size_t>(x)] == Ink) SetPixel(g.bitmap, x, y);
      }
    }
    g.source.rows = std::move(p.rowsAt);
    g.yoff = p.shiftUp ? *p.shiftUp : shiftUp.value_or(0);
    g.xoff = p.leftBearing ? *p.leftBearing : leftBearing.value_or(0);
    g.advance = g.xoff + width + (p.rightBearing ? *p.rightBearing : rightBearing.value_or(0));
    // A glyph known by its code keeps its characters, which another glyph
    // may have too (the loadable fonts' Danish letters have two codes); one
    // known only by its characters gives up those an earlier glyph has.
    if (!g.code) {
      const std::string place = PlaceAtLine(src, p.line);
      const std::size_t had = g.unicode.size();
      g.unicode.erase(std::remove_if(g.unicode.begin(), g.unicode.end(),
                                     [&](const std::u32string& t) { return repeats.Characters(font, place, t); }),
                      g.unicode.end());
      if (g.unicode.size() != had) p.repeated = true;
    }
    if (p.repeated && !g.code && g.unicode.empty() && g.name.empty()) {
      glyph.reset();  // every label it had was an earlier glyph's
      return;
    }
    if (!g.code || *g.code > 255) allCodes = false;
    if (font.glyphs.size() >= MaxGlyphs) {
      FailAtLine(src, p.line, "glyph " + Num(font.glyphs.size() + 1) + ", more than " + GlyphLimitText());
    }
    font.glyphs.push_back(std::move(g));
    glyph.reset();
  }

  // A property the reader takes for the model's own fields, which the
  // writer writes from them.
  static bool IsOwnKey(std::string_view k) {
    for (std::string_view own :
         {"name", "ascent", "descent", "shift-up", "left-bearing", "right-bearing", "encoding", "spacing"}) {
      if (k == own) return true;
    }
    return false;
  }

  // Takes a property; one kept as written is returned, for the lines of a
  // value written below it.
  std::pair<std::string, std::string>* Property(std::string_view key, std::string_view value) {
    const std::string k = Lower(key);
    value = Trim(value);
    if (k.rfind(BdfPropertyPrefix, 0) == 0) {
      // A BDF property, kept as it is written.
      return KeepProperty(font.properties, key.substr(BdfPropertyPrefix.size()), value);
    }
    if (k == BdfFontKey) {
      font.xlfd = std::string(value);
      return nullptr;
    }
    if (k == BdfSizeKey) {
      font.size = std::string(value);
      return nullptr;
    }
    if (!IsOwnKey(k)) return KeepProperty(font.yaffProperties, key, value);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    if (k == "name") {
      font.name = std::string(value);
    } else if (k == "ascent") {
      ascent = Metric(key, value);
    } else if (k == "descent") {
      descent = Metric(key, value);
    } else if (k == "shift-up") {
      shiftUp = Metric(key, value);
    } else if (k == "left-bearing") {
      leftBearing = Metric(key, value);
    } else if (k == "right-bearing") {
      rightBearing = Metric(key, value);
    } else if (k == "encoding") {
      encoding = EncodingByName(value);
    }
    return nullptr;
  }

  void GlyphLine(std::string_view text) {
    Pending& p = *glyph;
    p.labelsDone = true;
    const std::size_t colon = text.find(':');
    if (colon != std::string_view::npos && IsKey(Trim(text.substr(0, colon)))) {
      if (p.rows.empty() && !p.empty) Bad("a glyph property before the glyph's rows");
      const std::string k = Lower(Trim(text.substr(0, colon)));
      const std::string_view value = text.substr(colon + 1);
      if (k == "shift-up") {
        p.shiftUp = Metric(k, value);
      } else if (k == "left-bearing") {
        p.leftBearing = Metric(k, value);
      } else if (k == "right-bearing") {
        p.rightBearing = Metric(k, value);
      }
      return;
    }
    if (text == std::string_view(&Empty, 1)) {
      if (!p.rows.empty() || p.empty) Bad("'-' marks a glyph of no pixels and stands alone");
      p.empty = true;
      return;
    }
    if (p.empty) Bad("a row after '-', which marks a glyph of no pixels");
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] != Ink && text[i] != Paper) {
        Bad("'" + Shown(text.substr(i, 1)) + "' in column " + Num(static_cast<long long>(i + 1)) +
            " of a glyph row; rows have '.' and '@' only");
      }
    }
    if (!p.rows.empty() && text.size() != p.rows.front().size()) {
      Bad("a row of " + Num(static_cast<long long>(text.size())) +
          " pixels; the glyph's first row, on line " + Num(static_cast<long long>(p.firstRowLine)) +
          ", has " + Num(static_cast<long long>(p.rows.front().size())));
    }
    if (text.size() > static_cast<std::size_t>(MaxSide) ||
        p.rows.size() >= static_cast<std::size_t>(MaxSide)) {
      Bad("a glyph larger than " + Num(MaxSide) + " pixels");
    }
    if (p.rows.empty()) p.firstRowLine = in.number;
    p.rows.emplace_back(text);
    p.rowsAt.push_back(static_cast<std::size_t>(text.data() - src.bytes.data()));
  }

  std::pair<std::string, std::string>* KeepProperty(std::vector<std::pair<std::string, std::string>>& list,
                                                    std::string_view key, std::string_view value) {
    if (font.properties.size() + font.yaffProperties.size() >= MaxProperties) {
      Bad("more than the " + Num(MaxProperties) + " properties a font may have");
    }
    return &list.emplace_back(std::string(key), std::string(value));
  }

  // A comment line before the first property or glyph: one of the font's
  // own, but for the line the writer puts first.
  void Comment(std::string_view line) {
    if (in.number == 1 && line == MadeBy) return;
    if (font.comments.size() >= MaxProperties) Bad("more than " + Num(MaxProperties) + " comments");
    std::string_view text = line.substr(1);
    if (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    font.comments.emplace_back(text);
  }

  // An indented line: a glyph's row or property, or the next line of a
  // value (kept where multiline says).
  void IndentedLine(std::string_view text, std::pair<std::string, std::string>* multiline) {
    if (text.front() == '#') return;
    if (glyph) {
      GlyphLine(text);
    } else if (!multiline) {
      Bad("an indented line that belongs to no glyph or property: '" + Shown(text) + "'");
    } else {
      if (!multiline->second.empty()) multiline->second += '\n';
      multiline->second += text;
    }
  }

  // A glyph label: it starts a glyph after another's rows, or is one more
  // label of the glyph.
  void AddLabel(const Label& label) {
    if (!label.error.empty()) Bad(label.error);
    if (glyph && glyph->labelsDone) Finish();
    if (!glyph) {
      glyph.emplace();
      glyph->line = in.number;
    }
    Glyph& g = glyph->glyph;
    const std::string place = PlaceAtLine(src, in.number);
    if (label.code && !g.code) {
      if (repeats.Code(font, place, *label.code)) {
        glyph->repeated = true;
      } else {
        g.code = label.code;
      }
    }
    if (label.chars) {
      characters += label.chars->size();
      if (characters > MaxCharacters) Bad("the glyphs stand for more than " + CharacterLimitText());
      g.unicode.push_back(*label.chars);
    }
    if (label.tag && g.name.empty()) g.name = *label.tag;
  }

  // A "key: value" line of the font. Returns where the indented lines
  // below go when the value is on them, else null.
  std::pair<std::string, std::string>* PropertyLine(std::string_view line) {
    const std::size_t keyEnd = line.find(':');
    const std::string_view key = Trim(line.substr(0, keyEnd));
    if (!IsKey(key)) Bad("'" + Shown(key) + "' is neither a glyph label nor a property name");
    if (glyph) Bad("a property between a glyph's labels and its rows");
    const std::string_view value = Trim(line.substr(keyEnd + 1));
    if (value.empty() && IsOwnKey(Lower(key))) {
      scratch.second.clear();
      return &scratch;  // a value on lines below is not one of these
    }
    auto* kept = Property(key, value);
    scratch.second.clear();
    if (!value.empty()) return nullptr;
    return kept ? kept : &scratch;
  }

  void Read() {
    // A property whose value is on the indented lines below: where it is kept.
    std::pair<std::string, std::string>* multiline = nullptr;
    bool started = false;  // a property or a glyph came: comments are no longer the font's
    while (NextLine(in)) {
      const std::string_view line = in.line;
      if (Trim(line).empty()) {
        continue;
      }
      if (line.front() == '#') {
        if (!started) Comment(line);
        continue;
      }
      if (IsSpace(line.front())) {
        IndentedLine(Trim(line), multiline);
        continue;
      }
      started = true;
      multiline = nullptr;
      const std::size_t colon = line.rfind(':');
      if (colon == std::string_view::npos) {
        Bad("expected 'key: value' or a glyph label, found '" + Shown(line) + "'");
      }
      if (Trim(line.substr(colon + 1)).empty()) {
        if (auto label = LabelOf(line.substr(0, colon))) {
          AddLabel(*label);
          continue;
        }
      }
      Finish();
      multiline = PropertyLine(line);
    }
    if (glyph && !glyph->labelsDone) {
      FailAtLine(src, glyph->line, "the file ends after the labels of a glyph, before its rows");
    }
    Finish();
  }
};

}  // namespace

Font ReadYaff(const Source& src) {
  Reader r(src);
  r.Read();
  r.repeats.Finish(r.font, src.name);
  Font& font = r.font;
  font.format = "yaff";
  if (font.glyphs.empty()) FailAtLine(src, r.in.number, "the file holds no glyph");
  int top = 0, bottom = 0;
  for (const Glyph& g : font.glyphs) {
    top = std::max(top, g.yoff + g.bitmap.height);
    bottom = std::min(bottom, g.yoff);
  }
  font.ascent = r.ascent.value_or(top);
  font.descent = r.descent.value_or(-bottom);
  if (r.encoding && *r.encoding != Encoding::None) {
    // The file names the charset of its codes: glyphs without characters of
    // their own get theirs from it.
    for (Glyph& g : font.glyphs) {
      if (g.unicode.empty() && g.code && *g.code <= 255) {
        if (auto u = ToUnicode(*r.encoding, static_cast<uint8_t>(*g.code))) g.unicode.emplace_back(1, *u);
      }
    }
    font.charset = EncodingTitle(*r.encoding);
    font.encoding = r.encoding;
  }
  // yaff's properties that BDF has of the same meaning become those, where
  // the file does not give the BDF property itself.
  for (const auto& [key, value] : font.yaffProperties) {
    auto bdf = BdfPropertyOfYaff(key, value);
    if (bdf && !FindProperty(font, bdf->first)) font.properties.push_back(std::move(*bdf));
  }
  font.byteCoded = r.allCodes;
  if (CarriesUnicode(font) && font.charset.empty()) font.charset = "Unicode labels";
  return std::move(font);  // a reference into the reader: moved, not copied
}

}  // namespace convert
