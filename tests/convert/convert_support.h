// Shared by the converter's tests: running the built tegn-convert on real
// files in a temporary folder, and reading fonts back through its library.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/rig.h"
#include "tools/convert/model.h"

namespace converttest {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  std::string out;
  std::string err;
  uint64_t peakBytes = 0;  // the most memory it held (its peak resident size)
  double cpuSeconds = 0;   // user and system time
};

// Limits a run is held to.
struct Limits {
  std::optional<uint64_t> fileBytes;     // RLIMIT_FSIZE: the size of any file it writes
  std::optional<uint64_t> addressBytes;  // RLIMIT_AS: its address space, as ulimit -v
  std::optional<uint64_t> cpuSeconds;    // RLIMIT_CPU
};

// Runs tegn-convert with the arguments in the folder dir (its current
// directory), standard output and error caught; fileLimit caps the size of
// any file it writes (RLIMIT_FSIZE).
Outcome RunConvert(const fs::path& dir, const std::vector<std::string>& args,
                   std::optional<uint64_t> fileLimit = std::nullopt);
// The same with the bytes as its standard input (otherwise it is empty).
Outcome RunConvertWithInput(const fs::path& dir, const std::vector<std::string>& args, const std::string& input);
Outcome RunConvertLimited(const fs::path& dir, const std::vector<std::string>& args, const Limits& limits);

// Converts every input to the format `to` into the folder out (--out-dir),
// in dir: "" when that succeeds, else the status and what the tool said.
std::string ConvertAll(const fs::path& dir, const std::string& to, const std::string& out,
                       const std::vector<std::string>& inputs);

// A refused conversion: the status, one line that says `says`, and no
// output file.
void ExpectRefused(const Outcome& o, int status, const std::string& says, const fs::path& output);

// A test over a table of cases: each runs in a temporary folder of its
// own, with its case as c.
template <typename Case>
class CaseTest : public ::testing::TestWithParam<Case> {
 protected:
  testsupport::TempDir dir;
  const Case& c = this->GetParam();
};

// The name a table's case gives its test: its `name`.
struct CaseName {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return info.param.name;
  }
};

// Runs another program the same way; its status, or -1 when it could not run.
Outcome RunProgram(const fs::path& dir, const std::string& program, const std::vector<std::string>& args);
bool ProgramExists(const std::string& name);

// The files of a Debian package as the package manager lists them (dpkg -L)
// that lie in the folder `in` (not below it) and whose names end with
// `ending`, sorted; empty when the package is not installed. Tests over the
// system's fonts read only these, never whatever else a folder holds.
std::vector<fs::path> PackageFiles(const std::string& package, const fs::path& in, const std::string& ending);
// The one file of a package, or empty when the package does not list it.
fs::path PackageFile(const std::string& package, const fs::path& file);

// The test support's reader and writer, under the names these tests use.
inline std::string ReadBytes(const fs::path& p) { return testsupport::ReadFile(p); }
inline void WriteBytes(const fs::path& p, const std::string& bytes) { testsupport::WriteFile(p, bytes); }

// The files in a folder, by name.
std::vector<std::string> FolderNames(const fs::path& dir);

// A font file read back through the tool's own reader, by its extension.
convert::Font ReadBack(const fs::path& p);

// A pattern that differs in every glyph and row and reaches every column.
bool Pattern(int code, int x, int y);

// The fonts the build made: 8x8font.SET and normal.set.
fs::path ShippedFont(const std::string& name);

// SOURCE_DATE_EPOCH for the converter processes started while it lives (the
// date a TrueType or OpenType bitmap font records).
struct SourceDate {
  explicit SourceDate(const char* value) { setenv("SOURCE_DATE_EPOCH", value, 1); }
  ~SourceDate() { unsetenv("SOURCE_DATE_EPOCH"); }
  SourceDate(const SourceDate&) = delete;
  SourceDate& operator=(const SourceDate&) = delete;
};

}  // namespace converttest
