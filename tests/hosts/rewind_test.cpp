// Undo and redo through the headless host: a run with Undo and Redo in its
// script must end exactly as the run of the keys that remain, and a rewind
// never touches the files on the disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "editor/program.h"
#include "hosts/core/app.h"
#include "hosts/core/session.h"
#include "machine/record.h"
#include "tests/support/checkpointmode.h"
#include "tests/support/headless.h"
#include "tests/support/keytable.h"
#include "tests/support/rig.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// One run of the editor in its own folder, with what it left.
struct Outcome {
  int status = 0;
  std::string text, graphics, report, err;
  std::map<std::string, std::string> files;  // the folder's files afterwards
  std::map<std::string, std::string> dumps;  // the script's own dumps
  hosts::Timeline timeline;
};

using testsupport::SeedFonts;

using testsupport::CheckpointMode;

std::string Without(std::string report, const char* field) {
  auto a = report.find(std::string("\"") + field + "\"");
  if (a == std::string::npos) return report;
  auto b = report.find_first_of(",}", a);
  return report.erase(a, b - a);
}

// "@/" in the script stands for the run's folder (for its dumps).
Outcome RunScript(std::string script) {
  TempDir dir;
  SeedFonts(dir.path);
  for (auto at = script.find("@/"); at != std::string::npos; at = script.find("@/"))
    script.replace(at, 2, dir.path.string() + "/");
  Outcome o;
  hosts::Session s;
  s.options.dir = dir.path.string();
  s.options.keys = (dir.path / "keys").string();
  hosts::KeyScript parsed = hosts::ParseKeyScript(script);
  EXPECT_EQ(parsed.error, "") << script;
  s.script = parsed.items;
  s.io = hosts::HostIo{[](std::string_view) {}, [&o](std::string_view t) { o.err += t; }};
  s.options.dumpText = (dir.path / "out.txt").string();
  s.options.dumpGraphics = (dir.path / "out.pbm").string();
  s.options.report = (dir.path / "out.json").string();
  machine::Machine m;
  o.status = hosts::RunSession(s, m, &editor::Program, nullptr);
  o.text = ReadFile(dir.path / "out.txt");
  o.graphics = ReadFile(dir.path / "out.pbm");
  o.report = Without(ReadFile(dir.path / "out.json"), "keys_left");
  for (const auto& e : fs::directory_iterator(dir.path)) {
    std::string name = e.path().filename().string();
    if (name == "keys" || name.rfind("out.", 0) == 0) continue;
    auto ext = e.path().extension();
    (ext == ".pbm" || ext == ".txt" ? o.dumps : o.files)[name] = ReadFile(e.path());
  }
  o.timeline = std::move(s.rewind);
  return o;
}

// The keys the live program had taken at the end, as a script.
std::string TakenKeys(const hosts::Timeline& t) {
  std::string out;
  std::size_t end = hosts::StepStart(t, t.position);
  for (std::size_t i = 0; i < end; ++i) {
    const auto& k = t.keys[i];
    if (k.flags & hosts::KeyCtrlBreak) out += "Ctrl-Break\n";
    else out += "key:" + std::to_string(k.ch) + "," + std::to_string(k.scan) + "\n";
  }
  return out;
}

void ExpectSameEnd(const Outcome& a, const Outcome& b, bool files, const std::string& script) {
  EXPECT_EQ(a.status, b.status) << script;
  EXPECT_EQ(a.report, b.report) << script;
  EXPECT_TRUE(a.text == b.text) << "text screens differ\n" << script;
  EXPECT_TRUE(a.graphics == b.graphics) << "frame buffers differ\n" << script;
  if (files) {
    EXPECT_EQ(a.files.size(), b.files.size()) << script;
    for (const auto& [name, bytes] : a.files) {
      auto it = b.files.find(name);
      ASSERT_NE(it, b.files.end()) << name << "\n" << script;
      EXPECT_TRUE(it->second == bytes) << name << " differs\n" << script;
    }
  }
}

