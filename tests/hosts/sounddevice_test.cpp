// When the window host opens audio for the bell: a table of environments
// and device folders, made in a temporary folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "hosts/window/sounddevice.h"
#include "tests/support/rig.h"

namespace {

// Checks SoundOutputLikely against rows that each give an environment, the files to create and the
// expected answer. The test builds both folders afresh for every row and hands them over through
// SoundPlaces, with a lookup into the row's map in place of the process environment.
struct SoundCase {
  const char* name;
  std::map<std::string, std::string> env;  // "XDG_RUNTIME_DIR" is the runtime folder when given
  std::vector<std::string> devices;        // files in the device folder
  std::vector<std::string> runtime;        // files in the runtime folder
  bool likely;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in SoundCase's namespace.
void PrintTo(const SoundCase& c, std::ostream* os) { *os << c.name; }

class SoundOutput : public ::testing::TestWithParam<SoundCase> {};

TEST_P(SoundOutput, IsLikelyOnlyWithACardAServerOrAChosenDriver) {
  const SoundCase& c = GetParam();
  testsupport::TempDir dir;
  const std::filesystem::path devices = dir.path / "snd", run = dir.path / "run";
  std::filesystem::create_directories(devices);
  std::filesystem::create_directories(run);
  // Empty regular files stand in for device nodes and sockets, so the rows that expect true need
  // the name alone to be enough.
  for (const std::string& f : c.devices) testsupport::WriteFile(devices / f, "");
  for (const std::string& f : c.runtime) {
    // "pulse/native" needs run/pulse to exist before the file can be written.
    std::filesystem::create_directories((run / f).parent_path());
    testsupport::WriteFile(run / f, "");
  }
  std::map<std::string, std::string> env = c.env;
  // Only the key's presence in the row matters: its value is replaced, as the temporary path isn't
  // known to the table.
  if (env.count("XDG_RUNTIME_DIR")) env["XDG_RUNTIME_DIR"] = run.string();
  // Like getenv, this gives null for an unset name but "" for DriverEmpty's variable. The pointer
  // refers into env, which must stay unchanged while in use.
  hosts::SoundPlaces where{[&env](const char* name) -> const char* {
                             auto it = env.find(name);
                             return it == env.end() ? nullptr : it->second.c_str();
                           },
                           devices};
  EXPECT_EQ(hosts::SoundOutputLikely(where), c.likely);
}

// Row names become test name suffixes, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Cases, SoundOutput,
    ::testing::Values(SoundCase{"Nothing", {}, {}, {}, false},
                      SoundCase{"OnlyControlAndCapture", {}, {"controlC0", "pcmC0D0c", "timer"}, {}, false},
                      SoundCase{"APlaybackDevice", {}, {"controlC0", "pcmC0D0p"}, {}, true},
                      SoundCase{"PulseSocket", {{"XDG_RUNTIME_DIR", ""}}, {}, {"pulse/native"}, true},
                      SoundCase{"PipewireSocket", {{"XDG_RUNTIME_DIR", ""}}, {}, {"pipewire-0"}, true},
                      SoundCase{"EmptyRuntimeFolder", {{"XDG_RUNTIME_DIR", ""}}, {}, {}, false},
                      SoundCase{"PulseServerNamed", {{"PULSE_SERVER", "tcp:host"}}, {}, {}, true},
                      SoundCase{"DriverChosen", {{"SDL_AUDIODRIVER", "dummy"}}, {}, {}, true},
                      SoundCase{"DriverEmpty", {{"SDL_AUDIODRIVER", ""}}, {}, {}, false}),
    [](const ::testing::TestParamInfo<SoundCase>& p) { return std::string(p.param.name); });

}  // namespace
