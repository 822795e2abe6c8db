// Font loading and drawing. The first byte chooses what the rest is, by its
// value mod 4:
//   0, 1  a font file loaded into a slot that already holds a font: the slot
//         then holds the old font unchanged or a sound font, and no heap
//         memory is lost;
//   2     draws (below) and then a font file loaded into slot 1: its glyphs,
//         or normal.set's when the file is refused, drawn at any position,
//         partly or wholly off the screen, in each drawing mode; nothing but
//         the screen's bytes under the glyph's span changes, and no pixel
//         outside its cell;
//   3     the system font file: loaded whole, or refused with graf's error 1
//         as at start-up, the files in the folder as they were.
// Each input starts from a snapshot of the started machine with normal.set
// loaded; the files are in memory.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "font/fonttable.h"
#include "font/glyph.h"
#include "graf/fontfile.h"
#include "graf/fontheader.h"
#include "graf/state.h"
#include "graf/error.h"
#include "graf/init.h"
#include "machine/heap.h"
#include "machine/machine.h"
#include "machine/memory.h"
#include "machine/runtime.h"
#include "menu/resources.h"
#include "menu/unitstart.h"
#include "tests/fuzz/fuzzsupport.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz_loadfont: %s\n", what);
  std::abort();
}

std::vector<uint8_t> SlotBytes(const font::FontSlot& s) {
  std::vector<uint8_t> v(sizeof(s.header) + 4);
  std::memcpy(v.data(), &s.header, sizeof(s.header));
  std::memcpy(v.data() + sizeof(s.header), &s.GlyphBlock, 4);
  if (!s.GlyphBlock.IsNil()) {
    const uint8_t* b = machine::Ptr(s.GlyphBlock);
    v.insert(v.end(), b, b + s.header.size - 7);
  }
  return v;
}

fuzzsupport::Snapshot started;
std::vector<uint8_t> before;  // slot 1 with normal.set
uint32_t freeBefore = 0;
uint16_t oldSize = 0;

void Start() {
  machine::Machine& m = fuzzsupport::MemoryMachine();
  auto r = machine::Run(m, [] {
    menu::StartUnits();
    graf::InitGraf();
    font::InitFontTable();
    bool failed = false;
    font::LoadFont(1, "normal.set", failed);
    if (failed) Fail("the shipped font does not load");
    before = SlotBytes(font::F.FontTable[1]);
    freeBefore = machine::MemAvail();
    oldSize = font::F.FontTable[1].header.size;
    fuzzsupport::Take(started);
  });
  if (!started.taken) Fail("the start-up ended early");
  (void)r;
}

void LoadInto(const uint8_t* data, size_t size) {
  fuzzsupport::Memory().files["f.set"].assign(reinterpret_cast<const char*>(data), size);
  auto r = machine::Run(fuzzsupport::MemoryMachine(), [] {
    bool failed = false;
    font::LoadFont(1, "f.set", failed);
    const auto& slot = font::F.FontTable[1];
    if (failed) {
      if (SlotBytes(slot) != before) Fail("a failed load changed the slot");
      if (machine::MemAvail() != freeBefore) Fail("a failed load lost memory");
    } else {
      if (graf::CheckFont(slot.header) != graf::FontProblem::None) Fail("an unsound font was loaded");
      if (!machine::IsHeapBlock(slot.GlyphBlock)) Fail("the glyph block is not a heap block");
      auto granule = [](uint32_t n) { return (n + 7u) & ~7u; };
      if (machine::MemAvail() + granule(slot.header.size) != freeBefore + granule(oldSize))
        Fail("a load lost memory");
      font::SelectFont(1);
      for (int c = 0; c < 256; ++c) {
        uint16_t p = font::F.CurrentFont.GlyphOffsets[c];
        if (p != font::NoGlyph && p + slot.header.bytesPerGlyph > slot.header.size - 7)
          Fail("a glyph offset points outside the block");
      }
    }
  });
  // A sound font that does not fit in memory stops with GrafError 8 (exit 0);
  // nothing else may end the run.
  if (r.ended && r.status != 0) Fail("the load ended the program with a run-time error");
}