// Undo and redo by edit: each script ends as the script without the keys it
// undid (frame buffer, text screen, report and files), with the note said.
struct ByEdit {
  const char* name;
  const char* script;   // with Undo and Redo
  const char* without;  // the same keys with the undone ones taken out
  const char* note;
};
const ByEdit ByEditCases[] = {
    {"the moves after an edit go with it", "\"rt\" Enter Right Right Up Undo", "\"rt\"", "4 keys undone"},
    {"moves alone are nothing to undo", "\"rt\" Right Up Left Undo", "\"rt\" Right Up Left", "nothing to undo"},
    {"nothing to redo after the last key", "\"rt\" Enter Redo", "\"rt\" Enter", "nothing to redo"},
    {"undo then redo changes nothing", "\"rt\" Enter Right Right Undo Redo", "\"rt\" Enter Right Right",
     "3 keys redone"},
    {"redo stops before the next edit", "\"rt\" Enter Right Enter Up Undo Undo Redo", "\"rt\" Enter Right",
     "2 keys redone"},
    {"two undos, two edits", "\"rt\" Enter Up Enter Down Down Undo Undo", "\"rt\"", "2 keys undone"},
    {"a row deleted", "\"rt\" Enter F2 Down Undo Esc", "\"rt\" Enter Esc", "2 keys undone"},
    {"a column inserted", "\"rt\" Enter F5 Undo Right", "\"rt\" Enter Right", "1 key undone"},
    {"the sample text", "\"pn\" \"xyz\" Enter Undo Esc", "\"pn\" \"xyz\" Esc", "1 key undone"},
    {"the font's name", "\"fn\" \"abc\" Enter Undo Esc", "\"fn\" \"abc\" Esc", "1 key undone"},
    {"a paste", "\"rk\" \"+\" \"rp\" Undo Esc", "\"rk\" \"+\" \"r\" Esc", "1 key undone"},
    {"a new font", "\"ff\" Enter Enter Enter Enter Enter Enter Undo Esc", "\"ff\" Enter Enter Enter Enter Enter Esc",
     "1 key undone"},
    {"a redo after a new key", "\"rt\" Enter Undo Right Redo", "\"rt\" Right", "nothing to redo"},
    {"undo at the start", "Undo \"rt\"", "\"rt\"", "nothing to undo"},
};

TEST(Rewind, ByEditEndsAsTheScriptWithoutTheUndoneKeys) {
  for (const ByEdit& c : ByEditCases) {
    Outcome undone = RunScript(c.script);
    Outcome plain = RunScript(c.without);
    ExpectSameEnd(undone, plain, true, c.name);
    EXPECT_EQ(undone.timeline.note, c.note) << c.name;
    EXPECT_EQ(undone.err, plain.err) << c.name;
  }
}

TEST(Rewind, ACheckpointResumedEndsAsTheReplayFromTheStart) {
  // Checkpoints at every wait: each undo and redo resumes one (the redo one
  // ahead of the live position) and ends as the replay without any.
  for (const ByEdit& c : ByEditCases) {
    Outcome fromStart, resumed;
    {
      CheckpointMode off("off");
      fromStart = RunScript(c.script);
    }
    {
      CheckpointMode every("every");
      resumed = RunScript(c.script);
    }
    ExpectSameEnd(resumed, fromStart, true, c.name);
    EXPECT_EQ(resumed.timeline.note, fromStart.timeline.note) << c.name;
    EXPECT_EQ(resumed.err, fromStart.err) << c.name;
    EXPECT_EQ(fromStart.timeline.checkpoints.taken, 0u) << c.name;
    // Moved: by the last undo or redo, or by an undo before a "nothing to redo".
    const std::string_view note = c.note;
    const bool moved = note.find("nothing") == std::string_view::npos ||
                       (std::string_view(c.script).find("Undo") != std::string_view::npos && note != "nothing to undo");
    EXPECT_EQ(resumed.timeline.checkpoints.restored > 0, moved) << c.name;
  }
}

