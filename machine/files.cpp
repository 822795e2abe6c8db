#include "machine/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "machine/codepage.h"
#include "machine/machine.h"

namespace machine {

struct OpenFile {
  int fd = -1;
  bool writing = false;
  bool failed = false;  // a record write failed: the file must not replace the old one
  std::filesystem::path target;  // the file that a writer replaces
  std::filesystem::path temp;    // what a writer writes until it is closed
  std::vector<uint8_t> pending;  // the records written, put on the disk at the close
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
  if (fs::exists(exact, ec)) return {exact, 0};
  // No file of the exact name: one that differs only in letter case serves.
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    auto fname = entry.path().filename().string();
    auto cp = Utf8ToCp865(fname);
    if (cp && SameName(*cp, name)) return {entry.path(), 0};
  }
  if (ec) return {{}, PathNotFound};
  if (!forWriting) return {{}, FileNotFound};
  return {exact, 0};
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

uint16_t OpenRead(RecordFile& f, std::string_view name) {
  if (Get(f)) Close(f);
  auto r = Resolve(name, false);
  if (r.error) return r.error;
  std::error_code ec;
  if (fs::is_directory(r.path, ec)) return AccessDenied;
  int fd = ::open(r.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ErrnoToError(errno, FileNotFound);
  auto* of = new OpenFile{fd, false, false, r.path, {}, {}};
  f.id = Install(of);
  return 0;
}

uint16_t Create(RecordFile& f, std::string_view name) {
  if (Get(f)) Close(f);
  Machine& m = M();
  auto r = Resolve(name, true);
  if (r.error) return r.error;
  if (m.faults.readOnly) return AccessDenied;
  std::error_code ec;
  if (fs::is_directory(r.path, ec)) return AccessDenied;
  // The new content goes to a temporary file beside the old one; it takes the
  // old file's place only when it is closed whole.
  std::string tmpl = (r.path.parent_path() / ("." + r.path.filename().string() + ".tegn-XXXXXX")).string();
  int fd = ::mkstemp(tmpl.data());
  if (fd < 0) return ErrnoToError(errno, AccessDenied);
  ::fchmod(fd, 0644);
  auto* of = new OpenFile{fd, true, false, r.path, fs::path(tmpl), {}};
  f.id = Install(of);
  return 0;
}

uint16_t ReadRecord(RecordFile& f, uint8_t* buf, uint16_t* count, uint16_t* bytes) {
  *count = 0;
  if (bytes) *bytes = 0;
  OpenFile* of = Get(f);
  if (!of || of->writing) return NotOpen;
  if (M().faults.failRead) return DiskRead;
  std::size_t got = 0;
  while (got < RecordSize) {
    ssize_t n = ::read(of->fd, buf + got, RecordSize - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return DiskRead;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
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
  if (!of->writing) {
    ::close(of->fd);
  } else {
    bool ok = !of->failed && !M().faults.failClose;
    // The records go to the temporary file in one pass, then to the disk.
    std::size_t done = 0;
    while (ok && done < of->pending.size()) {
      ssize_t w = ::write(of->fd, of->pending.data() + done, of->pending.size() - done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) ok = false;
      else done += static_cast<std::size_t>(w);
    }
    if (ok && ::fsync(of->fd) != 0) ok = false;
    if (::close(of->fd) != 0) ok = false;
    std::error_code ec;
    if (ok) {
      fs::rename(of->temp, of->target, ec);
      if (ec) ok = false;
    }
    if (ok && M().onSaved) M().onSaved(of->target);
    if (!ok) {
      fs::remove(of->temp, ec);
      result = DiskWrite;
    }
  }
  Remove(f);
  return result;
}

void CloseAll(Machine& m) {
  for (auto*& of : m.files) {
    if (!of) continue;
    ::close(of->fd);
    std::error_code ec;
    if (of->writing) fs::remove(of->temp, ec);  // never finished: the old file stays
    delete of;
    of = nullptr;
  }
  m.files.clear();
}

}  // namespace machine
