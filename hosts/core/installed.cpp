/*
 * Works out the shipped font folder from a program's path, one level above its "bin", and gives it
 * only if it is on disk.
 */
#include "hosts/core/installed.h"

#include <system_error>

namespace hosts {

std::filesystem::path SharedFontsBeside(const std::filesystem::path& program) {
  const std::filesystem::path bin = program.parent_path();
  if (bin.filename() != "bin") return {};
  std::filesystem::path shared = bin.parent_path() / "share" / "tegn";
  // With the error_code form, a folder that cannot be looked at counts as absent instead of
  // throwing.
  std::error_code ec;
  if (!std::filesystem::is_directory(shared, ec)) return {};
  return shared;
}

std::filesystem::path InstalledSharedFonts() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || self.empty()) return {};
  return SharedFontsBeside(self);
}

}  // namespace hosts