// ---- Drawing ----

// One draw: 6 bytes, x and y (low byte first), a code, and how: bits 0-1 the
// drawing mode (inverse, complement, copy, another value that copies too),
// bit 2 a string of the code and the 1 to 3 codes after it (bits 3-4) at the
// window's (x, y) instead of one glyph at the screen's.
constexpr size_t DrawBytes = 6;
constexpr int MaxDraws = 4;
constexpr std::array<uint16_t, 4> Modes = {0, 1, 255, 7};

// The frame buffer and the 64 KiB after it, which an offset gone wrong
// would reach.
uint32_t frameAt = 0, watchedEnd = 0;
std::vector<uint8_t> watched;

// Draws and checks that of the watched bytes only those of the screen rows
// y0..y1 and pixels x0..x1 - 1 changed, and in them only those pixels.
template <typename Fn>
void DrawChecked(int32_t x0, int32_t x1, int32_t y0, int32_t y1, Fn draw) {
  uint8_t* memory = machine::Ptr(machine::FarPtr{});
  watched.assign(memory + frameAt, memory + watchedEnd);
  draw();
  const graf::GrafState& g = graf::G;
  for (int32_t row = std::max(y0, 0); row <= std::min<int32_t>(y1, g.MaxY); ++row) {
    for (int32_t b = std::max(x0, 0) & ~7; b < x1 && b <= g.MaxX; b += 8) {
      uint8_t allowed = 0;
      for (int32_t q = b; q < b + 8; ++q)
        if (q >= x0 && q < x1) allowed |= static_cast<uint8_t>(0x80 >> (q - b));
      const uint32_t at = static_cast<uint32_t>(g.RowOffsets[static_cast<size_t>(row)]) +
                          g.ColumnOffsets[static_cast<size_t>(b)];
      if (at >= watched.size()) Fail("a screen byte lies outside the frame buffer");
      uint8_t& was = watched[at];
      if (((was ^ memory[frameAt + at]) & ~allowed) != 0) Fail("a pixel outside the glyph's cell changed");
      was = memory[frameAt + at];
    }
  }
  if (std::memcmp(watched.data(), memory + frameAt, watched.size()) != 0)
    Fail("a byte outside the glyph's span changed");
}

void Draw(const uint8_t* d, size_t n) {
  font::SelectFont(1);
  const font::CurrentFontState& c = font::F.CurrentFont;
  graf::GrafState& g = graf::G;
  frameAt = machine::FarPtr{g.FrameSegment, 0}.Linear();
  watchedEnd = std::min<uint32_t>(frameAt + 0x20000, machine::MemorySize);
  const int32_t spanWidth = 8 * c.BytesPerRow;
  for (size_t i = 0; i + DrawBytes <= n; i += DrawBytes) {
    const auto x = static_cast<int16_t>(d[i] | d[i + 1] << 8);
    const auto y = static_cast<int16_t>(d[i + 2] | d[i + 3] << 8);
    const uint8_t code = d[i + 4], how = d[i + 5];
    g.Win.Mode = Modes[how & 3];
    if ((how & 4) == 0) {
      DrawChecked(x, x + spanWidth, y, y + c.height - 1,
                  [&] { font::DrawGlyph(x, y, c.GlyphOffsets[code]); });
    } else {
      const int len = 1 + ((how >> 3) & 3);
      std::string t;
      for (int k = 0; k < len; ++k) t.push_back(static_cast<char>(code + k));
      const int32_t sx = g.Win.X + x, sy = g.Win.Y + y;
      DrawChecked(sx, sx + (len - 1) * c.width + spanWidth, sy, sy + c.height - 1,
                  [&] { font::DrawString(x, y, t); });
    }
  }
}

