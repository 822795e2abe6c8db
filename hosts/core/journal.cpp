#include "hosts/core/journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#ifdef __EMSCRIPTEN__
#include <boost/crc.hpp>  // the web build has no zlib
#else
#include <zlib.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace hosts {
namespace fs = std::filesystem;

const char* const ReplayVersion = "tegn replay 1";

namespace {

constexpr uint8_t Format = 1;
constexpr char Magic[] = "tegn journal";
constexpr uint32_t MaxRecord = 1u << 24;
constexpr std::size_t WriteAtOnce = 1u << 16;  // pending bytes written without waiting for the syncer
constexpr auto SyncEvery = std::chrono::milliseconds(200);

enum Kind : uint8_t {
  KindHeader = 'H',
  KindStart = 'A',
  KindStep = 'S',
  KindDone = 'W',
  KindPosition = 'P',
  KindEnd = 'E',
};

void Put(std::vector<uint8_t>& v, uint64_t x, int bytes) {
  for (int i = 0; i < bytes; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

struct Cursor {
  const uint8_t* p;
  std::size_t n;
  std::size_t at = 0;
  bool bad = false;
  uint64_t Get(int bytes) {
    if (at + static_cast<std::size_t>(bytes) > n) {
      bad = true;
      return 0;
    }
    uint64_t x = 0;
    for (int i = 0; i < bytes; ++i) x |= static_cast<uint64_t>(p[at++]) << (8 * i);
    return x;
  }
  std::size_t Left() const { return n - at; }
};

// The CRC-32 of zlib and PNG.
uint32_t Crc(uint8_t kind, const uint8_t* p, std::size_t n) {
#ifdef __EMSCRIPTEN__
  boost::crc_32_type c;
  c.process_byte(kind);
  c.process_bytes(p, n);
  return static_cast<uint32_t>(c.checksum());
#else
  uLong c = crc32(0L, Z_NULL, 0);
  c = crc32(c, &kind, 1);
  if (n) c = crc32(c, p, static_cast<uInt>(n));
  return static_cast<uint32_t>(c);
#endif
}

// Makes what was written durable. (Emscripten's fdatasync does nothing; its
// fsync syncs the file's mount.)
int SyncFile(int fd) {
#ifdef __EMSCRIPTEN__
  return ::fsync(fd);
#else
  return ::fdatasync(fd);
#endif
}

// Writes what is pending (the lock held); the first failure is kept.
void WriteOut(JournalWriter& w) {
  std::size_t done = 0;
  while (!w.failed && done < w.pending.size()) {
    ssize_t n = ::write(w.fd, w.pending.data() + done, w.pending.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      w.failed = true;
      w.error = std::string("cannot write the journal ") + w.path.string() + ": " + std::strerror(errno);
      break;
    }
    done += static_cast<std::size_t>(n);
    w.unsynced = true;
  }
  w.pending.clear();
}

void Append(JournalWriter& w, uint8_t kind, const std::vector<uint8_t>& payload, bool now) {
  std::lock_guard<std::mutex> l(w.lock);
  if (w.failed || w.fd < 0) return;
  Put(w.pending, payload.size() + 1, 4);
  w.pending.push_back(kind);
  w.pending.insert(w.pending.end(), payload.begin(), payload.end());
  Put(w.pending, Crc(kind, payload.data(), payload.size()), 4);
  if (now || !w.background || w.pending.size() >= WriteAtOnce) WriteOut(w);
  // The syncer is woken only when it waits for work, not while it rests.
  if (w.idle) {
    w.idle = false;
    w.wake.notify_one();
  }
}

void Syncer(JournalWriter& w) {
  std::unique_lock<std::mutex> l(w.lock);
  while (!w.stop) {
    w.idle = true;
    w.wake.wait(l, [&w] { return w.stop || !w.pending.empty() || w.unsynced; });
    w.idle = false;
    if (w.stop) break;
    WriteOut(w);
    const bool sync = w.unsynced;
    w.unsynced = false;
    const int fd = w.fd;
    l.unlock();
    if (sync) SyncFile(fd);
    l.lock();
    // Keys that come meanwhile wait for the next sync: one a burst.
    w.wake.wait_for(l, SyncEvery, [&w] { return w.stop; });
  }
}

void Hook(JournalWriter& w, Timeline& t) {
  w.events.started = [&w](const Timeline& tl) {
    // With what the files gave the program before it first waited.
    std::vector<uint8_t> p;
    Put(p, tl.startHash, 4);
    p.insert(p.end(), tl.journal.entries.begin(), tl.journal.entries.end());
    Append(w, KindStart, p, false);
  };
  w.events.given = [&w](const Timeline& tl, std::size_t step) {
    std::vector<uint8_t>& p = w.scratch;
    p.clear();
    Put(p, step, 4);
    const std::size_t end = StepStart(tl, step + 1);
    for (std::size_t i = StepStart(tl, step); i < end; ++i) {
      p.push_back(tl.keys[i].ch);
      p.push_back(tl.keys[i].scan);
      p.push_back(tl.keys[i].flags);
    }
    Append(w, KindStep, p, false);
  };
  w.events.done = [&w](const Timeline& tl, std::size_t step) {
    const bool edit = !tl.edits.empty() && tl.edits.back() == step;
    const std::size_t before = JournalBefore(tl, step);
    // A step that was no edit and made no file call needs no record: the
    // next record tells that the program waited after it.
    if (!edit && before == tl.journal.entries.size()) return;
    std::vector<uint8_t>& p = w.scratch;
    p.clear();
    Put(p, step, 4);
    Put(p, before, 4);
    p.push_back(edit ? 1 : 0);
    Put(p, edit ? tl.editHashes.back() : 0, 4);
    p.insert(p.end(), tl.journal.entries.begin() + static_cast<std::ptrdiff_t>(before), tl.journal.entries.end());
    Append(w, KindDone, p, false);
  };
  w.events.moved = [&w](const Timeline& tl) {
    std::vector<uint8_t> p;
    Put(p, tl.position, 4);
    Append(w, KindPosition, p, true);
  };
  t.events = &w.events;
  // A save changes the disk: the keys that led to it are written first, so
  // that a resumed run never has a file saved by keys its journal lacks.
  t.journal.beforeCreate = [&w] {
    std::lock_guard<std::mutex> l(w.lock);
    if (!w.failed && w.fd >= 0) WriteOut(w);
  };
}

bool Open(JournalWriter& w, const fs::path& path, int flags, std::string& why) {
  w.path = path;
  w.fd = ::open(path.c_str(), flags | O_WRONLY | O_CLOEXEC, 0644);
  if (w.fd < 0) {
    why = "cannot write the journal " + path.string() + ": " + std::strerror(errno);
    return false;
  }
  // Held while the run writes it: another run neither resumes nor removes it.
  ::flock(w.fd, LOCK_EX | LOCK_NB);
  if (w.background) w.syncer = std::thread(Syncer, std::ref(w));
  return true;
}

// The journal's name: the time it was made, to the nanosecond, and the
// process; the names sort as the runs started.
std::string Stamp() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  std::tm tm{};
  ::gmtime_r(&now.tv_sec, &tm);
  char b[48];
  std::size_t n = std::strftime(b, sizeof b, "%Y%m%d-%H%M%S", &tm);
  std::snprintf(b + n, sizeof b - n, ".%09ld", static_cast<long>(now.tv_nsec));
  return b;
}

}  // namespace

fs::path JournalFolder(const fs::path& dir) { return dir / ".tegn-journal"; }

JournalHeader HeaderFor(const machine::Config& config) {
  JournalHeader h;
  h.program = ReplayVersion;
  h.largeScreen = config.largeScreen;
  h.vpc = config.vpcQueue;
  h.heap = config.heapSize;
  h.started = static_cast<int64_t>(std::time(nullptr));
  return h;
}

bool StartJournal(JournalWriter& w, const fs::path& dir, const JournalHeader& h, Timeline& t, std::string& why) {
  std::error_code ec;
  const fs::path folder = JournalFolder(dir);
  fs::create_directories(folder, ec);
  if (ec) {
    why = "cannot make the journal folder " + folder.string() + ": " + ec.message();
    return false;
  }
  const fs::path path = folder / (Stamp() + "-" + (w.tag.empty() ? std::to_string(::getpid()) : w.tag) + ".journal");
  if (!Open(w, path, O_CREAT | O_EXCL, why)) return false;
  std::vector<uint8_t> p;
  p.reserve(sizeof Magic + 2 + h.program.size() + 14);
  for (char c : Magic) p.push_back(static_cast<uint8_t>(c));
  p.push_back(Format);
  p.push_back(static_cast<uint8_t>(h.program.size()));
  p.insert(p.end(), h.program.begin(), h.program.end());
  p.push_back(h.largeScreen ? 1 : 0);
  p.push_back(h.vpc ? 1 : 0);
  Put(p, h.heap, 4);
  Put(p, static_cast<uint64_t>(h.started), 8);
  Append(w, KindHeader, p, true);
  Hook(w, t);
  return true;
}

bool ContinueJournal(JournalWriter& w, const fs::path& path, uint64_t valid, Timeline& t, std::string& why) {
  if (!Open(w, path, 0, why)) return false;
  if (::ftruncate(w.fd, static_cast<off_t>(valid)) != 0 || ::lseek(w.fd, 0, SEEK_END) < 0) {
    why = "cannot write the journal " + path.string() + ": " + std::strerror(errno);
    AbandonJournal(w);
    return false;
  }
  Hook(w, t);
  return true;
}

namespace {

void StopSyncer(JournalWriter& w) {
  {
    std::lock_guard<std::mutex> l(w.lock);
    w.stop = true;
    w.wake.notify_all();
  }
  if (w.syncer.joinable()) w.syncer.join();
}

}  // namespace

JournalWriter::~JournalWriter() { AbandonJournal(*this); }

void AbandonJournal(JournalWriter& w) {
  if (w.fd < 0) return;
  StopSyncer(w);
  w.pending.clear();
  ::close(w.fd);
  w.fd = -1;
}

std::string EndJournal(JournalWriter& w, Timeline& t, bool ended, int status) {
  if (w.fd < 0) return "";
  t.events = nullptr;
  t.journal.beforeCreate = nullptr;
  const bool saved = EverythingSaved(t);
  if (!w.path.empty() && t.on) {
    std::vector<uint8_t> p;
    p.push_back(ended ? 1 : 0);
    Put(p, static_cast<uint32_t>(status), 4);
    p.push_back(saved ? 1 : 0);
    Append(w, KindEnd, p, true);
  }
  StopSyncer(w);
  WriteOut(w);
  if (!w.failed && SyncFile(w.fd) != 0 && errno != EINVAL) {
    w.failed = true;
    w.error = "cannot write the journal " + w.path.string() + ": " + std::strerror(errno);
  }
  ::close(w.fd);
  w.fd = -1;
  std::error_code ec;
  // A run that leaves nothing unsaved keeps no journal.
  if (saved && t.on && !w.failed) fs::remove(w.path, ec);
  if (w.prunes) PruneJournals(w.path.parent_path().parent_path(), KeptJournals);
  fs::remove(w.path.parent_path(), ec);  // the folder too, when no journal is left in it
  return w.error;
}

namespace {

// The program waited after the last step given, which made no edit and no
// file call (its record says so by being the next one).
void Waited(Timeline& t) {
  if (Steps(t) > t.completed) CompleteStep(t, Steps(t) - 1, t.journal.entries.size(), false, 0);
}

// The journal file's bytes; false, with why, when it cannot be read.
bool JournalBytes(const fs::path& path, std::vector<uint8_t>& bytes, std::string& why) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    why = "cannot read the journal " + path.string() + ": " + std::strerror(errno);
    return false;
  }
  uint8_t buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = "cannot read the journal " + path.string() + ": " + std::strerror(errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), buf, buf + n);
  }
  ::close(fd);
  return true;
}

