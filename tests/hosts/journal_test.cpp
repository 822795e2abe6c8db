// The journal on disk and resume, through tegn's command line: a run cut
// off anywhere, or ended without saving, resumes to the state of its keys;
// a journal that is torn is read up to its last whole record; one of
// another version, another machine or no journal at all is refused and kept.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "editor/program.h"
#include "hosts/core/app.h"
#include "hosts/core/journal.h"
#include "tests/support/headless.h"
#include "tests/support/keytable.h"
#include "tests/support/rig.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::SeedFonts;
using testsupport::TempDir;
using testsupport::WriteFile;

struct Outcome {
  int status = 0;
  std::string out, err;
};

// tegn in `dir` with the script (none when empty) and more arguments.
Outcome Tegn(const fs::path& dir, const std::string& script, std::vector<std::string> more) {
  std::vector<std::string> args = {"--dir", dir.string()};
  if (!script.empty()) {
    WriteFile(dir / "keys", script);
    args.insert(args.end(), {"--keys", (dir / "keys").string()});
  }
  args.insert(args.end(), more.begin(), more.end());
  Outcome r;
  hosts::HostIo io{[&r](std::string_view t) { r.out += t; }, [&r](std::string_view t) { r.err += t; }};
  hosts::Hosts hosts;
  hosts.startFiles = hosts::EditorStartFiles;
  r.status = hosts::Main(args, &editor::Program, hosts, io);
  return r;
}

// The folder's own files (no journals, scripts or temporaries).
std::map<std::string, std::string> Files(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (!e.is_regular_file() || name == "keys" || name == "log") continue;
    out[name] = ReadFile(e.path());
  }
  return out;
}

std::vector<fs::path> Journals(const fs::path& dir) {
  std::vector<fs::path> out;
  for (const hosts::JournalEntry& e : hosts::ListJournals(dir)) out.push_back(e.path);
  return out;
}

// Keys that never end the program (no "a" of Afslut).
std::vector<std::string> RandomKeys(std::mt19937& random, int n) {
  std::vector<std::string> keys;
  while (static_cast<int>(keys.size()) < n) {
    const auto& k = testsupport::PickKey(random());
    if (k.ch == 'a') continue;
    keys.push_back(k.token);
  }
  return keys;
}

std::string Script(const std::vector<std::string>& keys, std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n && i < keys.size(); ++i) s += keys[i] + "\n";
  return s;
}

// From any state of the editor: back to the menu bar, "Gem font", "Afslut".
const std::string SaveAndQuit = "Esc\nEsc\nEsc\n\"f\"\n\"g\"\nEsc\nEsc\nEsc\n\"f\"\n\"a\"\n";

// The keys a journal holds, given and taken.
std::size_t JournalKeys(const fs::path& path) {
  hosts::JournalRead r;
  std::string why;
  EXPECT_TRUE(hosts::ReadJournal(path, r, why)) << why;
  return r.timeline.keys.size() + r.lastKeys.size();
}

TEST(Journal, AfslutWithoutSavingThenResumeAndSaveIsSavingBeforeAfslut) {
  const std::string edits = "\"rt\"\nEnter\nRight\nEnter\nF3\nEsc\n\"+\"\n\"rt\"\nSpace\nEsc\n";
  TempDir quit, saved;
  SeedFonts(quit.path);
  SeedFonts(saved.path);
  Outcome a = Tegn(quit.path, edits + "\"fa\"\n", {"--journal"});
  ASSERT_EQ(a.status, 0) << a.err;
  ASSERT_EQ(Journals(quit.path).size(), 1u);
  // The run resumes just before the key that ended it (the Filer menu open).
  Outcome b = Tegn(quit.path, SaveAndQuit, {"--resume"});
  EXPECT_EQ(b.status, 0) << b.err;
  EXPECT_EQ(b.err, "");
  Outcome c = Tegn(saved.path, edits + SaveAndQuit, {});
  ASSERT_EQ(c.status, 0) << c.err;
  EXPECT_TRUE(Files(quit.path) == Files(saved.path));
  EXPECT_NE(ReadFile(quit.path / "normal.set"), ReadFile(testsupport::FontsDir() / "normal.set"));
  // Everything is saved now: the resumed run kept no journal (nor their folder).
  EXPECT_TRUE(Journals(quit.path).empty());
  EXPECT_FALSE(fs::exists(hosts::JournalFolder(quit.path)));
}

