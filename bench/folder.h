// A folder for a benchmark's run of the program: made in the temporary
// folder with the shipped fonts in it, removed when the benchmark ends.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace bench {

struct Folder {
  std::filesystem::path path;
  explicit Folder(std::string_view what) {
    namespace fs = std::filesystem;
    std::string tmpl = (fs::temp_directory_path() / ("tegn-bench-" + std::string(what) + "-XXXXXX")).string();
    if (mkdtemp(tmpl.data()) == nullptr) std::abort();
    path = tmpl;
    for (const char* f : {"8x8font.SET", "normal.set"}) fs::copy_file(fs::path(FONTS_DIR) / f, path / f);
  }
  ~Folder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
};

}  // namespace bench