void LoadAndDraw(const uint8_t* data, size_t size) {
  const size_t draws = std::min<size_t>(size / DrawBytes, MaxDraws);
  const uint8_t* file = data + draws * DrawBytes;
  fuzzsupport::Memory().files["f.set"].assign(reinterpret_cast<const char*>(file), size - draws * DrawBytes);
  // The frame buffer as the snapshot has it, so that an input always draws
  // over the same screen.
  const uint32_t at = machine::FarPtr{started.graf.FrameSegment, 0}.Linear();
  std::memcpy(machine::Ptr(machine::FarPtr{}) + at, started.memory.data() + at, 0x10000);
  auto r = machine::Run(fuzzsupport::MemoryMachine(), [data, draws] {
    bool failed = false;
    font::LoadFont(1, "f.set", failed);
    Draw(data, draws * DrawBytes);
  });
  if (r.ended && r.status != 0) Fail("drawing ended the program with a run-time error");
}

// ---- The system font ----

std::string TextRow(int row) {
  std::string s;
  for (int col = 0; col < 80; ++col) s += static_cast<char>(machine::TextCell(fuzzsupport::MemoryMachine(), col, row).ch);
  return s;
}

// Spaces over a text row (the snapshot's restore leaves the text memory as
// the last input left it), so that a message found there is this input's.
void BlankTextRow(int row) {
  machine::Machine& m = fuzzsupport::MemoryMachine();
  for (int col = 0; col < 80; ++col) m.memory[machine::TextCellAddress(m, col, row)] = ' ';
}

void SystemFont(const uint8_t* data, size_t size) {
  BlankTextRow(1);
  if (TextRow(1) != std::string(80, ' ')) Fail("the text row was not blanked");
  auto& files = fuzzsupport::Memory().files;
  const std::string file(reinterpret_cast<const char*>(data), size);
  files["8x8font.SET"] = file;
  static bool loaded;
  loaded = false;
  auto r = machine::Run(fuzzsupport::MemoryMachine(), [] {
    // Reads and writes with no file open do nothing but fail.
    uint8_t b[3] = {1, 2, 3};
    graf::ReadFontBytes(sizeof b, b);
    graf::WriteFontBytes(sizeof b, b);
    if (b[0] != 0 || b[1] != 0 || b[2] != 0) Fail("a read with no file open gave bytes");
    if (graf::CloseFontFile(true)) Fail("a close with no file open succeeded");
    graf::LoadSystemFont();
    loaded = true;  // a refused font never returns here
  });
  if (files.size() != 2 || files["8x8font.SET"] != file) Fail("the system font's load changed the folder");
  const graf::FontHeader h = graf::DecodeFontHeader(reinterpret_cast<const uint8_t*>(
      file.size() >= graf::FontHeaderSize ? file.data() : "\0\0\0\0\0\0\0"));
  const bool sound = file.size() >= graf::FontHeaderSize + 2048 && h.size == graf::FontHeaderSize + 2048 &&
                     h.last == 255 && h.first == 0 && h.width == 8 && h.height == 8 && h.bytesPerGlyph == 8;
  if (sound) {
    if (!loaded) Fail("a sound system font was refused");
    if (std::memcmp(machine::Ptr(graf::G.SystemGlyphs), file.data() + graf::FontHeaderSize, 2048) != 0)
      Fail("the system font's glyphs are not the file's");
    return;
  }
  if (loaded || !r.ended || r.status != 0) Fail("a broken system font did not end the program with exit code 0");
  if (TextRow(1).rfind("KAV-graf: Systemfonten findes ikke i aktive bibliotek", 0) != 0)
    Fail("a broken system font did not give the system font's error");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!started.taken) Start();
  machine::Machine& m = fuzzsupport::MemoryMachine();
  fuzzsupport::ResetMemoryFolder();
  // The load only allocates and frees: the heap's free memory need not be put back.
  fuzzsupport::Restore(started, m, false);
  const int mode = size == 0 ? 0 : data[0] % 4;
  if (size > 0) ++data, --size;
  if (mode == 2) LoadAndDraw(data, size);
  else if (mode == 3) SystemFont(data, size);
  else LoadInto(data, size);
  return 0;
}