TEST(Journal, ASavedRunKeepsNoneAndAnUnsavedOneIsAnnouncedAtTheStart) {
  TempDir dir;
  SeedFonts(dir.path);
  Outcome saved = Tegn(dir.path, "\"rt\"\nEnter\nEsc\n\"fg\"\n\"fa\"\n", {"--journal"});
  ASSERT_EQ(saved.status, 0) << saved.err;
  EXPECT_TRUE(Journals(dir.path).empty());
  Outcome moves = Tegn(dir.path, "\"rt\"\nUp\nLeft\nEsc\n\"fa\"\n", {"--journal"});
  ASSERT_EQ(moves.status, 0) << moves.err;
  EXPECT_TRUE(Journals(dir.path).empty()) << "a run without edits has nothing to lose";
  Outcome unsaved = Tegn(dir.path, "\"rt\"\nEnter\nEsc\n\"fa\"\n", {"--journal"});
  ASSERT_EQ(unsaved.status, 0);
  EXPECT_EQ(unsaved.err, "");
  ASSERT_EQ(Journals(dir.path).size(), 1u);
  Outcome next = Tegn(dir.path, "\"fa\"\n", {});
  EXPECT_EQ(next.err, "tegn: an unsaved run can be resumed here: tegn --resume\n");
  Outcome list = Tegn(dir.path, "", {"--resume", "list"});
  EXPECT_EQ(list.status, 0);
  EXPECT_NE(list.out.find("1  "), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("ended by the program"), std::string::npos) << list.out;
}

TEST(Journal, TheFiveNewestUnsavedRunsAreKept) {
  TempDir dir;
  SeedFonts(dir.path);
  for (int i = 0; i < 7; ++i) {
    std::string script = "\"rt\"\nEnter\n";
    for (int k = 0; k < i; ++k) script += "Right\n";
    Outcome r = Tegn(dir.path, script + "Esc\n\"fa\"\n", {"--journal"});
    ASSERT_EQ(r.status, 0);
  }
  EXPECT_EQ(Journals(dir.path).size(), hosts::KeptJournals);
  Outcome none = Tegn(dir.path, "", {"--resume", "6"});
  EXPECT_EQ(none.status, hosts::ExitData);
  EXPECT_EQ(none.err, "tegn: --resume 6: only 5 runs to resume (tegn --resume list)\n");
}

TEST(Journal, UndoGoesBackThroughTheResumedHistory) {
  const std::string edits = "\"rt\"\nEnter\nRight\nEnter\nUp\n";
  TempDir cut, plain;
  SeedFonts(cut.path);
  SeedFonts(plain.path);
  Outcome a = Tegn(cut.path, edits, {"--journal"});
  ASSERT_EQ(a.status, hosts::ExitKeysExhausted);
  Outcome b = Tegn(cut.path, "Undo\nUndo\nRedo\n" + SaveAndQuit, {"--resume"});
  ASSERT_EQ(b.status, 0) << b.err;
  Outcome c = Tegn(plain.path, "\"rt\"\nEnter\nRight\n" + SaveAndQuit, {});
  ASSERT_EQ(c.status, 0);
  EXPECT_TRUE(Files(cut.path) == Files(plain.path));
}

// Rewrites the header's program version, with its CRC made anew.
void Reversion(const fs::path& path, const std::string& from, const std::string& to) {
  ASSERT_EQ(from.size(), to.size());
  std::string bytes = ReadFile(path);
  const std::size_t at = bytes.find(from);
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, from.size(), to);
  const auto size = static_cast<uint32_t>(static_cast<uint8_t>(bytes[0]) | static_cast<uint8_t>(bytes[1]) << 8);
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data() + 4), size);
  for (int i = 0; i < 4; ++i) bytes[4 + size + static_cast<std::size_t>(i)] = static_cast<char>(crc >> (8 * i));
  WriteFile(path, bytes);
}

TEST(Journal, BadJournalsAreRefusedWithOneLineAndKept) {
  TempDir dir;
  SeedFonts(dir.path);
  Outcome a = Tegn(dir.path, "\"rt\"\nEnter\nEsc\n", {"--journal", "--screen", "small"});
  ASSERT_EQ(a.status, hosts::ExitKeysExhausted);
  ASSERT_EQ(Journals(dir.path).size(), 1u);
  const fs::path path = Journals(dir.path)[0];
  const std::string bytes = ReadFile(path);
  auto refused = [&](const std::vector<std::string>& args, const std::string& says) {
    Outcome r = Tegn(dir.path, "\"fg\"\n\"fa\"\n", args);
    EXPECT_EQ(r.status, hosts::ExitData) << says;
    EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(ReadFile(dir.path / "normal.set"), ReadFile(testsupport::FontsDir() / "normal.set"));
    EXPECT_TRUE(fs::exists(path));
  };
  refused({"--resume"}, "was made on another machine (--screen small): give the same options to resume it; it is kept");
  EXPECT_EQ(ReadFile(path), bytes);

  Reversion(path, hosts::ReplayVersion, "tegn replay 0");
  refused({"--resume", "--screen", "small"}, "was written by another version of tegn (tegn replay 0); it is kept");

  WriteFile(path, "not a journal at all");
  refused({"--resume", "--screen", "small"}, "is not a tegn journal; it is kept");
  EXPECT_EQ(ReadFile(path), "not a journal at all");

  // A byte changed in a record: its CRC fails, and it is read as a torn
  // tail (the run resumes from before it), as a power cut would leave it.
  std::string wrong = bytes;
  wrong[bytes.size() - 40] = static_cast<char>(bytes[bytes.size() - 40] ^ 0x40);
  WriteFile(path, wrong);
  Outcome list = Tegn(dir.path, "", {"--resume", "list"});
  EXPECT_NE(list.out.find("(torn tail dropped)"), std::string::npos) << list.out;
  Outcome r = Tegn(dir.path, SaveAndQuit, {"--resume", "--screen", "small"});
  EXPECT_EQ(r.status, 0) << r.err;
}