// The first record: the program and the machine the run was started with.
// False, with why, when the file is no journal of this format.
bool ReadHeader(uint8_t kind, Cursor& c, JournalRead& r, const std::string& shown, std::string& why) {
  if (kind != KindHeader || c.n < sizeof Magic + 2 || std::memcmp(c.p, Magic, sizeof Magic) != 0) {
    why = "the file " + shown + " is not a tegn journal";
    return false;
  }
  c.at = sizeof Magic;
  if (c.Get(1) != Format) {
    why = "the journal " + shown + " is of another format";
    return false;
  }
  const auto len = static_cast<std::size_t>(c.Get(1));
  if (c.Left() < len + 14) {
    why = "the journal " + shown + " is damaged";
    return false;
  }
  r.header.program.assign(reinterpret_cast<const char*>(c.p + c.at), len);
  c.at += len;
  r.header.largeScreen = c.Get(1) != 0;
  r.header.vpc = c.Get(1) != 0;
  r.header.heap = static_cast<uint32_t>(c.Get(4));
  r.header.started = static_cast<int64_t>(c.Get(8));
  return true;
}

// The records after the header, each applied to the timeline being rebuilt;
// each is false when its record does not follow the run read so far.

// The program's first wait for a key, with the file calls before it.
bool ReadStart(Timeline& t, Cursor& c) {
  t.startHash = static_cast<uint32_t>(c.Get(4));
  if (c.bad || t.waited || Steps(t) != 0) return false;
  t.waited = true;
  t.journal.entries.assign(c.p + c.at, c.p + c.n);
  if (!machine::WholeEntries(t.journal.entries, 0, t.journal.entries.size())) return false;
  if (!t.journal.entries.empty()) t.journalMoves.assign(1, {0u, static_cast<uint32_t>(t.journal.entries.size())});
  return true;
}

