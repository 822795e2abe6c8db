// PSF 1 and PSF 2 out: the header, the glyphs in their cells and the
// Unicode table (psfread.cpp reads them, and says what the files hold).
#include <algorithm>
#include <set>
#include <string>

#include "machine/codepage.h"
#include "tools/convert/formats.h"
#include "tools/convert/limits.h"
#include "tools/convert/psf/psflayout.h"
#include "tools/convert/words.h"

namespace convert {

namespace {

using namespace psf;

void Put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void Put16(std::string& out, uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

// The glyph at each position of the output: by code for a font of byte
// codes or of a charset's codes (a console font of 256 or 512 places, the
// unused ones blank), else in the font's order.
std::vector<const Glyph*> Positions(const Font& font, int version) {
  if (font.byteCoded || font.charsetCodes) {
    std::vector<const Glyph*> at(512, nullptr);
    uint32_t highest = 0;
    bool fits = true;
    for (const Glyph& g : font.glyphs) {
      if (!g.code || *g.code >= at.size() || at[*g.code]) {
        fits = false;
        break;
      }
      at[*g.code] = &g;
      highest = std::max(highest, *g.code);
    }
    if (fits) {
      at.resize(highest < 256 ? 256 : 512);
      return at;
    }
  }
  std::vector<const Glyph*> at;
  at.reserve(font.glyphs.size());
  for (const Glyph& g : font.glyphs) at.push_back(&g);
  if (version == 1 && at.size() <= 512) at.resize(at.size() <= 256 ? 256 : 512, nullptr);
  return at;
}

// The glyphs in their cells, a blank cell for each position without one.
void WriteGlyphs(std::string& out, const std::vector<const Glyph*>& positions, const Cell& cell) {
  const std::size_t glyphBytes =
      static_cast<std::size_t>(RowBytes(cell.width)) * static_cast<std::size_t>(cell.height);
  for (const Glyph* g : positions) {
    if (!g) {
      out.append(glyphBytes, '\0');
      continue;
    }
    const Bitmap b = InCell(*g, cell);
    out.append(b.bits.begin(), b.bits.end());
  }
}

// Calls single(u) for each single character of the glyph, then for each
// sequence start() and single(u) for its characters.
template <typename Start, typename Single>
void TableEntry(const Glyph* g, Start start, Single single) {
  if (!g) return;
  for (int pass = 0; pass < 2; ++pass) {  // the single characters first, then the sequences
    for (const std::u32string& t : g->unicode) {
      if ((t.size() > 1) != (pass == 1)) continue;
      if (pass == 1) start();
      for (char32_t u : t) single(u);
    }
  }
}

void WritePsf1Table(std::string& out, const std::vector<const Glyph*>& positions) {
  for (const Glyph* g : positions) {
    TableEntry(g, [&] { Put16(out, Psf1Separator); }, [&](char32_t u) { Put16(out, u); });
    Put16(out, Psf1End);
  }
}

void WritePsf2Table(std::string& out, const std::vector<const Glyph*>& positions) {
  for (const Glyph* g : positions) {
    TableEntry(g, [&] { out += static_cast<char>(Psf2Separator); },
               [&](char32_t u) { machine::AppendUtf8(out, u); });
    out += static_cast<char>(Psf2End);
  }
}

// The Linux console (kbd's setfont, the kernel's font call) loads at most
// 512 glyphs of at most 32 x 32 pixels; a larger PSF font is still a sound
// file for other programs.
constexpr std::size_t ConsoleGlyphs = 512;
constexpr int ConsoleSide = 32;

void NoteConsoleLimits(std::size_t glyphs, const Cell& cell, const Settings& s, std::vector<std::string>& notes) {
  if (glyphs <= ConsoleGlyphs && cell.width <= ConsoleSide && cell.height <= ConsoleSide) return;
  notes.push_back(s.output + ": " + Num(glyphs) + " glyphs of " + Num(cell.width) + " x " + Num(cell.height) +
                  " pixels: more than the Linux console loads (at most " + Num(ConsoleGlyphs) + " glyphs of " +
                  Num(ConsoleSide) + " x " + Num(ConsoleSide) + "); the file is written all the same");
}

}  // namespace

std::string WritePsf1(const Font& font, const Settings& s, std::vector<std::string>& notes) {
  const std::vector<const Glyph*> positions = Positions(font, 1);
  if (positions.size() > 512) {
    FailFont(s.output, "PSF 1 holds at most 512 glyphs, the font has " + Num(positions.size()) +
                           "; write PSF 2 (--to psf2)");
  }
  Cell cell = OutputCell(font, Present(positions), s, "PSF 1", 8, 255);
  NoteOneWidth(Present(positions), cell, s, "PSF 1", notes);
  cell.width = 8;  // narrower glyphs keep their place at the left
  const bool table = CarriesUnicode(font);
  bool sequences = false;
  for (const Glyph* g : positions) {
    if (!g) continue;
    for (const std::u32string& t : g->unicode) {
      if (t.size() > 1) sequences = true;
      for (char32_t u : t) {
        if (u >= Psf1Separator) {
          FailFont(s.output, "glyph " + GlyphLabel(*g) + " stands for " + UnicodeName(u) +
                                 ", beyond PSF 1's 16-bit table; write PSF 2 (--to psf2)");
        }
      }
    }
  }
  std::string out;
  out.reserve(Psf1HeaderSize + positions.size() * (static_cast<std::size_t>(cell.height) + 4));
  out += static_cast<char>(Psf1Magic[0]);
  out += static_cast<char>(Psf1Magic[1]);
  uint8_t mode = positions.size() > 256 ? Psf1Has512 : 0;
  if (table) mode |= Psf1HasTable;
  if (sequences) mode |= Psf1HasSequences;
  out += static_cast<char>(mode);
  out += static_cast<char>(cell.height);
  WriteGlyphs(out, positions, cell);
  if (table) WritePsf1Table(out, positions);
  CheckOutputSize(s, "PSF 1", out.size());
  NoteConsoleLimits(positions.size(), cell, s, notes);
  return out;
}

std::string WritePsf2(const Font& font, const Settings& s, std::vector<std::string>& notes) {
  const std::vector<const Glyph*> positions = Positions(font, 2);
  const Cell cell = OutputCell(font, Present(positions), s, "PSF 2", MaxPsfSide, MaxPsfSide);
  NoteOneWidth(Present(positions), cell, s, "PSF 2", notes);
  const bool table = CarriesUnicode(font);
  const std::size_t glyphBytes =
      static_cast<std::size_t>(RowBytes(cell.width)) * static_cast<std::size_t>(cell.height);
  std::string out;
  out.reserve(Psf2HeaderSize + positions.size() * (glyphBytes + 4));
  for (uint8_t m : Psf2Magic) out += static_cast<char>(m);
  Put32(out, 0);
  Put32(out, Psf2HeaderSize);
  Put32(out, table ? Psf2HasTable : 0);
  Put32(out, static_cast<uint32_t>(positions.size()));
  Put32(out, static_cast<uint32_t>(glyphBytes));
  Put32(out, static_cast<uint32_t>(cell.height));
  Put32(out, static_cast<uint32_t>(cell.width));
  WriteGlyphs(out, positions, cell);
  if (table) WritePsf2Table(out, positions);
  CheckOutputSize(s, "PSF 2", out.size());
  NoteConsoleLimits(positions.size(), cell, s, notes);
  return out;
}

}  // namespace convert
