// The emulated machine: memory, video, keyboard, heap, record files and the
// run-time, as one plain record. Exactly one machine is current at a time; the
// units reach it through the services of registers.h and the functions of
// memory.h, heap.h, files.h and runtime.h, and a host reads what it shows and
// feeds it keys through the functions at the end of this file.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <functional>
#include <string>
#include <vector>

#include "machine/farptr.h"
#include "machine/textstream.h"

namespace machine {

// Memory: 1 MiB plus the 64 KiB that segment:offset reaches beyond it.
constexpr uint32_t MemorySize = 0x110000;

// Fixed places of the machine's own areas.
constexpr uint16_t InfoSegment = 0xE000;       // the video service's tables
constexpr uint16_t DisplayInfoOffset = 0x0000; // GetDisplayInfo table (byte 18)
constexpr uint16_t GraphicsInfoOffset = 0x0040;// GetGraphicsInfo table (byte 53)
constexpr uint16_t TextLinesOffset = 0x0100;   // GetTextLines: 25 words
constexpr uint16_t CodeSegment = 0xFE00;       // addresses of the program's handlers
constexpr uint16_t DataSegment = 0x0100;       // the program's fixed data (64 KiB)
constexpr uint32_t HeapStart = 0x20000;        // linear start of the heap
constexpr uint32_t HeapLimit = 0xB0000;        // the heap ends below the text memory
constexpr uint16_t VpcTextSegment = 0xB000;    // PC text screen when the queue "VPC     " opens
constexpr uint32_t DefaultHeapSize = 0x60000;  // 384 KiB

// What differs between machines.
struct Config {
  bool largeScreen = true;    // byte 18 bit 1: 720 x 344 and four grey levels; else 560 x 256, two
  bool greyMapping = true;    // byte 18 bit 0: colours reduced to grey levels
  bool frameAtD000 = true;    // byte 53 nonzero: frame buffer at 0xD000, else at 0xF000
  bool vpcQueue = false;      // the system opens the queue "VPC     "
  uint16_t textSegment = 0xC000;  // text memory reported by GetTextLines
  uint16_t textLineStride = 256;  // bytes between the starts of two text lines there
  uint8_t startCol = 0, startRow = 0;
  uint8_t startAttr = 0x02;   // machine form: colour-table entry 0, bit 1 set
  std::array<uint8_t, 16> colourTable{0x70, 0x07, 0xF0, 0x0F, 0x70, 0x70, 0x70, 0x70,
                                      0x70, 0x70, 0x70, 0x70, 0x70, 0x70, 0x70, 0x70};
  uint32_t heapSize = DefaultHeapSize;
  std::filesystem::path dir = ".";  // the program's current directory
  // Files read from another folder when dir has none of their name (letter
  // case aside): the names, and the folder. Only reads look there; a file
  // written goes to dir, and is read from dir from then on.
  std::vector<std::string> sharedNames = {};
  std::filesystem::path sharedDir = {};
  // When set, the program's files live in this folder in memory instead of
  // in dir: the same record files without the host's disk (for fuzzing).
  struct MemoryFolder* memoryFolder = nullptr;
  // When set, the host stands in for some of the folder's files (files.h).
  struct HostFolder* hostFolder = nullptr;
};

// A folder held in memory: file names (code page 865) and their bytes.
struct MemoryFolder {
  std::map<std::string, std::string> files;
};

// Faults that tests plan for the record files.
struct FaultPlan {
  int32_t failWriteRecord = -1;  // the n-th record write (0-based, counted per machine) fails
  bool failClose = false;        // closing a file opened for writing fails
  bool diskFull = false;         // every record write fails as on a full disk
  bool readOnly = false;         // creating a file fails as in a read-only folder
  bool failRead = false;         // every record read fails
};

// The program ended: thrown by Halt after the exit chain has run, caught by Run.
struct Halted {
  uint16_t code;
};
// The host stopped the machine (switched off, keys exhausted): no exit chain.
struct Stopped {
  int status;
};

using Handler = void (*)();

struct KeyEvent {
  uint8_t ch;
  uint8_t scan;
};

struct HeapBlock {
  uint32_t start;
  uint32_t size;
};

struct OpenFile;  // files.cpp

// The machine's memory. A cleared block is not written: its pages come from
// the system zeroed when the program first touches them, so a machine pays
// only for the memory its program uses (a run touches a tenth of it).
// Compares, copies and converts like the std::vector<uint8_t> it replaces.
class Memory {
 public:
  Memory() = default;
  Memory(const Memory& o);
  Memory(Memory&& o) noexcept;
  Memory& operator=(const Memory& o);
  Memory& operator=(Memory&& o) noexcept;
  Memory& operator=(const std::vector<uint8_t>& v);
  ~Memory();
  // n bytes, all 0; the block is kept when it already has n.
  void Clear(std::size_t n);
  uint8_t& operator[](std::size_t i) { return bytes_[i]; }
  const uint8_t& operator[](std::size_t i) const { return bytes_[i]; }
  uint8_t* data() { return bytes_; }
  const uint8_t* data() const { return bytes_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  uint8_t* begin() { return bytes_; }
  uint8_t* end() { return bytes_ + size_; }
  const uint8_t* begin() const { return bytes_; }
  const uint8_t* end() const { return bytes_ + size_; }
  operator std::vector<uint8_t>() const { return {begin(), end()}; }
  // Exchanges the contents with v's (of the same size, else v's are taken whole).
  void swap(std::vector<uint8_t>& v);
  friend bool operator==(const Memory& a, const Memory& b);
  friend bool operator==(const Memory& a, const std::vector<uint8_t>& b);

 private:
  void Allocate(std::size_t n);
  void Release();
  uint8_t* bytes_ = nullptr;
  std::size_t size_ = 0;
};
struct FileJournal;  // record.h

struct Machine {
  Config config;
  FaultPlan faults;
  Memory memory;  // MemorySize bytes once Reset has laid the machine out