TEST(Rewind, CheckpointsThinOutWithinTheirBudget) {
  // 3,000 keys of editing with a checkpoint at every wait and room for a
  // few dozen: the oldest give way, and undos far back and redos forward
  // still end as the replay from the start.
  std::mt19937 random(11);
  const char* keys[] = {"Up", "Down", "Left", "Right", "Enter", "Enter", "F2", "F3", "F4", "F5", "PgDn"};
  std::string script = "\"rt\"\n";
  for (int i = 0; i < 3000; ++i) script += std::string(keys[random() % std::size(keys)]) + "\n";
  for (int i = 0; i < 40; ++i) script += "Undo\n";
  script += "Redo\nRedo\nRedo\nUndo\nUp\nEnter\n";
  Outcome fromStart, thinned;
  {
    CheckpointMode off("off");
    fromStart = RunScript(script);
  }
  constexpr std::size_t Budget = 2 << 20;
  {
    CheckpointMode every("every", std::to_string(Budget).c_str());
    thinned = RunScript(script);
  }
  ExpectSameEnd(thinned, fromStart, true, "thinned checkpoints");
  EXPECT_EQ(thinned.timeline.note, fromStart.timeline.note);
  const hosts::Checkpoints& c = thinned.timeline.checkpoints;
  EXPECT_GT(c.taken, 3000u);
  EXPECT_GT(c.dropped, 2000u);
  EXPECT_GT(c.restored, 40u);
  // Over the budget only by what is never dropped: the first, the last and
  // the one just taken.
  EXPECT_LE(c.peakBytes, Budget + (1u << 20)) << c.peakBytes;
}

TEST(Rewind, UndoOfF2BringsTheRowBack) {
  // In the glyph editor of "A": a pixel set on the top row, then F2 deletes
  // that row; the undo gives the screen of the run without the F2.
  const std::string before = "\"rt\" Enter Enter Right Enter ";
  Outcome undone = RunScript(before + "F2 Undo !graphics @/x.pbm Esc \"fa\"");
  Outcome plain = RunScript(before + "Esc \"fa\"");
  ExpectSameEnd(undone, plain, true, "F2 Undo");
  EXPECT_EQ(undone.err, "");
  EXPECT_EQ(undone.timeline.note, "1 key undone");
}

TEST(Rewind, KeysThatChangeNothingAreSteppedOverInOneGo) {
  // In the glyph editor the cursor goes to the top left corner of the grid
  // and sets the pixel there; Up and Left are then refused and change
  // nothing, so one undo takes them back with the toggle before them.
  std::string corner = "\"rt\" ";
  for (int i = 0; i < 40; ++i) corner += "Up Left ";
  Outcome undone = RunScript(corner + "Enter Up Up Left Undo Esc \"fa\"");
  Outcome plain = RunScript(corner + "Esc \"fa\"");
  ExpectSameEnd(undone, plain, true, "Enter Up Up Left Undo");
  EXPECT_EQ(undone.timeline.note, "4 keys undone");
}

TEST(Rewind, RedoGoesForwardAgainUntilANewKey) {
  const std::string start = "\"rt\" Enter Enter Enter Right Enter ";
  Outcome redone = RunScript(start + "Undo Undo Redo !text @/t.txt Esc \"fa\"");
  Outcome plain = RunScript(start + "Undo Esc \"fa\"");
  ExpectSameEnd(redone, plain, true, "Undo Undo Redo");
  // After a new key there is nothing to redo.
  Outcome fresh = RunScript(start + "Undo Down Redo Esc \"fa\"");
  EXPECT_EQ(fresh.timeline.note, "nothing to redo");
  Outcome plainFresh = RunScript("\"rt\" Enter Enter Enter Right Down Esc \"fa\"");
  ExpectSameEnd(fresh, plainFresh, true, "Undo Down Redo");
}

TEST(Rewind, UndoAfterASaveLeavesTheFileAsSaved) {
  // A pixel set in "A", the font saved with "Gem font"; the undo of the key
  // "g" shows the screen before it (the Filer menu open), and the file stays
  // as it was saved.
  const std::string edit = "\"rt\" Enter Esc ";
  Outcome saved = RunScript(edit + "\"fg\" Undo !graphics @/u.pbm Esc Esc \"fa\"");
  Outcome plainSaved = RunScript(edit + "\"fg\" Esc \"fa\"");
  Outcome menuOpen = RunScript(edit + "\"f\" !graphics @/u.pbm Esc Esc \"fa\"");
  ASSERT_EQ(saved.status, 0) << saved.err;
  EXPECT_EQ(saved.err, "");
  EXPECT_EQ(saved.timeline.undoneSaves, 1u);
  ASSERT_TRUE(saved.files.count("normal.set"));
  EXPECT_TRUE(saved.files["normal.set"] == plainSaved.files["normal.set"]);
  EXPECT_FALSE(saved.files["normal.set"] == ReadFile(testsupport::FontsDir() / "normal.set"));
  ASSERT_TRUE(saved.dumps.count("u.pbm"));
  EXPECT_TRUE(saved.dumps["u.pbm"] == menuOpen.dumps["u.pbm"]);
}