TEST(Journal, ATornTailIsDroppedAndTheRunResumesBeforeIt) {
  const std::string edits = "\"rt\"\nEnter\nRight\nEnter\nDown\nEnter\n";
  TempDir dir;
  SeedFonts(dir.path);
  Outcome a = Tegn(dir.path, edits, {"--journal"});
  ASSERT_EQ(a.status, hosts::ExitKeysExhausted);
  const fs::path path = Journals(dir.path).at(0);
  const std::string whole = ReadFile(path);
  const std::size_t keys = JournalKeys(path);
  ASSERT_EQ(keys, 7u);
  // Cut in the middle of its last record (the run's end).
  fs::resize_file(path, whole.size() - 3);
  hosts::JournalRead r;
  std::string why;
  ASSERT_TRUE(hosts::ReadJournal(path, r, why)) << why;
  EXPECT_TRUE(r.torn);
  EXPECT_FALSE(r.endRecorded);
  EXPECT_EQ(r.timeline.keys.size() + r.lastKeys.size(), 7u);
  Outcome b = Tegn(dir.path, SaveAndQuit, {"--resume"});
  ASSERT_EQ(b.status, 0) << b.err;
  TempDir plain;
  SeedFonts(plain.path);
  Outcome c = Tegn(plain.path, edits + SaveAndQuit, {});
  EXPECT_TRUE(Files(dir.path) == Files(plain.path));
}

#if defined(__SANITIZE_ADDRESS__)
constexpr int Kills = 12;
#else
constexpr int Kills = 40;
#endif

// tegn started as its own process on the script in dir/keys, killed after
// `after` (or waited for when that is negative).
void RunAndKill(const fs::path& dir, std::chrono::microseconds after) {
  const std::string program = TEGN_PROGRAM;
  const std::string d = dir.string(), keys = (dir / "keys").string(), log = (dir / "log").string();
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (std::freopen(log.c_str(), "w", stdout)) std::freopen(log.c_str(), "a", stderr);
    ::execl(program.c_str(), program.c_str(), "--dir", d.c_str(), "--keys", keys.c_str(), "--journal",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  if (after.count() >= 0) {
    std::this_thread::sleep_for(after);
    ::kill(pid, SIGKILL);
  }
  int st = 0;
  ::waitpid(pid, &st, 0);
}

TEST(Journal, AKilledRunResumesToItsLastDurableKey) {
  const int n = std::getenv("TEGN_KILLS") ? std::atoi(std::getenv("TEGN_KILLS")) : Kills;
  std::mt19937 random(2027);
  const std::vector<std::string> keys = RandomKeys(random, 3000);
  // How long a whole run takes, to kill the runs at moments within it.
  TempDir whole;
  SeedFonts(whole.path);
  WriteFile(whole.path / "keys", Script(keys, keys.size()));
  const auto t0 = std::chrono::steady_clock::now();
  RunAndKill(whole.path, std::chrono::microseconds(-1));
  const auto span = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0);
  int resumed = 0;
  for (int i = 0; i < n; ++i) {
    TempDir dir;
    SeedFonts(dir.path);
    WriteFile(dir.path / "keys", Script(keys, keys.size()));
    const auto after = std::chrono::microseconds(random() % static_cast<uint32_t>(span.count() * 3 / 2 + 1000));
    RunAndKill(dir.path, after);
    const std::vector<fs::path> journals = Journals(dir.path);
    if (journals.empty()) continue;  // killed before the journal was made
    hosts::JournalRead read;
    std::string why;
    if (!hosts::ReadJournal(journals[0], read, why)) {
      // Only a journal cut inside its first record is no journal.
      EXPECT_LT(fs::file_size(journals[0]), 64u) << why;
      continue;
    }
    const std::size_t taken = read.timeline.keys.size() + read.lastKeys.size();
    Outcome r = Tegn(dir.path, SaveAndQuit, {"--resume"});
    ASSERT_EQ(r.status, 0) << r.err << " (killed after " << after.count() << " us, " << taken << " keys)";
    TempDir plain;
    SeedFonts(plain.path);
    Outcome p = Tegn(plain.path, Script(keys, taken) + SaveAndQuit, {});
    ASSERT_EQ(p.status, 0);
    EXPECT_TRUE(Files(dir.path) == Files(plain.path)) << "killed after " << after.count() << " us, " << taken << " keys";
    ++resumed;
    if (HasFailure()) return;
  }
  RecordProperty("resumed", resumed);
  EXPECT_GT(resumed, n / 4);
}

}  // namespace