// The keys of one step, given at a wait.
bool ReadStep(Timeline& t, Cursor& c) {
  Waited(t);
  const std::size_t step = c.Get(4);
  std::vector<RecordedKey> keys;
  while (c.Left() >= 3) {
    RecordedKey k;
    k.ch = static_cast<uint8_t>(c.Get(1));
    k.scan = static_cast<uint8_t>(c.Get(1));
    k.flags = static_cast<uint8_t>(c.Get(1)) & (KeyCtrlBreak | KeySameStep);
    keys.push_back(k);
  }
  if (c.bad || c.Left() != 0 || keys.empty() || step > Steps(t) || step > t.completed) return false;
  AppendStep(t, step, keys.data(), keys.size());
  return true;
}

// A step taken: whether it edited, the file calls it made, the state after it.
bool ReadDone(Timeline& t, Cursor& c) {
  const std::size_t step = c.Get(4);
  const std::size_t before = c.Get(4);
  const bool edit = c.Get(1) != 0;
  const auto hash = static_cast<uint32_t>(c.Get(4));
  if (c.bad || step + 1 != Steps(t) || step != t.completed || before > t.journal.entries.size() ||
      before != JournalBefore(t, step))
    return false;
  t.journal.entries.resize(before);
  t.journal.entries.insert(t.journal.entries.end(), c.p + c.at, c.p + c.n);
  if (!machine::WholeEntries(t.journal.entries, before, t.journal.entries.size())) return false;
  CompleteStep(t, step, before, edit, hash);
  return true;
}

