/*
 * Makes a randomly named folder for a test and removes it with its contents.
 */
#include <random>
#include <stdexcept>
#include <string>

#include "tests/support/rig.h"

namespace testsupport {

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::random_device rd;
  for (int tries = 0; tries < 100; ++tries) {
    auto p = fs::temp_directory_path() / ("tegn-test-" + std::to_string(rd()));
    std::error_code ec;
    // False also when the name exists, so another's folder is not taken over.
    if (fs::create_directory(p, ec)) {
      path = p;
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
  std::error_code ec;
  // Owner rights come back first, as a folder left read-only could not be emptied.
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path, ec);
}

fs::path FontsDir() { return FONTS_DIR; }

}  // namespace testsupport