  // Video.
  bool textShown = true;
  std::array<uint8_t, 3> graphicsBlock{};  // the block last given to ShowGraphicsScreen
  std::array<uint8_t, 16> colourTable{};
  uint8_t textAttr = 0;  // the current text attribute, machine form
  uint16_t cursorShape = 0x0607;
  uint8_t cursorCol = 0, cursorRow = 0, videoPage = 0;
  uint32_t bells = 0;
  uint8_t grafError = 0;  // the GrafError number the program stopped with, 0 for none
  uint32_t videoCalls = 0;  // video-service calls that change what is shown

  // Keyboard and vectors.
  std::deque<KeyEvent> keys;
  std::array<FarPtr, 256> vectors{};
  std::vector<Handler> handlers;  // code addresses CodeSegment:index
  // The host: called when the program waits for a key and the keyboard is
  // empty; it queues events or blocks until the user gives some.
  std::function<void(Machine&)> poll;
  uint32_t keysRead = 0;
  uint32_t breaks = 0;  // Ctrl-Breaks pressed

  // Heap and fixed data.
  uint32_t heapEnd = 0;
  std::vector<HeapBlock> freeList;   // sorted by start
  std::vector<HeapBlock> allocated;  // sorted by start
  uint32_t dataTop = 0;              // next free byte of the data segment

  // Record files.
  std::vector<OpenFile*> files;
  // Told the host path of every file that a save has just replaced or made
  // (for soak runs that check each saved file at once).
  std::function<void(const std::filesystem::path&)> onSaved;
  int32_t recordWrites = 0;
  // The run's journal of record-file calls, when the host records or replays it.
  FileJournal* journal = nullptr;

  // The run-time.
  TextStream input, output;
  Handler exitProc = nullptr;
  uint16_t exitCode = 0;
  bool ending = false;
  bool ended = false;
  std::string runError;   // the run-time's own report after a run-time error
  std::string transcript; // the console's output, code page 865, for the host's standard output
  std::function<void(uint8_t)> onTranscript;
};

// Builds a machine: memory cleared, tables, text screen and heap laid out.
void Reset(Machine& m, const Config& config);

// The current machine; Run and Select make one current.
Machine& M();
void Select(Machine& m);

// Runs a program on the machine: its units' start-ups and its main routine,
// then the normal end with exit code 0. Returns the exit code, or the host's
// status when it stopped the machine.
struct RunResult {
  bool ended = false;  // the program ended through the run-time
  int status = 0;      // its exit code, or the host's stop status
};
RunResult Run(Machine& m, const std::function<void()>& program);

// ---- For hosts: what the machine shows, and keys. ----
int16_t ScreenWidth(const Machine& m);
int16_t ScreenHeight(const Machine& m);
uint16_t FrameSegmentOf(const Machine& m);
// Pixel (x, y) of the frame buffer, y counting up from the bottom row.
bool FramePixel(const Machine& m, int x, int y);
// The text cell at (col, row): its character and its attribute as the machine
// shows it, resolved to foreground and background levels 0..15 and blink.
struct Cell {
  uint8_t ch;
  uint8_t fg;
  uint8_t bg;
  bool blink;
};
Cell TextCell(const Machine& m, int col, int row);
// Where the text cell at (col, row), 0 <= col < 80 and 0 <= row < 25, lies in
// memory: its character byte, its attribute byte after it.
uint32_t TextCellAddress(const Machine& m, int col, int row);
// Puts a key event into the keyboard queue.
void PushKey(Machine& m, uint8_t ch, uint8_t scan);
// Ctrl-Break: the program's 0x1B handler runs and the event (0, 0) is queued.
void PressCtrlBreak(Machine& m);
// The host ends the machine without the program's exit chain.
[[noreturn]] void Stop(int status);

}  // namespace machine
