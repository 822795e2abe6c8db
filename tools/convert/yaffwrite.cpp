// yaff out: the font's properties, then each glyph's labels, its rows of
// '.' and '@' indented and its own properties (yaff.cpp reads it, and says
// what the text holds).
#include <string>

#include "tools/convert/formats.h"
#include "tools/convert/limits.h"
#include "tools/convert/textlines.h"
#include "tools/convert/words.h"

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

}  // namespace

std::string WriteYaff(const Font& font, const Settings& s, std::vector<std::string>& notes) {
  const bool cell = IsCellFont(font);
  // Every glyph takes at least a label and a character and a line end for
  // each pixel of its rows.
  uint64_t least = 256;
  for (const Glyph& g : font.glyphs) {
    least += 8 + static_cast<uint64_t>(g.bitmap.height) * (static_cast<uint64_t>(g.bitmap.width) + 5);
  }
  CheckOutputSize(s, "yaff text", least);
  std::string out;
  out.reserve(static_cast<std::size_t>(least + least / 4));
  out += "# made by tegn-convert\n";
  out += "name: " +
         (font.name.empty() || font.name.find_first_of("\r\n") != std::string::npos ? StemOf(s.output)
                                                                                    : font.name) +
         "\n";
  out += std::string("spacing: ") + (cell ? "character-cell" : "proportional") + "\n";
  out += "ascent: " + std::to_string(font.ascent) + "\n";
  out += "descent: " + std::to_string(font.descent) + "\n";
  if (cell) out += "shift-up: " + std::to_string(-font.descent) + "\n";
  if (font.byteCoded && font.encoding) out += std::string("encoding: ") + EncodingName(*font.encoding) + "\n";
  std::set<std::u32string> written;  // the characters labelled so far
  std::set<uint32_t> codes;           // the codes labelled so far
  for (const Glyph& g : font.glyphs) {
    out += '\n';
    // A glyph whose characters were all an earlier glyph's is known by its
    // code or name instead: a reader keeps each character for its first glyph.
    bool own = false;
    for (const std::u32string& chars : g.unicode) own = written.insert(chars).second || own;
    const bool named = !g.name.empty() && g.name.find_first_of("\"\r\n") == std::string::npos;
    // A font of byte codes labels every glyph with its code; any other font
    // only the glyphs that have no character of their own to be known by. A
    // code is labelled once (a reader keeps it for its first glyph): a later
    // glyph of the same code is known by its characters, its name or a tag.
    const bool coded = g.code && (font.byteCoded || !own) && codes.insert(*g.code).second;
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
