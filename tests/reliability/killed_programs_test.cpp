// The programs killed at random moments while they write: tegn-convert with
// one output and with a batch, tegn saving fonts and making dumps and its
// report. After every kill each output is absent or whole; after the next
// run of the same command the folder holds what it held before and the
// outputs, nothing else: no temporary of a killed run is left, and the
// lookalikes planted beside the outputs (a user's file and a link named like
// temporaries, marked files of another file or user) are all still there.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/lookalikes.h"
#include "tests/support/process.h"
#include "tests/support/rig.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Launch;
using testsupport::ReadFile;
using testsupport::TempDir;

std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
  return out;
}

void CopyFonts(const fs::path& to) {
  for (const char* name : {"8x8font.SET", "normal.set"}) fs::copy_file(testsupport::FontsDir() / name, to / name);
}

struct Command {
  const char* name;
  // Fills the folders (the outputs' folder and one for the inputs) and
  // gives the command that writes into the first.
  std::function<Launch(const fs::path& out, const fs::path& in)> make;
  std::vector<std::string> outputs;   // what it writes in the outputs' folder
  std::vector<std::string> planted;   // the outputs beside which lookalikes are planted
};

std::vector<Command> Commands() {
  const std::string convert = TEGN_CONVERT_PATH, tegn = TEGN_PROGRAM;
  std::vector<std::string> batchOutputs;
  for (int i = 0; i < 20; ++i) batchOutputs.push_back("f" + std::to_string(i) + ".yaff");
  std::string saves, dumps;
  for (int i = 0; i < 5; ++i) saves += "\"fn\" Ctrl-Y \"out.set\" Enter \"g\"\n";
  // At one wait of the program, so that every dump is of the same screen.
  for (int i = 0; i < 5; ++i) dumps += "!text \"@d.txt\" !graphics \"@d.png\"\n";
  auto tegnWith = [tegn](const std::string& script, std::vector<std::string> options) {
    return [tegn, script, options](const fs::path& out, const fs::path& in) {
      if (!fs::exists(out / "normal.set")) CopyFonts(out);
      // "@NAME" is a file of the outputs' folder.
      std::string keys = script;
      for (std::size_t at; (at = keys.find('@')) != std::string::npos;) keys.replace(at, 1, out.string() + "/");
      testsupport::WriteFile(in / "keys", keys + "\"fa\"\n");
      Launch l;
      l.args = {tegn, "--host", "headless", "--dir", out.string(), "--keys", (in / "keys").string()};
      for (const std::string& o : options) l.args.push_back(o[0] == '@' ? (out / o.substr(1)).string() : o);
      return l;
    };
  };
  return {
      {"tegn-convert, one output",
       [convert](const fs::path& out, const fs::path&) {
         Launch l;
         l.args = {convert, (testsupport::FontsDir() / "normal.set").string(), (out / "out.yaff").string(),
                   "--descent", "2"};
         return l;
       },
       {"out.yaff"}, {"out.yaff"}},
      {"tegn-convert --out-dir, 20 outputs",
       [convert](const fs::path& out, const fs::path& in) {
         Launch l;
         l.args = {convert, "--to", "yaff", "--descent", "2", "--out-dir", out.string()};
         for (int i = 0; i < 20; ++i) {
           const fs::path input = in / ("f" + std::to_string(i) + ".set");
           if (!fs::exists(input)) fs::copy_file(testsupport::FontsDir() / (i % 2 ? "normal.set" : "8x8font.SET"), input);
           l.args.push_back(input.string());
         }
         return l;
       },
       batchOutputs, {"f0.yaff", "f19.yaff"}},
      {"tegn saving with Gem font", tegnWith(saves, {}), {"out.set"}, {"out.set"}},
      {"tegn's dumps and report",
       tegnWith(dumps, {"--report", "@r.json", "--dump-text", "@t.txt"}),
       {"d.txt", "d.png", "r.json", "t.txt"}, {"d.txt", "r.json"}},
  };
}

TEST(KilledPrograms, LeaveNoFileAfterTheNextRun) {
  const int kills = testsupport::KillCount(50);
  std::mt19937 random(2026);
  for (const Command& c : Commands()) {
    SCOPED_TRACE(c.name);
    // What a whole run writes, from a folder of its own.
    TempDir refOut, refIn;
    const testsupport::Ended ref = testsupport::RunProgram(c.make(refOut.path, refIn.path));
    ASSERT_EQ(ref.status, 0) << ref.err;
    std::map<std::string, std::string> whole;
    for (const std::string& o : c.outputs) whole[o] = ReadFile(refOut.path / o);

    TempDir out, in;
    const Launch launch = c.make(out.path, in.path);
    std::vector<testsupport::Planted> planted;
    for (const std::string& p : c.planted) planted.push_back(testsupport::PlantLookalikes(out.path, p));
    std::set<std::string> before = Names(out.path);
    for (const auto& p : planted) before.erase(p.leftover.filename().string());
    // The kills fall anywhere in a run, its start to its end.
    const int window = std::max(1, static_cast<int>(ref.seconds * 1.2e6));
    std::cout << "[   TIME   ] " << c.name << ": a whole run " << ref.seconds * 1000 << " ms\n";
    int hit = 0;
    for (int k = 0; k < kills; ++k) {
      testsupport::Started s = testsupport::Start(launch);
      ASSERT_GT(s.pid, 0);
      std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, window)(random)));
      ::kill(s.pid, SIGKILL);
      const testsupport::Ended e = testsupport::Wait(s);
      if (e.status == 128 + SIGKILL) ++hit;
      for (const std::string& o : c.outputs) {
        if (fs::exists(out.path / o)) {
          ASSERT_EQ(ReadFile(out.path / o), whole[o]) << "kill " << k << ": " << o;
        }
      }
    }
    std::size_t temporaries = 0;
    for (const std::string& n : Names(out.path)) {
      bool known = before.count(n) != 0 || whole.count(n) != 0;
      for (const auto& p : planted) known |= p.Has(out.path / n);
      if (!known) ++temporaries;
    }
    // The next run of the same command.
    const testsupport::Ended next = testsupport::RunProgram(launch);
    ASSERT_EQ(next.status, 0) << next.err;
    std::set<std::string> expected = before;
    for (const std::string& o : c.outputs) expected.insert(o);
    EXPECT_EQ(Names(out.path), expected);
    for (const auto& p : planted) testsupport::ExpectLookalikesKept(p);
    std::cout << "[  KILLS   ] " << c.name << ": " << kills << " runs, " << hit << " killed before their end, "
              << temporaries << " temporaries left before the next run\n";
  }
}

}  // namespace
