// Whole files for the tests, the fuzz targets and the soak: read at once, and
// written whole through the host-side writer (tools/outfile).
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "tools/outfile/outfile.h"

namespace testsupport {

// The file's bytes; empty when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Throws when the file cannot be written whole.
inline void WriteFile(const std::filesystem::path& p, std::string_view bytes) {
  const outfile::Result r = outfile::WriteWhole(p.string(), bytes);
  if (r.outcome != outfile::Outcome::Written) throw std::runtime_error(p.string() + ": cannot write: " + r.why);
}

}  // namespace testsupport
