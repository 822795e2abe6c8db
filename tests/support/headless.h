// Whole runs of the editor through tegn's headless host, in a temporary
// folder seeded with the shipped fonts as `make run` seeds work/.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "editor/program.h"
#include "hosts/core/app.h"
#include "tests/support/rig.h"

namespace testsupport {

// The shipped fonts copied into a folder (over any there).
inline void SeedFonts(const std::filesystem::path& dir) {
  for (const char* name : {"8x8font.SET", "normal.set"})
    std::filesystem::copy_file(FontsDir() / name, dir / name, std::filesystem::copy_options::overwrite_existing);
}

struct HeadlessEditor : ::testing::Test {
  TempDir dir;
  std::string out, err;  // what the run wrote to standard output and error
  void SetUp() override { SeedFonts(dir.path); }
  std::string Path(const std::string& name) const { return (dir.path / name).string(); }
  // tegn --dir DIR --keys DIR/keys MORE..., the script written to DIR/keys
  // first; the exit status.
  int RunTegn(const std::string& script, const std::vector<std::string>& more) {
    WriteFile(Path("keys"), script);
    std::vector<std::string> args = {"--dir", dir.path.string(), "--keys", Path("keys")};
    args.insert(args.end(), more.begin(), more.end());
    hosts::HostIo io{[&](std::string_view t) { out += t; }, [&](std::string_view t) { err += t; }};
    hosts::Hosts hosts;
    hosts.startFiles = hosts::EditorStartFiles;
    return hosts::Main(args, &editor::Program, hosts, io);
  }
};

}  // namespace testsupport