// Where undo and redo left the run.
bool ReadPosition(Timeline& t, Cursor& c) {
  Waited(t);
  const std::size_t p = c.Get(4);
  if (c.bad || p > t.completed) return false;
  t.position = p;
  return true;
}

// How the run ended.
bool ReadEnd(JournalRead& r, Cursor& c) {
  r.ended = c.Get(1) != 0;
  c.Get(4);
  r.saved = c.Get(1) != 0;
  r.endRecorded = !c.bad;
  // The host ended the run while the program waited.
  if (!r.ended) Waited(r.timeline);
  return true;
}

bool ReadRecord(uint8_t kind, Cursor& c, JournalRead& r) {
  r.endRecorded = false;
  r.ended = false;
  switch (kind) {
    case KindStart: return ReadStart(r.timeline, c);
    case KindStep: return ReadStep(r.timeline, c);
    case KindDone: return ReadDone(r.timeline, c);
    case KindPosition: return ReadPosition(r.timeline, c);
    case KindEnd: return ReadEnd(r, c);
    default: return false;
  }
}

// After the last whole record. A step given but not done: the run was cut
// off while the program took it, and its keys are given again, live, when
// the run is resumed; or the program ended with it (Afslut, Ctrl-Break, an
// error), and the resumed run goes on from just before it.
void EndOfRecords(JournalRead& r) {
  Timeline& t = r.timeline;
  if (Steps(t) > t.completed) {
    const std::size_t last = Steps(t) - 1;
    if (!r.ended)
      for (std::size_t i = StepStart(t, last); i < t.keys.size(); ++i) r.lastKeys.push_back(t.keys[i]);
    CutSteps(t, last);
  }
  t.position = std::min(t.position, Steps(t));
}

}  // namespace

