// C source: the glyphs of a font's byte codes (the ones a .set font would
// hold) as one array of bytes a glyph, rows from the top down, the leftmost
// pixel in the most significant bit, with a comment naming each glyph and a
// picture of each row, and the font's copyright and notice in the first.
#include <cctype>
#include <cstdio>
#include <string>

#include "tools/convert/byteview.h"
#include "tools/convert/formats.h"
#include "tools/convert/properties.h"
#include "tools/convert/words.h"

namespace convert {

namespace {

constexpr int MaxCSide = 255;

// The output's name as a C identifier: letters, digits and '_', not starting
// with a digit.
std::string Identifier(std::string_view stem) {
  std::string id;
  for (char c : stem) id += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  if (id.empty() || std::isdigit(static_cast<unsigned char>(id.front()))) id.insert(0, "font_");
  return id;
}

// A text inside a comment: on one line, with no "*/" to end the comment.
std::string CommentText(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    if (c == '/' && !out.empty() && out.back() == '*') out += ' ';
    out += c;
  }
  return out;
}

std::string Describe(int code, const Glyph& g) {
  std::string text = Num(code);
  if (code > 0x20 && code < 0x7F && code != '\\' && code != '*' && code != '/') {
    text += " '";
    text += static_cast<char>(code);
    text += "'";
  }
  // A few characters name the glyph well enough; a console font's glyph
  // may stand for dozens.
  constexpr std::size_t MaxNamed = 4;
  for (std::size_t k = 0; k < g.unicode.size() && k < MaxNamed; ++k) {
    text += ' ';
    const std::u32string& chars = g.unicode[k];
    for (std::size_t i = 0; i < chars.size(); ++i) text += (i ? "+" : "") + UnicodeName(chars[i]);
  }
  if (g.unicode.size() > MaxNamed) text += " ...";
  return text;
}

}  // namespace

std::string WriteCSource(const Font& font, const Settings& s, std::vector<std::string>& notes) {
  const auto [encoding, view, chosen] = ByteGlyphsOf(font, s, "byte codes");
  if (chosen.empty()) {
    FailFont(s.output, std::string("no glyph has a byte code to put in the array (encoding ") +
                           EncodingName(encoding) + ")");
  }
  const Cell cell = OutputCell(font, chosen, s, "C source", MaxCSide, MaxCSide);
  NoteOneWidth(chosen, cell, s, "C source", notes);
  const std::string id = Identifier(StemOf(s.output));
  const std::string macro = Upper(id);
  const int rowBytes = RowBytes(cell.width);
  const int glyphBytes = rowBytes * cell.height;
  const int count = view.last - view.first + 1;

  std::string out;
  out.reserve(512 + static_cast<std::size_t>(count) * static_cast<std::size_t>(cell.height) *
                        (static_cast<std::size_t>(rowBytes) * 6 + static_cast<std::size_t>(cell.width) + 12));
  out += "/* " + id + ": " + Num(count) + " glyphs of " + Num(cell.width) + " x " + Num(cell.height) +
         " pixels, codes " + Num(view.first) + " to " + Num(view.last) + " (" + EncodingName(encoding) +
         ").\n";
  out += "   Each glyph is " + Num(cell.height) + " rows from the top down, " + Num(rowBytes) + " byte" +
         (rowBytes == 1 ? "" : "s") +
         " a row, the leftmost pixel in the\n"
         "   most significant bit; the top " +
         Num(cell.bottom + cell.height) + " rows lie above the baseline. Made by tegn-convert.";
  // The font's copyright and notice go with its glyphs.
  for (const char* name : {"COPYRIGHT", "NOTICE"}) {
    if (const auto text = PropertyText(font, name); text && !text->empty()) out += "\n   " + CommentText(*text);
  }
  out += " */\n";
  out += "#ifndef " + macro + "_H\n#define " + macro + "_H\n\n";
  out += "#define " + macro + "_WIDTH " + Num(cell.width) + "\n";
  out += "#define " + macro + "_HEIGHT " + Num(cell.height) + "\n";
  out += "#define " + macro + "_FIRST " + Num(view.first) + "\n";
  out += "#define " + macro + "_COUNT " + Num(count) + "\n";
  out += "#define " + macro + "_BYTES_PER_GLYPH " + Num(glyphBytes) + "\n\n";
  out += "static const unsigned char " + id + "_glyphs[" + macro + "_COUNT][" + macro +
         "_BYTES_PER_GLYPH] = {\n";
  for (int code = view.first; code <= view.last; ++code) {
    const Glyph* g = view.glyphs[static_cast<std::size_t>(code)];
    const Bitmap b = g ? InCell(*g, cell) : MakeBitmap(cell.width, cell.height);
    out += "    /* " + (g ? Describe(code, *g) : Num(code) + " (none)") + " */\n    {\n";
    for (int y = 0; y < cell.height; ++y) {
      out += "        ";
      for (int k = 0; k < rowBytes; ++k) {
        out += "0x";
        AppendHexByte(out, b.bits[static_cast<std::size_t>(y * rowBytes + k)]);
        out += ", ";
      }
      out += "/* ";
      for (int x = 0; x < cell.width; ++x) out += Pixel(b, x, y) ? '#' : '.';
      out += " */\n";
    }
    out += "    },\n";
  }
  out += "};\n\n#endif\n";
  CheckOutputSize(s, "C source", out.size());
  if (view.skipped) {
    notes.push_back(s.output + ": " + Num(static_cast<long long>(view.skipped)) + " glyph" +
                    (view.skipped == 1 ? " was" : "s were") + " skipped: no byte code in " +
                    EncodingName(encoding));
  }
  return out;
}

}  // namespace convert
