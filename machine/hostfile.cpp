#include "machine/hostfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>
#ifndef __EMSCRIPTEN__
#include <sys/random.h>
#include <sys/xattr.h>
#endif

#include <array>
#include <cctype>
#include <cerrno>
#include <random>
#include <vector>

namespace machine::hostfile {
namespace {

constexpr std::string_view TempMarker = ".tegn-";
constexpr std::size_t TempRandom = 6;
// The part of a file name kept in its temporary's name, within the host's
// 255 bytes a name.
constexpr std::size_t MaxTempBase = 200;
#ifndef __EMSCRIPTEN__
// The mark of a temporary: its value is the target's name as the
// temporary's name holds it.
constexpr char Mark[] = "user.tegn.temporary";
#endif
// How many links one path may pass through, as the host allows.
constexpr int MaxLinks = 40;

int FolderAt(int at, const std::string& path, bool last) {
  int fd = ::openat(at, path.c_str(), (last ? O_RDONLY : O_PATH) | O_DIRECTORY | O_CLOEXEC);
  // A folder that may be passed through but not listed is still a folder
  // to write in.
  if (fd < 0 && last && errno == EACCES) fd = ::openat(at, path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  return fd;
}

// The folder at path relative to the folder at (or absolute), a part of the
// path at a time where it is too long for one call.
int OpenFolderAt(int at, std::string_view path) {
  if (path.empty()) path = ".";
  int fd = -1;
  std::size_t from = 0;
  while (path.size() - from >= PATH_MAX) {
    std::size_t cut = path.rfind('/', from + PATH_MAX - 2);
    if (cut == std::string_view::npos || cut < from) {
      if (fd >= 0) ::close(fd);
      errno = ENAMETOOLONG;
      return -1;
    }
    const std::string part(path.substr(from, cut == from ? 1 : cut - from));
    const int next = FolderAt(fd >= 0 ? fd : at, part, false);
    const int saved = errno;
    if (fd >= 0) ::close(fd);
    if (next < 0) {
      errno = saved;
      return -1;
    }
    fd = next;
    from = cut + 1;
    while (from < path.size() && path[from] == '/') ++from;
  }
  const std::string rest(from == path.size() ? std::string_view(".") : path.substr(from));
  const int next = FolderAt(fd >= 0 ? fd : at, rest, true);
  const int saved = errno;
  if (fd >= 0) ::close(fd);
  errno = saved;
  return next;
}

// A path's folder and last name ("." for a path that ends with a slash).
void Split(std::string_view path, std::string_view& folder, std::string& name) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) {
    folder = ".";
    name = std::string(path);
  } else {
    folder = slash == 0 ? std::string_view("/") : path.substr(0, slash);
    name = std::string(path.substr(slash + 1));
  }
  if (name.empty()) name = ".";
}

// Six random letters for a temporary's name: from the kernel in one call,
// or from the standard library's device where that call fails.
std::string RandomLetters() {
  static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::array<unsigned char, TempRandom> bytes{};
#ifdef __EMSCRIPTEN__
  if (true) {
#else
  if (::getrandom(bytes.data(), bytes.size(), GRND_NONBLOCK) != static_cast<ssize_t>(bytes.size())) {
#endif
    std::random_device random;
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(random());
  }
  std::string out;
  for (unsigned char b : bytes) out += Letters[b % (sizeof Letters - 1)];
  return out;
}

std::string_view TempBase(std::string_view name) { return name.substr(0, MaxTempBase); }

std::string TempName(std::string_view name) {
  return "." + std::string(TempBase(name)) + std::string(TempMarker) + std::to_string(::getpid()) + "-" +
         RandomLetters();
}

void MarkTemporary(int fd, std::string_view name) {
  // A file system without extended attributes keeps the file unmarked: it
  // is then never taken for a leftover.
#ifdef __EMSCRIPTEN__
  // The browser's file system has no extended attributes.
  (void)fd;
  (void)name;
#else
  const std::string_view value = TempBase(name);
  (void)::fsetxattr(fd, Mark, value.data(), value.size(), 0);
#endif
}

void Unmark(int fd) {
#ifdef __EMSCRIPTEN__
  (void)fd;
#else
  (void)::fremovexattr(fd, Mark);
#endif
}

// Whether the open file carries the mark of a temporary of base.
bool Marked(int fd, std::string_view base) {
#ifdef __EMSCRIPTEN__
  (void)fd;
  (void)base;
  return false;
#else
  char value[MaxTempBase + 1];
  const ssize_t n = ::fgetxattr(fd, Mark, value, sizeof value);
  return n >= 0 && std::string_view(value, static_cast<std::size_t>(n)) == base;
#endif
}

// A named temporary beside the file, created exclusively and marked.
int CreateNamed(Replacement& r) {
  for (int tries = 0; tries < 100; ++tries) {
    r.temp = TempName(r.name);
    const int fd = ::openat(r.folder, r.temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      r.named = true;
      MarkTemporary(fd, r.name);
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

// Gives the unnamed file a temporary name beside the file.
int NameTemporary(Replacement& r) {
  const std::string self = "/proc/self/fd/" + std::to_string(r.fd);
  for (int tries = 0; tries < 100; ++tries) {
    r.temp = TempName(r.name);
    if (::linkat(AT_FDCWD, self.c_str(), r.folder, r.temp.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      r.named = true;
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

}  // namespace

int OpenFolder(std::string_view path) { return OpenFolderAt(AT_FDCWD, path); }

int Locate(const std::string& path, Place& p) {
  Release(p);
  p = Place{};
  if (path.empty()) return ENOENT;
  std::string_view folder;
  Split(path, folder, p.name);
  p.folder = OpenFolder(folder);
  if (p.folder < 0) return errno;
  for (int links = 0;; ++links) {
    if (::fstatat(p.folder, p.name.c_str(), &p.st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) return errno;
      p.danglingLink = links > 0;
      return 0;
    }
    if (!S_ISLNK(p.st.st_mode)) {
      p.exists = true;
      return 0;
    }
    // What the link leads to: anything but a regular file is used through
    // the link itself (a device, a pipe, /dev/stdout, a folder to refuse);
    // a link to nothing is not followed into a file somewhere else.
    struct stat followed {};
    if (::fstatat(p.folder, p.name.c_str(), &followed, 0) != 0) {
      if (errno != ENOENT) return errno;
      p.danglingLink = true;
      return 0;
    }
    if (!S_ISREG(followed.st_mode)) {
      p.st = followed;
      p.exists = true;
      p.throughLink = true;
      return 0;
    }
    if (links == MaxLinks) return ELOOP;
    // The regular file a link names is replaced in its own folder: the link
    // is read relative to its folder, so that no whole path is ever made.
    std::string target(PATH_MAX, '\0');
    const ssize_t n = ::readlinkat(p.folder, p.name.c_str(), target.data(), target.size());
    if (n < 0) return errno;
    if (static_cast<std::size_t>(n) >= target.size()) return ENAMETOOLONG;
    target.resize(static_cast<std::size_t>(n));
    if (target.empty()) return ENOENT;
    std::string_view targetFolder;
    std::string name;
    Split(target, targetFolder, name);
    if (target.find('/') != std::string::npos) {
      const int next = OpenFolderAt(p.folder, targetFolder);
      if (next < 0) return errno;
      ::close(p.folder);
      p.folder = next;
    }
    p.name = std::move(name);
  }
}

void Release(Place& p) {
  if (p.folder >= 0) ::close(p.folder);
  p.folder = -1;
}

int Stat(const std::string& path, struct stat& st) {
  Place p;
  const int err = Locate(path, p);
  Release(p);
  if (err != 0) return err;
  if (!p.exists) return ENOENT;
  st = p.st;
  return 0;
}

int Open(const std::string& path, int flags) {
  std::string_view folder;
  std::string name;
  Split(path, folder, name);
  const int at = OpenFolder(folder);
  if (at < 0) return -1;
  const int fd = ::openat(at, name.c_str(), flags);
  const int saved = errno;
  ::close(at);
  errno = saved;
  return fd;
}

bool Names(const std::string& folder, std::vector<std::string>& names) {
  names.clear();
  const int at = OpenFolder(folder);
  if (at < 0) return false;
  const int listed = ::openat(at, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ::close(at);
  if (listed < 0) return false;
  DIR* dir = ::fdopendir(listed);
  if (!dir) {
    ::close(listed);
    return false;
  }
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view n = e->d_name;
    if (n != "." && n != "..") names.emplace_back(n);
  }
  ::closedir(dir);
  return true;
}

int OpenThrough(const Place& p) {
  const int fd = ::openat(p.folder, p.name.c_str(),
                          O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (p.throughLink ? 0 : O_NOFOLLOW));
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !(S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) {
    ::close(fd);
    errno = EBADF;
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

int Begin(Replacement& r, const Place& p) {
  End(r);
  r = Replacement{};
  r.name = p.name;
  r.folder = ::fcntl(p.folder, F_DUPFD_CLOEXEC, 0);
  if (r.folder < 0) return errno;
  // An unnamed file needs /proc to be given its name later (the browser's
  // file system has neither).
#ifdef __EMSCRIPTEN__
  if (false) {
#else
  if (::access("/proc/self/fd", X_OK) == 0) {
#endif
    r.fd = ::openat(r.folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (r.fd >= 0) {
      MarkTemporary(r.fd, r.name);
      return 0;
    }
    // A file system without unnamed files: a named temporary instead.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
  }
  r.fd = CreateNamed(r);
  return r.fd < 0 ? errno : 0;
}

int WriteAll(int fd, const void* bytes, std::size_t size) {
  const auto* at = static_cast<const char*>(bytes);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, at + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        // A descriptor set not to wait (standard output shared with a
        // program that set it so): wait here until the reader takes more.
        pollfd w{fd, POLLOUT, 0};
        if (::poll(&w, 1, -1) >= 0 || errno == EINTR) continue;
      }
      return errno;
    }
    if (n == 0) return ENOSPC;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

int TakeOwnerAndMode(Replacement& r, const struct stat* old) {
  mode_t mode;
  if (old) {
    // The owner first: changing it clears the set-id bits that the mode then sets.
    if (::fchown(r.fd, old->st_uid, old->st_gid) != 0) (void)!::fchown(r.fd, static_cast<uid_t>(-1), old->st_gid);
    mode = old->st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = static_cast<mode_t>(0666 & ~mask);
  }
  return ::fchmod(r.fd, mode) == 0 ? 0 : errno;
}

int Sync(Replacement& r) { return ::fsync(r.fd) == 0 ? 0 : errno; }

int Commit(Replacement& r) {
  if (!r.named) {
    if (const int err = NameTemporary(r)) return err;
  }
  if (::renameat(r.folder, r.temp.c_str(), r.folder, r.name.c_str()) != 0) return errno;
  r.named = false;  // the temporary's name is the file's now
  Unmark(r.fd);
  // The bytes were synced before the rename: what close could still report
  // is no longer the file's.
  ::close(r.fd);
  r.fd = -1;
  return 0;
}

void End(Replacement& r) {
  if (r.fd >= 0) ::close(r.fd);
  if (r.named) ::unlinkat(r.folder, r.temp.c_str(), 0);
  if (r.folder >= 0) ::close(r.folder);
  r.fd = -1;
  r.folder = -1;
  r.named = false;
}

int SyncFolder(int folder) {
  int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno == EACCES ? 0 : errno;  // a folder that cannot be read cannot be synced either
  const int err = ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
  ::close(fd);
  return err;
}

bool IsTemporaryName(std::string_view name, std::string_view base, long* pid) {
  // ".BASE.tegn-PID-XXXXXX"
  if (name.size() < 1 + TempMarker.size() + 2 + TempRandom || name[0] != '.') return false;
  const std::size_t dash = name.size() - TempRandom - 1;
  if (name[dash] != '-') return false;
  for (std::size_t i = dash + 1; i < name.size(); ++i)
    if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
  std::size_t start = dash;
  while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9') --start;
  if (start == dash || dash - start > 9 || start < 1 + TempMarker.size()) return false;
  if (name.substr(start - TempMarker.size(), TempMarker.size()) != TempMarker) return false;
  if (!base.empty() && name.substr(1, start - TempMarker.size() - 1) != TempBase(base)) return false;
  long value = 0;
  for (std::size_t i = start; i < dash; ++i) value = value * 10 + (name[i] - '0');
  if (pid) *pid = value;
  return true;
}

void RemoveLeftovers(int folder, std::string_view base) {
  const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listed < 0) return;
  DIR* dir = ::fdopendir(listed);
  if (!dir) {
    ::close(listed);
    return;
  }
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(dir))
    if (IsTemporaryName(e->d_name, base)) names.emplace_back(e->d_name);
  ::closedir(dir);
  const long self = ::getpid();
  for (const std::string& name : names) {
    long pid = 0;
    IsTemporaryName(name, base, &pid);
    // Only a process that is gone has given up its file.
    if (pid == self || pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    struct stat st {};
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != ::geteuid())
      continue;
    const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat opened {};
    const std::string_view nameBase = std::string_view(name).substr(1, name.rfind(TempMarker) - 1);
    const bool ours = ::fstat(fd, &opened) == 0 && opened.st_ino == st.st_ino && opened.st_dev == st.st_dev &&
                      S_ISREG(opened.st_mode) && Marked(fd, nameBase);
    ::close(fd);
    if (ours) ::unlinkat(folder, name.c_str(), 0);
  }
}

}  // namespace machine::hostfile
