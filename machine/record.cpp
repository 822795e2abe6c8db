/*
 * Stands between the program's record-file calls and the disk, and computes a digest of the
 * screen. The current machine's journal decides each call's path: with none it goes straight to
 * the disk, while recording it goes to the disk and is then appended as an entry, and while
 * replaying it is answered from the entry at the cursor. Each replayed call must match the next
 * entry in kind, since one cursor serves all files. After the first mismatch the later calls fail
 * until a replay is started anew. The functions that scan entries rely on the same byte layout
 * that recording writes.
 */
#include "machine/record.h"

#include <cstring>
#include <string_view>

#include "machine/diskfiles.h"
#include "machine/files.h"
#include "machine/machine.h"

namespace machine {
namespace {

// An entry: the call's kind, its result, the file's id after it; then for
// the opening calls a hash of the name, for a read the count, the byte count
// and the 128 bytes of the buffer, for a write a hash of the record.
enum Op : uint8_t { OpOpenRead = 1, OpCreate, OpRead, OpWrite, OpClose };

// 32-bit FNV-1a. It is kept in journals, so another hash would make entries recorded earlier
// diverge on replay.
uint32_t Hash(const uint8_t* p, std::size_t n) {
  uint32_t h = 2166136261u;
  for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
  return h;
}
uint32_t Hash(std::string_view s) { return Hash(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }

// Low byte first, the order Reader::Get expects: Put(v, 0x0102, 2) appends 02, then 01.
void Put(std::vector<uint8_t>& v, uint32_t x, int bytes) {
  for (int i = 0; i < bytes; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

// Works on the journal's own cursor, so whatever Get takes is consumed for later calls too. Get
// checks nothing; ask Has first, which measures against the replay's end, not the size of entries.
struct Reader {
  FileJournal& j;
  bool Has(std::size_t n) const { return j.cursor + n <= j.end; }
  uint32_t Get(int bytes) {
    uint32_t x = 0;
    for (int i = 0; i < bytes; ++i) x |= static_cast<uint32_t>(j.entries[j.cursor++]) << (8 * i);
    return x;
  }
};

// Writes 7 bytes: 1 for the kind, 2 for the result, 4 for the id. TakeHead and EntrySize depend on
// that size.
void Head(std::vector<uint8_t>& v, Op op, uint16_t result, const RecordFile& f) {
  v.push_back(op);
  Put(v, result, 2);
  Put(v, static_cast<uint32_t>(f.id), 4);
}

// Keeps the first reason only, as later mismatches usually follow from it.
void Diverge(FileJournal& j, const char* what) {
  if (!j.diverged) j.why = what;
  j.diverged = true;
}

// The next entry's head, when it is of the kind asked for; otherwise the
// replay has diverged and the call fails as an unreadable disk would.
bool TakeHead(FileJournal& j, Op op, uint16_t& result, RecordFile& f) {
  Reader r{j};
  // Has(7) must come before the look at the kind, which would otherwise index past the end. On a
  // mismatch the cursor stays where it is.
  if (j.diverged || !r.Has(7) || j.entries[j.cursor] != op) {
    Diverge(j, "a record-file call that the run did not make");
    result = 100;
    return false;
  }
  r.Get(1);
  result = static_cast<uint16_t>(r.Get(2));
  // The disk is not asked during a replay, so the file gets its id from the journal.
  f.id = static_cast<int32_t>(r.Get(4));
  return true;
}

uint32_t TakeWord(FileJournal& j) {
  Reader r{j};
  if (!r.Has(4)) {
    Diverge(j, "the journal ends inside an entry");
    return 0;
  }
  return r.Get(4);
}

FileJournal* Recording() {
  FileJournal* j = M().journal;
  return j && j->mode == JournalMode::Record ? j : nullptr;
}
FileJournal* Replaying() {
  FileJournal* j = M().journal;
  return j && j->mode == JournalMode::Replay ? j : nullptr;
}

uint16_t ReplayOpen(FileJournal& j, Op op, RecordFile& f, std::string_view name) {
  uint16_t result = 0;
  if (!TakeHead(j, op, result, f)) return result;
  // A wrong name still returns the recorded result; it is the next call that fails, through the
  // diverged flag.
  if (TakeWord(j) != Hash(name)) Diverge(j, "a file opened under another name");
  return result;
}

}  // namespace

void BeginReplay(FileJournal& j, std::size_t end) {
  j.mode = JournalMode::Replay;
  j.cursor = 0;
  j.end = end < j.entries.size() ? end : j.entries.size();
  j.diverged = false;
  j.why.clear();
}

// New entries are appended at the end of entries, not at the cursor, so what lies beyond the
// replayed part must be cut before the next call is recorded.
void BeginRecording(FileJournal& j) { j.mode = JournalMode::Record; }

void BeginReplayAt(FileJournal& j, std::size_t cursor) {
  j.mode = JournalMode::Replay;
  j.end = j.entries.size();
  j.cursor = cursor < j.end ? cursor : j.end;
  j.diverged = false;
  j.why.clear();
}

namespace {

// An opening call: answered from the journal, or made on the disk and noted.
uint16_t Open(Op op, RecordFile& f, std::string_view name,
              uint16_t (*onDisk)(RecordFile&, std::string_view)) {
  if (FileJournal* j = Replaying()) return ReplayOpen(*j, op, f, name);
  if (FileJournal* j = Recording(); j && op == OpCreate && j->beforeCreate) j->beforeCreate();
  uint16_t e = onDisk(f, name);
  // Noted after the disk call, because the entry holds its result and the id it left in f. Failed
  // calls are noted as well, and a failed creation still counts in creates.
  if (FileJournal* j = Recording()) {
    Head(j->entries, op, e, f);
    Put(j->entries, Hash(name), 4);
    if (op == OpCreate) ++j->creates;
  }
  return e;
}

}  // namespace

uint16_t OpenRead(RecordFile& f, std::string_view name) { return Open(OpOpenRead, f, name, &disk::OpenRead); }
uint16_t Create(RecordFile& f, std::string_view name) { return Open(OpCreate, f, name, &disk::Create); }

uint16_t ReadRecord(RecordFile& f, uint8_t* buf, uint16_t* count, uint16_t* bytes) {
  if (FileJournal* j = Replaying()) {
    uint16_t result = 0;
    *count = 0;
    if (bytes) *bytes = 0;
    if (!TakeHead(*j, OpRead, result, f)) return result;
    Reader r{*j};
    // The head is already consumed; what remains is two 2-byte counts and the record.
    if (!r.Has(4 + RecordSize)) {
      Diverge(*j, "the journal ends inside an entry");
      return 100;
    }
    *count = static_cast<uint16_t>(r.Get(2));
    auto got = static_cast<uint16_t>(r.Get(2));
    if (bytes) *bytes = got;
    std::memcpy(buf, &j->entries[j->cursor], RecordSize);
    j->cursor += RecordSize;
    return result;
  }
  // A local count, so that the journal gets the byte count even when the caller passes null for
  // bytes.
  uint16_t got = 0;
  uint16_t e = disk::ReadRecord(f, buf, count, &got);
  if (bytes) *bytes = got;
  if (FileJournal* j = Recording()) {
    Head(j->entries, OpRead, e, f);
    Put(j->entries, *count, 2);
    Put(j->entries, got, 2);
    // The whole buffer is stored even after a short or failed read, which keeps every read entry
    // at one size. buf must therefore always hold RecordSize bytes.
    j->entries.insert(j->entries.end(), buf, buf + RecordSize);
  }
  return e;
}

uint16_t WriteRecord(RecordFile& f, const uint8_t* buf) {
  if (FileJournal* j = Replaying()) {
    uint16_t result = 0;
    if (!TakeHead(*j, OpWrite, result, f)) return result;
    // Nothing is written in a replay; the hash only shows whether the program produced the same
    // record.
    if (TakeWord(*j) != Hash(buf, RecordSize)) Diverge(*j, "a record written with other bytes");
    return result;
  }
  uint16_t e = disk::WriteRecord(f, buf);
  if (FileJournal* j = Recording()) {
    Head(j->entries, OpWrite, e, f);
    Put(j->entries, Hash(buf, RecordSize), 4);
  }
  return e;
}

uint16_t Close(RecordFile& f) {
  if (FileJournal* j = Replaying()) {
    uint16_t result = 0;
    // The return value can be ignored: on a mismatch TakeHead has already put the failure code in
    // result.
    TakeHead(*j, OpClose, result, f);
    return result;
  }
  uint16_t e = disk::Close(f);
  if (FileJournal* j = Recording()) Head(j->entries, OpClose, e, f);
  return e;
}

namespace {

// The size of the entry at i, 0 when there is none of a known kind.
std::size_t EntrySize(const std::vector<uint8_t>& e, std::size_t i) {
  // Only the head is checked to be present. A read entry gives 7 + 4 + 128 = 139 even if the bytes
  // end sooner, so callers compare the size with their own limit where that matters.
  if (i + 7 > e.size()) return 0;
  switch (static_cast<Op>(e[i])) {
    case OpCreate:
    case OpOpenRead:
    case OpWrite: return 11;
    case OpRead: return 11 + RecordSize;
    case OpClose: return 7;
    default: return 0;
  }
}

uint16_t EntryResult(const std::vector<uint8_t>& e, std::size_t i) {
  return static_cast<uint16_t>(e[i + 1] | (e[i + 2] << 8));
}

}  // namespace

uint32_t CreatesBetween(const FileJournal& j, std::size_t from, std::size_t to) {
  uint32_t n = 0;
  to = to < j.entries.size() ? to : j.entries.size();
  // from must be the start of an entry. The scan stops at an unknown kind, since without a size
  // the next entry cannot be found.
  for (std::size_t i = from, size = 0; i < to && (size = EntrySize(j.entries, i)) != 0; i += size)
    if (j.entries[i] == OpCreate) ++n;
  return n;
}

bool SavedBetween(const FileJournal& j, std::size_t from, std::size_t to) {
  bool created = false;
  to = to < j.entries.size() ? to : j.entries.size();
  for (std::size_t i = from, size = 0; i < to && (size = EntrySize(j.entries, i)) != 0; i += size) {
    const auto op = static_cast<Op>(j.entries[i]);
    if (op == OpCreate) created = true;
    // Failed reads and failed opens for reading do not count against a save.
    if ((op == OpCreate || op == OpWrite || op == OpClose) && EntryResult(j.entries, i) != 0) return false;
  }
  return created;
}

bool WholeEntries(const std::vector<uint8_t>& entries, std::size_t from, std::size_t to) {
  if (to > entries.size() || from > to) return false;
  std::size_t i = from;
  while (i < to) {
    const std::size_t size = EntrySize(entries, i);
    // A creation and a close take 11 + 7 = 18 bytes: to = 18 passes, to = 17 fails here. An empty
    // range passes.
    if (size == 0 || i + size > to) return false;
    i += size;
  }
  return true;
}

uint64_t ScreenSignature(const Machine& m) {
  // Four lanes of 64-bit words, each mixed by a multiplication and a
  // rotation, so that the lanes run side by side: about a microsecond for the
  // 38 KB of a large screen.
  auto mix = [](uint64_t h, const uint8_t* p, std::size_t n) {
    constexpr uint64_t K = 0x9E3779B97F4A7C15ull;
    // Different starting values keep equal words in different lanes from giving equal lanes.
    uint64_t lane[4] = {h, h ^ 0x243F6A8885A308D3ull, h ^ 0x13198A2E03707344ull, h ^ 0xA4093822299F31D0ull};
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32)
      for (int k = 0; k < 4; ++k) {
        uint64_t w;
        // Copied rather than cast, as p + i need not be aligned for a 64-bit read. Words are in
        // the host's byte order, so signatures compare only between hosts of the same order.
        std::memcpy(&w, p + i + 8 * k, 8);
        uint64_t x = (lane[k] ^ w) * K;
        lane[k] = (x << 31) | (x >> 33);
      }
    uint64_t out = lane[0] ^ (lane[1] * 3) ^ (lane[2] * 5) ^ (lane[3] * 7) ^ n;
    // The screen areas are usually multiples of 32 bytes; the 24-byte state block goes wholly
    // through this loop.
    for (; i < n; ++i) out = (out ^ p[i]) * 0x100000001B3ull;
    return (out ^ (out >> 32)) * K;
  };
  uint64_t h = 0x84222325CBF29CE4ull;
  const uint8_t* mem = m.memory.data();
  // Before Reset there is no memory to read, and the bare starting value is returned.
  if (m.memory.size() < MemorySize) return h;
  // The frame buffer: strips of 16 pixels, 704 or 512 bytes each.
  uint32_t frame = static_cast<uint32_t>(FrameSegmentOf(m)) << 4;
  // 45 strips of 16 pixels make the width of 720, 35 make 560.
  uint32_t frameBytes = m.config.largeScreen ? 45u * 704u : 35u * 512u;
  h = mix(h, mem + frame, frameBytes);
  // The text memory, as GetTextLines lays it out.
  uint32_t text = m.config.vpcQueue ? static_cast<uint32_t>(VpcTextSegment) << 4
                                    : static_cast<uint32_t>(m.config.textSegment) << 4;
  // 80 x 25 cells of 2 bytes are 4000; the default stride gives 25 x 256 = 6400.
  uint32_t textBytes = m.config.vpcQueue ? 4000u : 25u * m.config.textLineStride;
  // The segment and stride come from the configuration, so text reaching past the memory is left
  // out.
  if (text + textBytes <= MemorySize) h = mix(h, mem + text, textBytes);
  uint8_t state[8 + 16] = {static_cast<uint8_t>(m.textShown),  m.graphicsBlock[0], m.graphicsBlock[1],
                           m.graphicsBlock[2],                   m.cursorCol,        m.cursorRow,
                           static_cast<uint8_t>(m.cursorShape), static_cast<uint8_t>(m.cursorShape >> 8)};
  std::memcpy(state + 8, m.colourTable.data(), 16);
  return mix(h, state, sizeof state);
}

}  // namespace machine
