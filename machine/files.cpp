#include "machine/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "machine/codepage.h"
#include "machine/diskfiles.h"
#include "machine/hostfile.h"
#include "machine/machine.h"

namespace machine {

struct OpenFile {
  int fd = -1;
  bool writing = false;
  bool failed = false;  // a record write failed: the file must not replace the old one
  bool direct = false;  // a device or a pipe: written straight through, nothing replaced
  std::filesystem::path target;  // the file as the program named it
  hostfile::Replacement replacement;  // what a writer writes until it is closed
  std::vector<uint8_t> pending;  // the records written, put on the disk at the close
  bool hadOld = false;           // the target existed: its owner and mode are kept
  struct stat old {};
  // A file of the folder in memory: its name there, and for reading its
  // bytes and the place of the next record; for a file on the disk, the
  // chunk read ahead and the place in it.
  bool inMemory = false;
  bool hosted = false;  // written for the host's folder (HostFolder)
  std::string memoryName;
  std::string data;
  std::size_t at = 0;
};

namespace {

namespace fs = std::filesystem;

constexpr uint16_t FileNotFound = 2;
constexpr uint16_t PathNotFound = 3;
constexpr uint16_t AccessDenied = 5;
constexpr uint16_t TooManyFiles = 4;
constexpr uint16_t DiskRead = 100;
constexpr uint16_t DiskWrite = 101;
constexpr uint16_t NotOpen = 103;
constexpr std::size_t ReadAhead = 32768;

// Folds the letters of code page 865 to upper case, as the file system
// compares names: a..z and the Danish letters.
char Fold(char c) {
  auto b = static_cast<uint8_t>(c);
  if (b >= 'a' && b <= 'z') return static_cast<char>(b - 32);
  switch (b) {
    case 0x91: return static_cast<char>(0x92);  // æ Æ
    case 0x9B: return static_cast<char>(0x9D);  // ø Ø
    case 0x86: return static_cast<char>(0x8F);  // å Å
    case 0x84: return static_cast<char>(0x8E);  // ä Ä
    case 0x94: return static_cast<char>(0x99);  // ö Ö
    case 0x81: return static_cast<char>(0x9A);  // ü Ü
    case 0x82: return static_cast<char>(0x90);  // é É
    case 0x87: return static_cast<char>(0x80);  // ç Ç
    case 0xA4: return static_cast<char>(0xA5);  // ñ Ñ
    default: return c;
  }
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

// The host path of a program file name, or an error. A name is one file of
// the program's directory: a path separator, a drive, or a name the host
// cannot hold is refused rather than followed elsewhere.
struct Resolved {
  fs::path path;
  uint16_t error = 0;
};

Resolved Resolve(std::string_view name, bool forWriting) {
  Machine& m = M();
  if (name.empty() || name.size() > 255) return {{}, FileNotFound};
  for (char c : name) {
    auto b = static_cast<uint8_t>(c);
    if (b < 32 || c == '/' || c == '\\' || c == ':') return {{}, PathNotFound};
  }
  if (name == "." || name == "..") return {{}, PathNotFound};
  auto utf8 = Cp865ToUtf8(name, false);
  fs::path dir = m.config.dir;
  fs::path exact = dir / utf8;
  std::error_code ec;
  // The folder is reached a name at a time (hostfile), so that it may be
  // of any depth.
  struct stat st {};
  if (hostfile::Stat(exact.native(), st) == 0) return {exact, 0};
  // No file of the exact name: one that differs only in letter case serves.
  std::vector<std::string> names;
  if (!hostfile::Names(dir.native(), names)) return {{}, PathNotFound};
  for (const std::string& fname : names) {
    auto cp = Utf8ToCp865(fname);
    if (cp && SameName(*cp, name)) return {dir / fname, 0};
  }
  if (!forWriting) {
    for (const std::string& shared : m.config.sharedNames)
      if (!m.config.sharedDir.empty() && SameName(shared, name) && fs::exists(m.config.sharedDir / shared, ec))
        return {m.config.sharedDir / shared, 0};
    return {{}, FileNotFound};
  }
  return {exact, 0};
}

// The name of a file of the folder in memory, by the same rules.
struct MemoryResolved {
  std::string name;
  uint16_t error = 0;
};

MemoryResolved ResolveInMemory(const MemoryFolder& folder, std::string_view name, bool forWriting) {
  if (name.empty() || name.size() > 255) return {{}, FileNotFound};
  for (char c : name) {
    auto b = static_cast<uint8_t>(c);
    if (b < 32 || c == '/' || c == '\\' || c == ':') return {{}, PathNotFound};
  }
  if (name == "." || name == "..") return {{}, PathNotFound};
  if (folder.files.count(std::string(name))) return {std::string(name), 0};
  for (const auto& [stored, bytes] : folder.files)
    if (SameName(stored, name)) return {stored, 0};
  if (!forWriting) return {{}, FileNotFound};
  return {std::string(name), 0};
}

OpenFile* Get(const RecordFile& f) {
  Machine& m = M();
  if (f.id < 0 || static_cast<std::size_t>(f.id) >= m.files.size()) return nullptr;
  return m.files[static_cast<std::size_t>(f.id)];
}

int32_t Install(OpenFile* of) {
  Machine& m = M();
  for (std::size_t i = 0; i < m.files.size(); ++i)
    if (m.files[i] == nullptr) {
      m.files[i] = of;
      return static_cast<int32_t>(i);
    }
  m.files.push_back(of);
  return static_cast<int32_t>(m.files.size() - 1);
}

void Remove(RecordFile& f) {
  Machine& m = M();
  delete m.files[static_cast<std::size_t>(f.id)];
  m.files[static_cast<std::size_t>(f.id)] = nullptr;
  f.id = -1;
}

uint16_t ErrnoToError(int e, uint16_t otherwise) {
  switch (e) {
    case ENOENT: return FileNotFound;
    case ENOTDIR: return PathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return AccessDenied;
    case EMFILE:
    case ENFILE: return TooManyFiles;
    default: return otherwise;
  }
}

}  // namespace

bool SameFileName(std::string_view a, std::string_view b) { return SameName(a, b); }

// The record files on the host's disk; files.h's functions reach them through
// the run's journal (record.cpp).
namespace disk {

uint16_t OpenRead(RecordFile& f, std::string_view name) {
  if (Get(f)) disk::Close(f);
  if (HostFolder* host = M().config.hostFolder; host && host->read) {
    if (std::optional<std::string> bytes = host->read(name)) {
      auto* of = new OpenFile{};
      of->inMemory = true;
      of->memoryName = std::string(name);
      of->data = std::move(*bytes);
      f.id = Install(of);
      return 0;
    }
  }
  if (MemoryFolder* folder = M().config.memoryFolder) {
    auto r = ResolveInMemory(*folder, name, false);
    if (r.error) return r.error;
    auto* of = new OpenFile{};
    of->inMemory = true;
    of->memoryName = r.name;
    of->data = folder->files[r.name];
    f.id = Install(of);
    return 0;
  }
  auto r = Resolve(name, false);
  if (r.error) return r.error;
  // Only a regular file is read: opened without waiting (a pipe with no
  // writer would hold the open for ever), then looked at.
  int fd = hostfile::Open(r.path.native(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return ErrnoToError(errno, FileNotFound);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return AccessDenied;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  auto* of = new OpenFile{};
  of->fd = fd;
  of->target = r.path;
  f.id = Install(of);
  return 0;
}

uint16_t Create(RecordFile& f, std::string_view name) {
  if (Get(f)) disk::Close(f);
  Machine& m = M();
  if (HostFolder* host = m.config.hostFolder; host && host->takes && host->takes(name)) {
    if (m.faults.readOnly) return AccessDenied;
    auto* of = new OpenFile{};
    of->writing = true;
    of->inMemory = true;
    of->hosted = true;
    of->memoryName = std::string(name);
    f.id = Install(of);
    return 0;
  }
  auto r = m.config.memoryFolder ? Resolved{} : Resolve(name, true);
  if (r.error) return r.error;
  if (m.faults.readOnly) return AccessDenied;
  auto of = std::make_unique<OpenFile>();
  of->writing = true;
  if (m.config.memoryFolder) {
    auto mr = ResolveInMemory(*m.config.memoryFolder, name, true);
    if (mr.error) return mr.error;
    of->inMemory = true;
    of->memoryName = mr.name;
    f.id = Install(of.release());
    return 0;
  }
  of->target = r.path;
  hostfile::Place place;
  const int located = hostfile::Locate(r.path.string(), place);
  auto refuse = [&place](uint16_t error) {
    hostfile::Release(place);
    return error;
  };
  if (located != 0) return refuse(ErrnoToError(located, AccessDenied));
  // A link is followed: the file it names is replaced in its own folder; a
  // link to nothing is not made into a file somewhere else.
  if (place.danglingLink) return refuse(AccessDenied);
  const struct stat& st = place.st;
  if (place.exists && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) {
    // A device or a pipe takes the records as they are; a pipe that no one
    // reads is refused rather than waited for.
    const int fd = hostfile::OpenThrough(place);
    if (fd < 0) return refuse(ErrnoToError(errno, AccessDenied));
    hostfile::Release(place);
    of->fd = fd;
    of->direct = true;
    f.id = Install(of.release());
    return 0;
  }
  if (place.exists) {
    // A folder, a file of several names, a read-only file (for every user:
    // the file's own read-only attribute) and anything else are not replaced.
    if (!S_ISREG(st.st_mode) || st.st_nlink > 1 || (st.st_mode & S_IWUSR) == 0) return refuse(AccessDenied);
    of->hadOld = true;
    of->old = st;
  }
  // The new content goes to a file beside the old one that has no name
  // until it is closed whole (machine/hostfile.h). What killed saves of the
  // same file left goes first.
  hostfile::RemoveLeftovers(place.folder, place.name);
  const int err = hostfile::Begin(of->replacement, place);
  hostfile::Release(place);
  if (err != 0) {
    hostfile::End(of->replacement);
    return ErrnoToError(err, AccessDenied);
  }
  of->fd = of->replacement.fd;
  f.id = Install(of.release());
  return 0;
}

uint16_t ReadRecord(RecordFile& f, uint8_t* buf, uint16_t* count, uint16_t* bytes) {
  *count = 0;
  if (bytes) *bytes = 0;
  OpenFile* of = Get(f);
  if (!of || of->writing) return NotOpen;
  if (M().faults.failRead) return DiskRead;
  std::size_t got = 0;
  if (of->inMemory) {
    got = std::min<std::size_t>(RecordSize, of->data.size() - std::min(of->at, of->data.size()));
    if (got) std::memcpy(buf, of->data.data() + of->at, got);
    of->at += got;
  }
  // A file on the disk is read a chunk at a time and its records served from
  // the chunk: a font is a read or two instead of one a record.
  while (!of->inMemory && got < RecordSize) {
    if (of->at == of->data.size()) {
      of->data.resize(ReadAhead);
      of->at = 0;
      ssize_t n = ::read(of->fd, of->data.data(), of->data.size());
      if (n < 0) {
        of->data.clear();
        if (errno == EINTR) continue;
        return DiskRead;
      }
      of->data.resize(static_cast<std::size_t>(n));
      if (n == 0) break;
    }
    const std::size_t take = std::min(RecordSize - got, of->data.size() - of->at);
    std::memcpy(buf + got, of->data.data() + of->at, take);
    of->at += take;
    got += take;
  }
  if (bytes) *bytes = static_cast<uint16_t>(got);
  if (got == 0) return 0;
  // A short last record reads as a whole one with the rest zero.
  for (std::size_t i = got; i < RecordSize; ++i) buf[i] = 0;
  *count = 1;
  return 0;
}

uint16_t WriteRecord(RecordFile& f, const uint8_t* buf) {
  OpenFile* of = Get(f);
  if (!of || !of->writing) return NotOpen;
  Machine& m = M();
  int32_t n = m.recordWrites++;
  if (m.faults.diskFull || n == m.faults.failWriteRecord) {
    of->failed = true;
    return DiskWrite;
  }
  of->pending.insert(of->pending.end(), buf, buf + RecordSize);
  return 0;
}

uint16_t Close(RecordFile& f) {
  OpenFile* of = Get(f);
  if (!of) return NotOpen;
  uint16_t result = 0;
  if (of->inMemory) {
    // The folder in memory takes the records whole at the close, or not at all.
    if (of->writing && of->hosted) {
      HostFolder* host = M().config.hostFolder;
      if (!of->failed && !M().faults.failClose && host && host->write)
        result = host->write(of->memoryName, std::string(of->pending.begin(), of->pending.end()));
      else
        result = DiskWrite;
    } else if (of->writing) {
      if (!of->failed && !M().faults.failClose && M().config.memoryFolder)
        M().config.memoryFolder->files[of->memoryName].assign(of->pending.begin(), of->pending.end());
      else
        result = DiskWrite;
    }
  } else if (!of->writing) {
    ::close(of->fd);
  } else {
    bool ok = !of->failed && !M().faults.failClose;
    // The records go to the file in one pass, then to the disk.
    if (ok && hostfile::WriteAll(of->fd, of->pending.data(), of->pending.size()) != 0) ok = false;
    if (of->direct) {
      if (::close(of->fd) != 0) ok = false;
    } else {
      hostfile::Replacement& r = of->replacement;
      if (ok && hostfile::TakeOwnerAndMode(r, of->hadOld ? &of->old : nullptr) != 0) ok = false;
      if (ok && hostfile::Sync(r) != 0) ok = false;
      if (ok && hostfile::Commit(r) != 0) ok = false;
      // The new name is on the disk only once its folder is.
      if (ok && hostfile::SyncFolder(r.folder) != 0) result = DiskWrite;
      hostfile::End(r);
      if (ok && M().onSaved) M().onSaved(of->target);
    }
    of->fd = -1;
    if (!ok) result = DiskWrite;
  }
  Remove(f);
  return result;
}

}  // namespace disk

void RemoveLeftovers(const std::filesystem::path& folder, std::string_view base) {
  const int fd = hostfile::OpenFolder(folder.native());
  if (fd < 0) return;
  hostfile::RemoveLeftovers(fd, base);
  ::close(fd);
}

void CloseAll(Machine& m) {
  for (auto*& of : m.files) {
    if (!of) continue;
    if (of->inMemory) {
      delete of;
      of = nullptr;
      continue;
    }
    // A write never finished is dropped: the old file stays.
    if (of->writing && !of->direct) hostfile::End(of->replacement);
    else ::close(of->fd);
    delete of;
    of = nullptr;
  }
  m.files.clear();
}

}  // namespace machine
