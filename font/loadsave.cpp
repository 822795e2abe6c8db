// Font files: loading into and saving from the font table, and the name rule.
#include "font/fonttable.h"
#include "graf/error.h"
#include "graf/fontfile.h"
#include "graf/fontheader.h"
#include "machine/heap.h"
#include "machine/memory.h"

namespace font {

namespace {

bool LoadableSlot(int16_t n) { return n >= 1 && n <= 10; }

// Releases a slot's block when it came from the heap: the system font's glyphs
// and built-in tables live in fixed data and stay.
void ReleaseBlock(FontSlot& s) {
  if (!s.GlyphBlock.IsNil() && machine::IsHeapBlock(s.GlyphBlock))
    machine::FreeMem(s.GlyphBlock, s.header.size);
  s.GlyphBlock = machine::Nil;
}

}  // namespace

void LoadFont(int16_t n, machine::Str name, bool& failed) {
  failed = true;
  F.lastLoadProblem = FontProblem::None;
  if (!LoadableSlot(n)) return;

  graf::OpenFontFile(name, false, failed);
  if (failed) return;

  graf::FontHeaderBytes raw{};
  graf::ReadFontBytes(graf::FontHeaderSize, raw.data());
  FontHeader h = graf::DecodeFontHeader(raw.data());
  // A header that breaks the rules is refused before its size is trusted for
  // anything, the memory test included.
  FontProblem problem = CheckFont(h);
  if (problem != FontProblem::None) {
    // When not even the header could be read, the file is what is wrong.
    F.lastLoadProblem = graf::CloseFontFile(false) ? problem : FontProblem::ShortFile;
    failed = true;
    return;
  }

  if (h.size >= machine::MaxAvail()) {
    graf::CloseFontFile(false);
    graf::GrafError(graf::GrafErrorCode::OutOfMemory);
  }
  machine::FarPtr block = machine::GetMem(h.size);
  graf::ReadFontBytes(static_cast<uint16_t>(h.size - graf::FontHeaderSize), machine::Ptr(block));
  if (!graf::CloseFontFile(false)) {
    // Fewer bytes than the size word promises: the slot keeps its font.
    machine::FreeMem(block, h.size);
    F.lastLoadProblem = FontProblem::ShortFile;
    failed = true;
    return;
  }

  FontSlot& s = F.FontTable[static_cast<std::size_t>(n)];
  bool wasSelected = F.CurrentFont.slot == n && !s.GlyphBlock.IsNil() &&
                     F.CurrentFont.glyphBlock == s.GlyphBlock;
  ReleaseBlock(s);
  s.header = h;
  s.GlyphBlock = block;
  // The selected font must never refer to a released block.
  if (wasSelected) SelectFont(n);
  failed = false;
}

void SaveFont(int16_t n, machine::Str name, bool& failed) {
  failed = true;
  if (n < 0 || n > 10) return;
  const FontSlot& s = F.FontTable[static_cast<std::size_t>(n)];
  // Only a sound font has a size word that tells how many glyph bytes to write.
  if (s.GlyphBlock.IsNil() || CheckFont(s.header) != FontProblem::None) return;

  graf::OpenFontFile(FontFileName(name), true, failed);
  if (failed) return;
  const graf::FontHeaderBytes raw = graf::EncodeFontHeader(s.header);
  graf::WriteFontBytes(graf::FontHeaderSize, raw.data());
  graf::WriteFontBytes(static_cast<uint16_t>(s.header.size - graf::FontHeaderSize),
                       machine::Ptr(s.GlyphBlock));
  // A record that could not be written, or a failed close, leaves the old
  // file in place.
  failed = !graf::CloseFontFile(true);
}

machine::Str FontFileName(machine::Str name) {
  for (std::size_t i = 0; i < name.size(); ++i)
    if (name[i] == '.') return name;
  name.append(".set");
  return name;
}

}  // namespace font
