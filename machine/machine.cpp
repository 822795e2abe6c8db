#include "machine/machine.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "machine/files.h"
#include "machine/memory.h"
#include "machine/runtime.h"
#include "machine/services.h"

namespace machine {
namespace {

Machine* current = nullptr;

// Under AddressSanitizer the memory comes from calloc, whose bounds it checks;
// otherwise from anonymous pages that the system zeroes on first touch. In
// WebAssembly madvise gives no page back (the pages keep what was written),
// so there the memory is cleared by hand too.
#if defined(__SANITIZE_ADDRESS__) || defined(__EMSCRIPTEN__)
constexpr bool Mapped = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool Mapped = false;
#else
constexpr bool Mapped = true;
#endif
#else
constexpr bool Mapped = true;
#endif

// The default Ctrl-Break routine of the machine: returns at once.
void NoBreak() {}

}  // namespace

void Memory::Allocate(std::size_t n) {
  if (n == 0) return;
  void* p = nullptr;
  if constexpr (Mapped) {
    p = ::mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) p = nullptr;
  } else {
    p = std::calloc(n, 1);
  }
  if (!p) throw std::bad_alloc();
  bytes_ = static_cast<uint8_t*>(p);
  size_ = n;
}

void Memory::Release() {
  if (bytes_) {
    if constexpr (Mapped) ::munmap(bytes_, size_);
    else std::free(bytes_);
  }
  bytes_ = nullptr;
  size_ = 0;
}

void Memory::Clear(std::size_t n) {
  if (n != size_) {
    Release();
    Allocate(n);
    return;
  }
  if constexpr (Mapped) {
    // Private anonymous pages given back read as zero when next touched.
    auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    std::size_t whole = size_ / page * page;
    if (whole == 0 || ::madvise(bytes_, whole, MADV_DONTNEED) != 0) whole = 0;
    std::memset(bytes_ + whole, 0, size_ - whole);
  } else {
    std::memset(bytes_, 0, size_);
  }
}

Memory::Memory(const Memory& o) {
  Allocate(o.size_);
  if (size_) std::memcpy(bytes_, o.bytes_, size_);
}
Memory::Memory(Memory&& o) noexcept : bytes_(o.bytes_), size_(o.size_) {
  o.bytes_ = nullptr;
  o.size_ = 0;
}
Memory& Memory::operator=(const Memory& o) {
  if (this != &o) {
    if (size_ != o.size_) {
      Release();
      Allocate(o.size_);
    }
    if (size_) std::memcpy(bytes_, o.bytes_, size_);
  }
  return *this;
}
Memory& Memory::operator=(Memory&& o) noexcept {
  if (this != &o) {
    Release();
    bytes_ = o.bytes_;
    size_ = o.size_;
    o.bytes_ = nullptr;
    o.size_ = 0;
  }
  return *this;
}
Memory& Memory::operator=(const std::vector<uint8_t>& v) {
  if (size_ != v.size()) {
    Release();
    Allocate(v.size());
  }
  if (size_) std::memcpy(bytes_, v.data(), size_);
  return *this;
}
Memory::~Memory() { Release(); }

void Memory::swap(std::vector<uint8_t>& v) {
  std::vector<uint8_t> mine(begin(), end());
  *this = v;
  v.swap(mine);
}

bool operator==(const Memory& a, const Memory& b) {
  return a.size_ == b.size_ && (a.size_ == 0 || std::memcmp(a.bytes_, b.bytes_, a.size_) == 0);
}
bool operator==(const Memory& a, const std::vector<uint8_t>& b) {
  return a.size_ == b.size() && (a.size_ == 0 || std::memcmp(a.bytes_, b.data(), a.size_) == 0);
}

Machine& M() { return *current; }
void Select(Machine& m) { current = &m; }

