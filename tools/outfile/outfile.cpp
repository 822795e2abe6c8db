#include "tools/outfile/outfile.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>

namespace outfile {
namespace {

std::string ErrnoText(int e) { return std::strerror(e); }

Result Refused(std::string why) { return {Outcome::Refused, std::move(why)}; }
Result Failed(std::string why) { return {Outcome::Failed, std::move(why)}; }

// Writes every byte, through interrupted and partial writes; 0 or the errno.
int WriteAll(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return ENOSPC;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

// A device or a pipe (or standard output): the bytes go straight to it.
Result WriteThrough(const std::string& path, std::string_view bytes) {
  const bool standardOutput = path == "-";
  const int fd = standardOutput ? STDOUT_FILENO : ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return Refused("cannot open: " + ErrnoText(errno));
  int err = WriteAll(fd, bytes);
  if (standardOutput) return err ? Failed(ErrnoText(err)) : Result{};
  if (::close(fd) != 0 && err == 0) err = errno;
  return err ? Failed(ErrnoText(err)) : Result{};
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Six random bytes for a temporary's name: from the kernel in one call, or
// from the standard library's device where that call fails.
std::array<unsigned char, 6> RandomBytes() {
  std::array<unsigned char, 6> bytes{};
  if (::getrandom(bytes.data(), bytes.size(), GRND_NONBLOCK) == static_cast<ssize_t>(bytes.size())) return bytes;
  std::random_device random;
  for (unsigned char& b : bytes) b = static_cast<unsigned char>(random());
  return bytes;
}

// Creates the temporary file beside target, exclusively; -1 with errno set
// when no name could be had.
int CreateTemporary(const std::string& target, std::string& temp) {
  static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string base = BaseOf(target);
  // Room for the dot, the marker, the process id and the random part.
  if (base.size() > 200) base.resize(200);
  const std::string prefix = FolderOf(target) + "/." + base + ".tegn-" + std::to_string(::getpid()) + "-";
  for (int tries = 0; tries < 100; ++tries) {
    temp = prefix;
    for (unsigned char byte : RandomBytes()) temp += Letters[byte % (sizeof Letters - 1)];
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Syncs the folder, so that a rename in it is on the disk. A file system
// that cannot sync a folder says EINVAL; there is nothing more to do then.
int SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int err = ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
  ::close(fd);
  return err;
}

// A temporary written and closed or still open, not yet in place.
struct Written {
  std::string temp;
  int fd = -1;
};

// Writes bytes to a new temporary beside the regular file target (no link),
// whose status is old (or a new file when old is null), with the old file's
// owner and mode; the temporary is not yet synced.
Result WriteTemporary(const std::string& target, const struct stat* old, std::string_view bytes, Written& w) {
  const int fd = CreateTemporary(target, w.temp);
  if (fd < 0) return Refused("cannot create: " + ErrnoText(errno));
  auto fail = [&](Outcome outcome, const std::string& why) {
    ::close(fd);
    ::unlink(w.temp.c_str());
    return Result{outcome, why};
  };
  mode_t mode;
  if (old) {
    // The owner first: changing it clears the set-id bits that the mode then sets.
    if (::fchown(fd, old->st_uid, old->st_gid) != 0) (void)!::fchown(fd, static_cast<uid_t>(-1), old->st_gid);
    mode = old->st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = static_cast<mode_t>(0666 & ~mask);
  }
  if (int err = WriteAll(fd, bytes)) return fail(Outcome::Failed, ErrnoText(err));
  if (::fchmod(fd, mode) != 0) return fail(Outcome::Failed, "cannot set the permissions: " + ErrnoText(errno));
  w.fd = fd;
  return {};
}

// Syncs the temporary; a temporary that fails is closed and removed.
Result SyncTemporary(Written& w) {
  if (::fsync(w.fd) == 0) return {};
  const int err = errno;
  ::close(w.fd);
  w.fd = -1;
  ::unlink(w.temp.c_str());
  return Failed(ErrnoText(err));
}

// Closes the synced temporary and renames it over target; the folder is left
// to the caller.
Result PutInPlace(const std::string& target, Written& w) {
  const int fd = w.fd;
  w.fd = -1;
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(w.temp.c_str());
    return Failed(ErrnoText(err));
  }
  if (::rename(w.temp.c_str(), target.c_str()) != 0) {
    const int err = errno;
    ::unlink(w.temp.c_str());
    return Refused("cannot replace: " + ErrnoText(err));
  }
  return {};
}

// Replaces the regular file target (no link), whose status is old (or a new
// file when old is null).
Result Replace(const std::string& target, const struct stat* old, std::string_view bytes) {
  Written w;
  if (Result r = WriteTemporary(target, old, bytes, w); r.outcome != Outcome::Written) return r;
  if (Result r = SyncTemporary(w); r.outcome != Outcome::Written) return r;
  if (Result r = PutInPlace(target, w); r.outcome != Outcome::Written) return r;
  if (int err = SyncFolder(FolderOf(target))) return Failed("its folder cannot be synced: " + ErrnoText(err));
  return {};
}

// Where a path leads: a regular file to replace (the file a link names),
// with its status when it exists, or a device or pipe to write through.
struct Target {
  std::string path;
  bool exists = false;
  struct stat st {};
  bool through = false;
};

// The target of path, or the refusal of a path that may not be written.

std::optional<Result> Resolve(const std::string& path, Target& t) {
  if (path == "-") {
    t.through = true;
    return std::nullopt;
  }
  if (path.empty()) return Refused("no file named");
  t.path = path;
  struct stat& st = t.st;
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) return Refused("cannot create: " + ErrnoText(errno));
    return std::nullopt;
  }
  if (S_ISLNK(st.st_mode)) {
    if (::stat(path.c_str(), &st) != 0) {
      if (errno == ENOENT) return Refused("is a symbolic link to a file that does not exist");
      return Refused(ErrnoText(errno));
    }
    if (S_ISREG(st.st_mode)) {
      // The file that the link names is replaced in its own folder.
      char* real = ::realpath(path.c_str(), nullptr);
      if (!real) return Refused(ErrnoText(errno));
      t.path = real;
      std::free(real);
      if (::lstat(t.path.c_str(), &st) != 0) return Refused(ErrnoText(errno));
    }
  }
  if (S_ISDIR(st.st_mode)) return Refused("is a folder");
  if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) {
    t.through = true;
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) return Refused("is not a regular file, a character device or a pipe");
  if (st.st_nlink > 1)
    return Refused("has " + std::to_string(st.st_nlink) + " hard links; replacing it would part it from the others");
  if ((st.st_mode & S_IWUSR) == 0) return Refused("is read-only");
  t.exists = true;
  return std::nullopt;
}

}  // namespace