TEST(Rewind, NothingToUndoAtTheStart) {
  Outcome o = RunScript("Undo Redo \"fa\"");
  Outcome plain = RunScript("\"fa\"");
  ExpectSameEnd(o, plain, true, "Undo Redo at the start");
  EXPECT_EQ(o.timeline.note, "nothing to redo");
}

TEST(Rewind, AnEndedRunIsNotBroughtBack) {
  Outcome o = RunScript("\"fa\" Undo");
  EXPECT_EQ(o.status, 0);
  EXPECT_NE(o.report.find("\"ended\": true"), std::string::npos);
}

TEST(Rewind, AReplayThatComesElsewhereIsReportedAndTheRunGoesOnUnrewound) {
  // A host that, once the keys are used up, spoils the record of the state
  // the undo would go back to, then asks for the undo: the replay cannot
  // match it, so the run goes back to where it was.
  TempDir dir;
  SeedFonts(dir.path);
  hosts::Session s;
  s.options.dir = dir.path.string();
  s.script = hosts::ParseKeyScript("\"rt\" Enter Right Enter").items;
  std::string err;
  s.io = hosts::HostIo{[](std::string_view) {}, [&err](std::string_view t) { err += t; }};
  int waits = 0;
  uint32_t keysBefore = 0, keysAfter = 0;
  uint64_t screenBefore = 0, screenAfter = 0;
  hosts::Device d;
  d.wait = [&](machine::Machine& m) {
    if (waits++ == 0) {
      keysBefore = m.keysRead;
      screenBefore = machine::ScreenSignature(m);
      std::size_t target = hosts::UndoTarget(s.rewind);
      ASSERT_LT(target, s.rewind.position);
      s.rewind.startHash ^= 1;
      for (uint32_t& h : s.rewind.editHashes) h ^= 1;
      s.rewind.request = -1;
      return;
    }
    keysAfter = m.keysRead;
    screenAfter = machine::ScreenSignature(m);
    machine::Stop(124);
  };
  machine::Machine m;
  hosts::RunSession(s, m, &editor::Program, &d);
  EXPECT_NE(err.find("tegn: the replay did not come to the same state (the program's work differs); going on without "
                     "the rewind"),
            std::string::npos)
      << err;
  EXPECT_EQ(waits, 2);
  EXPECT_EQ(keysAfter, keysBefore);
  EXPECT_EQ(screenAfter, screenBefore);
  EXPECT_EQ(s.rewind.position, 5u);
}

// Random scripts from the soak's keys with undos and redos among them.
struct RandomScripts : ::testing::TestWithParam<int> {};

#if defined(__SANITIZE_ADDRESS__)
constexpr int ScriptsPerShard = 25;
#else
constexpr int ScriptsPerShard = 250;
#endif

TEST_P(RandomScripts, EndAsTheKeysThatRemain) {
  // Two shards for each of the checkpoints' policies.
  const auto& policy = testsupport::CheckpointPolicies[GetParam() % 4];
  CheckpointMode mode(policy[0], policy[1]);
  std::mt19937 random(static_cast<uint32_t>(1000 + GetParam()));
  int comparedFiles = 0;
  for (int n = 0; n < ScriptsPerShard; ++n) {
    std::string script;
    int keys = 50 + static_cast<int>(random() % 451);
    for (int k = 0; k < keys; ++k) {
      uint32_t r = random() % 100;
      if (r < 6) script += "Undo\n";
      else if (r < 8) script += "Redo\n";
      else script += std::string(testsupport::PickKey(random()).token) + "\n";
    }
    Outcome undone = RunScript(script);
    ASSERT_EQ(undone.err.find("replay"), std::string::npos) << undone.err << script;
    Outcome plain = RunScript(undone.timeline.on ? TakenKeys(undone.timeline) : script);
    // Files saved by keys that were undone stay on the disk, so only runs
    // that undid no save can be compared file for file (and after such a
    // save a load may read what it saved).
    if (undone.timeline.undoneSaves > 0) continue;
    ++comparedFiles;
    ExpectSameEnd(undone, plain, true, script);
    if (HasFailure()) return;
  }
  RecordProperty("compared", comparedFiles);
}

INSTANTIATE_TEST_SUITE_P(Shards, RandomScripts, ::testing::Range(0, 8));

}  // namespace