bool ReadJournal(const fs::path& path, JournalRead& r, std::string& why) {
  const std::string shown = path.string();
  std::vector<uint8_t> bytes;
  if (!JournalBytes(path, bytes, why)) return false;
  std::size_t at = 0;
  bool first = true;
  while (at < bytes.size()) {
    Cursor head{bytes.data() + at, bytes.size() - at};
    const auto size = static_cast<uint32_t>(head.Get(4));
    if (head.bad || size == 0 || size > MaxRecord || head.Left() < size + 4u) {
      r.torn = true;
      break;
    }
    const uint8_t kind = bytes[at + 4];
    const uint8_t* payload = bytes.data() + at + 5;
    const std::size_t n = size - 1;
    Cursor crc{payload + n, 4};
    if (static_cast<uint32_t>(crc.Get(4)) != Crc(kind, payload, n)) {
      r.torn = true;
      break;
    }
    Cursor c{payload, n};
    if (first) {
      if (!ReadHeader(kind, c, r, shown, why)) return false;
      first = false;
    } else if (!ReadRecord(kind, c, r)) {
      why = "the journal " + shown + " is damaged (a record that does not follow the run)";
      return false;
    }
    at += 5 + n + 4;
  }
  if (first) {
    why = "the file " + shown + " is not a tegn journal";
    return false;
  }
  r.valid = at;
  EndOfRecords(r);
  return true;
}

std::string ReplayRefusal(const JournalRead& r, const fs::path& path, const JournalHeader& here,
                          const std::string& advice) {
  if (r.header.program != here.program)
    return "the journal " + path.string() + " was written by another version of tegn (" + r.header.program + ")";
  std::string options;
  if (r.header.largeScreen != here.largeScreen) options += r.header.largeScreen ? " --screen large" : " --screen small";
  if (r.header.vpc != here.vpc) options += r.header.vpc ? " --vpc" : " without --vpc";
  if (r.header.heap != here.heap) options += " --heap " + std::to_string(r.header.heap);
  if (!options.empty())
    return "the journal " + path.string() + " was made on another machine (" + options.substr(1) + ")" + advice;
  return "";
}

std::string DescribeRun(const JournalRead& r) {
  const auto started = static_cast<std::time_t>(r.header.started);
  std::tm tm{};
  ::localtime_r(&started, &tm);
  char when[32];
  std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &tm);
  return std::string(when) + "  " + std::to_string(r.timeline.keys.size() + r.lastKeys.size()) + " keys, " +
         std::to_string(r.timeline.edits.size()) + " edits, " +
         (r.endRecorded ? (r.ended ? "ended by the program" : "ended by the host") : "cut off") +
         (r.torn ? " (torn tail dropped)" : "");
}

std::vector<JournalEntry> ListJournals(const fs::path& dir) {
  std::vector<JournalEntry> out;
  std::error_code ec;
  for (fs::directory_iterator it(JournalFolder(dir), ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path p = it->path();
    if (p.extension() != ".journal" || !it->is_regular_file(ec)) continue;
    JournalEntry e;
    e.path = p;
    int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      e.live = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
      ::close(fd);
    }
    out.push_back(e);
  }
  // The names begin with the time the run started.
  std::sort(out.begin(), out.end(), [](const JournalEntry& a, const JournalEntry& b) { return a.path > b.path; });
  return out;
}

void PruneJournals(const fs::path& dir, std::size_t keep) {
  std::size_t kept = 0;
  for (const JournalEntry& e : ListJournals(dir)) {
    if (e.live) continue;
    if (kept++ < keep) continue;
    std::error_code ec;
    fs::remove(e.path, ec);
  }
}

}  // namespace hosts