Result WriteWhole(const std::string& path, std::string_view bytes) {
  Target t;
  if (std::optional<Result> r = Resolve(path, t)) return *r;
  if (t.through) return WriteThrough(path, bytes);
  return Replace(t.path, t.exists ? &t.st : nullptr, bytes);
}

Batch::~Batch() {
  for (Pending& p : files) {
    if (p.fd < 0) continue;
    ::close(p.fd);
    ::unlink(p.temp.c_str());
  }
}

std::optional<Result> Add(Batch& batch, const std::string& path, std::string_view bytes) {
  Target t;
  if (std::optional<Result> r = Resolve(path, t)) return r;
  if (t.through) return WriteThrough(path, bytes);
  batch.files.reserve(batch.files.size() + 1);
  Written w;
  if (Result r = WriteTemporary(t.path, t.exists ? &t.st : nullptr, bytes, w); r.outcome != Outcome::Written) return r;
#ifdef SYNC_FILE_RANGE_WRITE
  // The write-back starts now, so that the syncs in Finish find the bytes on
  // their way and the file system commits the files' blocks together.
  (void)::sync_file_range(w.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
  batch.files.push_back({t.path, std::move(w.temp), w.fd});
  return std::nullopt;
}

std::vector<Result> Finish(Batch& batch) {
  std::vector<Result> results(batch.files.size());
  std::vector<std::string> folders;
  std::vector<std::size_t> placed;
  // Every file synced before any is renamed: a rename between two syncs
  // would make the second commit the folder's change as well.
  for (std::size_t i = 0; i < batch.files.size(); ++i) {
    Pending& p = batch.files[i];
    Written w{p.temp, p.fd};
    results[i] = SyncTemporary(w);
    p.fd = w.fd;
  }
  for (std::size_t i = 0; i < batch.files.size(); ++i) {
    Pending& p = batch.files[i];
    if (p.fd < 0) continue;
    Written w{p.temp, p.fd};
    p.fd = -1;
    results[i] = PutInPlace(p.target, w);
    if (results[i].outcome != Outcome::Written) continue;
    placed.push_back(i);
    std::string folder = FolderOf(p.target);
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(std::move(folder));
  }
  // Each folder once, after all its files are in place; a file whose folder
  // cannot be synced is reported as failed, though its new bytes are there.
  for (const std::string& folder : folders) {
    const int err = SyncFolder(folder);
    if (err == 0) continue;
    for (std::size_t i : placed) {
      if (FolderOf(batch.files[i].target) == folder) results[i] = Failed("its folder cannot be synced: " + ErrnoText(err));
    }
  }
  batch.files.clear();
  return results;
}

bool IsTemporaryName(std::string_view name, long* pid) {
  // ".FILE.tegn-PID-XXXXXX"
  constexpr std::string_view Marker = ".tegn-";
  if (name.size() < 1 + Marker.size() + 1 + 1 + 6 || name[0] != '.') return false;
  const std::size_t dash = name.size() - 7;
  if (name[dash] != '-') return false;
  for (std::size_t i = dash + 1; i < name.size(); ++i)
    if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
  std::size_t start = dash;
  while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9') --start;
  if (start == dash || start < Marker.size() + 1) return false;
  if (name.substr(start - Marker.size(), Marker.size()) != Marker) return false;
  long value = 0;
  for (std::size_t i = start; i < dash; ++i) {
    if (value > 100000000) return false;
    value = value * 10 + (name[i] - '0');
  }
  if (pid) *pid = value;
  return true;
}

std::string ShownPath(std::string_view path) {
  std::string out(path);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  return out;
}

}  // namespace outfile
