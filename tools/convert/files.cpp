/*
 * Moves whole files between disk and memory. ReadInput collects the bytes of a path or of standard
 * input up to MaxInputBytes and passes gzip data through Gunzip, so its callers get unpacked
 * bytes. WriteWhole leaves the writing to outfile and, on any outcome but Written, throws the
 * Failure that OutputFailure words.
 */
#include "tools/convert/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "tools/outfile/outfile.h"

namespace convert {

namespace {

std::string ErrnoText() { return std::strerror(errno); }

// Closes a descriptor when it goes out of scope.
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

bool IsGzipData(std::string_view bytes) {
  return bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0x1F &&
         static_cast<uint8_t>(bytes[1]) == 0x8B;
}

Source ReadInput(const std::string& given) {
  // "-" is standard input, read from a descriptor of its own.
  const bool standard = given == "-";
  const std::string path = standard ? StandardInputName : given;
  // The destructor closes only the duplicate, so descriptor 0 stays open. A failed call leaves -1
  // here, which the destructor skips.
  Descriptor in{standard ? ::fcntl(0, F_DUPFD_CLOEXEC, 0) : ::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (in.fd < 0) Fail(ExitNoInput, path + ": cannot open: " + ErrnoText());
  struct stat st {};
  if (::fstat(in.fd, &st) != 0) Fail(ExitIo, path + ": cannot read: " + ErrnoText());
  if (S_ISDIR(st.st_mode)) Fail(ExitNoInput, path + ": is a folder, not a font file");
  // Only a regular file tells its size beforehand; a pipe is held to the limit in the read loop.
  if (S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) > MaxInputBytes) {
    Fail(ExitData, path + ": " + std::to_string(st.st_size) + " bytes, more than the " +
                       std::to_string(MaxInputBytes) + " bytes an input may have");
  }
  Source src;
  src.name = path;
  if (S_ISREG(st.st_mode)) src.bytes.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(in.fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(ExitIo, path + ": cannot read: " + ErrnoText());
    }
    if (n == 0) break;
    // Checked before the append, so the string stays within the limit even when a file grows after
    // fstat.
    if (src.bytes.size() + static_cast<std::size_t>(n) > MaxInputBytes) {
      Fail(ExitData, path + ": more than the " + std::to_string(MaxInputBytes) + " bytes an input may have");
    }
    src.bytes.append(buffer, static_cast<std::size_t>(n));
  }
  // One layer is unpacked: gzip data inside gzip data stays packed.
  if (IsGzipData(src.bytes)) {
    src.bytes = Gunzip(src);
    src.unpacked = true;
  }
  return src;
}

void WriteWhole(const std::string& path, std::string_view bytes) {
  const outfile::Result r = outfile::WriteWhole(path, bytes);
  if (r.outcome == outfile::Outcome::Written) return;
  throw OutputFailure(path, r);
}

Failure OutputFailure(const std::string& path, const outfile::Result& r) {
  if (r.outcome == outfile::Outcome::Refused) {
    // A folder on the way that is missing, or no folder, is named.
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code ec;
    // The error_code overloads report no exception, so the failure to create the file is what gets
    // told.
    if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) {
      // symlink_status does not follow a link, so a dangling one is reported as "is not a folder".
      const bool exists = std::filesystem::exists(std::filesystem::symlink_status(folder, ec));
      return {ExitCantCreate, outfile::ShownPath(path) + ": cannot create: " + outfile::ShownPath(folder.string()) +
                                  (exists ? " is not a folder" : ": no such folder")};
    }
    return {ExitCantCreate, outfile::ShownPath(path) + ": " + r.why};
  }
  return {ExitIo, outfile::ShownPath(path) + ": cannot write: " + r.why};
}

}  // namespace convert