void Reset(Machine& m, const Config& config) {
  CloseAll(m);
  // The memory block is kept from one run to the next and cleared once.
  Memory memory = std::move(m.memory);
  m = Machine{};
  memory.Clear(MemorySize);
  m.memory = std::move(memory);
  m.config = config;
  if (!config.memoryFolder) RemoveLeftovers(config.dir, {});  // what saves killed in an earlier run left
  m.colourTable = config.colourTable;
  m.textAttr = config.startAttr;
  m.cursorCol = config.startCol;
  m.cursorRow = config.startRow;

  // The video service's tables.
  uint8_t* info = &m.memory[(InfoSegment << 4) + DisplayInfoOffset];
  info[DisplayFlagsByte] = static_cast<uint8_t>((config.greyMapping ? GreyMappingBit : 0) |
                                                (config.largeScreen ? LargeScreenBit : 0));
  uint8_t* graphics = &m.memory[(InfoSegment << 4) + GraphicsInfoOffset];
  graphics[FrameAtD000Byte] = config.frameAtD000 ? 1 : 0;
  uint8_t* lines = &m.memory[(InfoSegment << 4) + TextLinesOffset];
  for (int i = 0; i < TextRows; ++i) {
    auto off = static_cast<uint16_t>(i * config.textLineStride);
    lines[2 * i] = static_cast<uint8_t>(off);
    lines[2 * i + 1] = static_cast<uint8_t>(off >> 8);
  }
  // The text screen starts blank in the start-up attribute.
  for (int row = 0; row < TextRows; ++row)
    for (int col = 0; col < TextColumns; ++col) {
      uint32_t a = config.vpcQueue ? (VpcTextSegment << 4) + static_cast<uint32_t>(row * TextLineBytes + col * 2)
                                   : (static_cast<uint32_t>(config.textSegment) << 4) +
                                         static_cast<uint32_t>(row * config.textLineStride + col * 2);
      m.memory[a] = ' ';
      m.memory[a + 1] = config.vpcQueue ? 0x07 : config.startAttr;
    }

  // Heap.
  uint32_t size = std::min<uint32_t>(config.heapSize, HeapLimit - HeapStart) & ~7u;
  m.heapEnd = HeapStart + size;
  if (size > 0) m.freeList.push_back({HeapStart, size});

  // Vectors: every one points at the machine's own do-nothing routine.
  m.handlers.push_back(&NoBreak);
  m.vectors.fill(FarPtr{CodeSegment, 0});
}

int16_t ScreenWidth(const Machine& m) { return m.config.largeScreen ? 720 : 560; }
int16_t ScreenHeight(const Machine& m) { return m.config.largeScreen ? 344 : 256; }
uint16_t FrameSegmentOf(const Machine& m) { return m.config.frameAtD000 ? 0xD000 : 0xF000; }

bool FramePixel(const Machine& m, int x, int y) {
  int w = ScreenWidth(m), h = ScreenHeight(m);
  if (x < 0 || y < 0 || x >= w || y >= h) return false;
  // Vertical strips of 16 pixels; a row is a word, the top row first; the
  // left 8 pixels of a strip row in its second byte.
  uint32_t strip = m.config.largeScreen ? 704 : 512;
  uint32_t off = static_cast<uint32_t>(x / 16) * strip + 1 - static_cast<uint32_t>((x / 8) % 2) +
                 2 * static_cast<uint32_t>(h - 1 - y);
  uint8_t b = m.memory[(static_cast<uint32_t>(FrameSegmentOf(m)) << 4) + off];
  return (b & (0x80 >> (x % 8))) != 0;
}

uint32_t TextCellAddress(const Machine& m, int col, int row) {
  if (m.config.vpcQueue) return (VpcTextSegment << 4) + static_cast<uint32_t>(row * TextLineBytes + col * 2);
  const uint8_t* lines = &m.memory[(InfoSegment << 4) + TextLinesOffset];
  auto off = static_cast<uint16_t>(lines[2 * row] | (lines[2 * row + 1] << 8));
  return (static_cast<uint32_t>(m.config.textSegment) << 4) + off + static_cast<uint32_t>(col * 2);
}

Cell TextCell(const Machine& m, int col, int row) {
  if (col < 0 || col >= TextColumns || row < 0 || row >= TextRows) return {' ', 0, 0, false};
  const uint32_t a = TextCellAddress(m, col, row);
  uint8_t at = m.memory[a + 1];
  if (m.config.vpcQueue) {
    return {m.memory[a], static_cast<uint8_t>(at & 0x0F), static_cast<uint8_t>((at >> 4) & 7),
            (at & 0x80) != 0};
  }
  // Machine form: bits 3..6 the colour-table entry, bit 2 blink. An entry
  // holds the foreground in its high four bits, the background in its low three.
  uint8_t e = m.colourTable[(at >> 3) & 15];
  return {m.memory[a], static_cast<uint8_t>(e >> 4), static_cast<uint8_t>(e & 7), (at & 4) != 0};
}

void PushKey(Machine& m, uint8_t ch, uint8_t scan) { m.keys.push_back({ch, scan}); }

void PressCtrlBreak(Machine& m) {
  ++m.breaks;
  FarPtr v = m.vectors[0x1B];
  if (v.seg == CodeSegment && v.off < m.handlers.size()) {
    Machine* saved = current;
    current = &m;
    m.handlers[v.off]();
    current = saved;
  }
  m.keys.push_back({0, 0});
}

void Stop(int status) { throw Stopped{status}; }

RunResult Run(Machine& m, const std::function<void()>& program) {
  Select(m);
  RunResult r;
  try {
    program();
    // The program's main has returned: its normal end, by return paths.
    r.status = EndOfProgram();
    r.ended = true;
  } catch (const Halted& h) {
    r.ended = true;
    r.status = h.code;
  } catch (const Stopped& s) {
    r.ended = false;
    r.status = s.status;
  }
  CloseAll(m);
  return r;
}

}  // namespace machine
