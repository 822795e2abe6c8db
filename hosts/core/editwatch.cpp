/*
 * Gathers the edited font's state as three or four byte spans, so that an edit shows as a
 * difference in bytes.
 */
#include "hosts/core/editwatch.h"

#include <array>

#include "editor/state.h"
#include "font/fonttable.h"

namespace hosts {

std::size_t EditorWatch(const machine::Machine& m, WatchedSpan* out) {
  // The header's fields and the texts' lengths, without the structs' padding.
  static std::array<uint8_t, 9> head;
  const font::FontSlot& slot = font::F.FontTable[editor::EditedFontSlot];
  const graf::FontHeader& h = slot.header;
  head = {static_cast<uint8_t>(h.size), static_cast<uint8_t>(h.size >> 8), h.last, h.first, h.width, h.height,
          h.bytesPerGlyph, editor::E.FontName.len, editor::E.SampleText.len};
  std::size_t n = 0;
  // Points into the static array, which the next call overwrites: compare or copy the bytes before
  // then.
  out[n++] = {head.data(), head.size()};
  out[n++] = {editor::E.FontName.data(), editor::E.FontName.len};
  out[n++] = {editor::E.SampleText.data(), editor::E.SampleText.len};
  const uint32_t at = slot.GlyphBlock.Linear();
  // h.size counts the header too; a size no larger than it gives 0 instead of wrapping.
  const uint32_t bytes = h.size > graf::FontHeaderSize ? h.size - graf::FontHeaderSize : 0u;
  if (!slot.GlyphBlock.IsNil() && at + bytes <= m.memory.size()) out[n++] = {m.memory.data() + at, bytes};
  return n;
}

}  // namespace hosts
