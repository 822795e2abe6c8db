// The editor itself through tegn's headless host: start-up, a script, the
// dumps and the report.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "editor/program.h"
#include "hosts/core/app.h"
#include "tests/support/headless.h"
#include "tests/support/screenread.h"

namespace {

using testsupport::ReadFile;

// Each run writes its text dump, graphics dump and report under the same names, so a test that
// runs more than once must read them before the next run.
struct EditorHeadless : testsupport::HeadlessEditor {
  int Run(const std::string& script) {
    return RunTegn(script, {"--dump-text", Path("screen.txt"), "--dump-graphics", Path("screen.pbm"), "--report",
                            Path("report.json")});
  }
};

TEST_F(EditorHeadless, StartsWithNormalSetAndEndsWithAfslut) {
  // The !graphics directive is not a key: only f and a count, hence keys_read 2 in the report.
  EXPECT_EQ(Run("!graphics " + Path("menu.pbm") + " \"fa\""), 0);
  EXPECT_EQ(err, "");
  EXPECT_EQ(ReadFile(Path("report.json")),
            "{\"ended\": true, \"exit_code\": 0, \"keys_read\": 2, \"keys_left\": 0, "
            "\"text_mode\": true, \"bells\": 0, \"graf_error\": null}\n");
  // The menu was drawn in graphics: the dump taken before the first key.
  std::string pbm = ReadFile(Path("menu.pbm"));
  ASSERT_EQ(pbm.substr(0, 11), "P4\n720 344\n");
  // The menu bar in the window's second text row: the first item chosen
  // (drawn plain), the others inverted.
  EXPECT_EQ(testsupport::PbmText(pbm, 1, 1, 7), "Pr\x9Bve  ");
  EXPECT_EQ(testsupport::PbmText(pbm, 9, 1, 50, true), "Filer   Rediger tegn   nyt Tegn  +1 tegn   -1 tegn");
}

TEST_F(EditorHeadless, WithoutNormalSetTheMessageReachesStandardOutput) {
  std::filesystem::remove(Path("normal.set"));
  // An empty script does not give 124 here, because the program ends on the font error before it
  // asks for a key.
  EXPECT_EQ(Run(""), 0);
  EXPECT_NE(out.find("Fejl ved anvendelsen af KAV-graf :"), std::string::npos);
  EXPECT_NE(out.find("KAV-font: Fonten findes ikke i aktive bibliotek"), std::string::npos);
  EXPECT_EQ(ReadFile(Path("screen.txt")).substr(0, 35), "Fejl ved anvendelsen af KAV-graf :\n");
  // Exit code 0 as after "Afslut"; the report tells the two apart.
  EXPECT_NE(ReadFile(Path("report.json")).find("\"graf_error\": 6}"), std::string::npos) << ReadFile(Path("report.json"));
}

TEST_F(EditorHeadless, MissingFontsAreNamedOnStandardErrorWithTheWayOut) {
  struct Case {
    const char* name;
    std::vector<std::string> removed;
    const char* missing;
    const char* message;  // the program's own line
  };
  const Case cases[] = {
      {"NoNormalSet", {"normal.set"}, "normal.set", "KAV-font: Fonten findes ikke i aktive bibliotek"},
      {"Neither", {"normal.set", "8x8font.SET"}, "8x8font.SET and normal.set",
       "KAV-graf: Systemfonten findes ikke i aktive bibliotek"},
  };
  // Files stay removed from one case to the next, so the order matters: the first case needs
  // 8x8font.SET in place, and the second finds normal.set already gone, which remove accepts.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& f : c.removed) std::filesystem::remove(Path(f));
    out.clear();
    err.clear();
    EXPECT_EQ(Run(""), 0);
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
    EXPECT_EQ(err, "tegn: no " + std::string(c.missing) + " in " + dir.path.string() +
                       ": tegn needs 8x8font.SET and normal.set in the folder it runs in; `make run` puts them "
                       "in work/ and starts tegn there, and later `build/tegn --dir work` finds them\n");
  }
}

TEST_F(EditorHeadless, AFontNameInAnotherCaseIsNoMissingFont) {
  std::filesystem::rename(Path("normal.set"), Path("NORMAL.SET"));
  EXPECT_EQ(Run("\"fa\""), 0);
  // The exit code is 0 with a missing font too, so the empty err is what shows that the font was
  // found.
  EXPECT_EQ(err, "");
}

TEST_F(EditorHeadless, AFailedHentFontRingsTheBellInTheReport) {
  struct Case {
    const char* name;
    const char* fontName;
    const char* bells;
  };
  // Both cases type the same keys around the name, so the second shows that the bell comes from
  // the failed load and not from the typing. The comma keeps 1 from matching 10.
  const Case cases[] = {{"Missing", "missing", "\"bells\": 1,"}, {"Loaded", "normal", "\"bells\": 0,"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Run(std::string("\"fn\" Ctrl-Y \"") + c.fontName + "\" Enter \"h\" Esc \"fa\""), 0);
    const std::string report = ReadFile(Path("report.json"));
    EXPECT_NE(report.find(c.bells), std::string::npos) << report;
  }
}

TEST_F(EditorHeadless, CtrlBreakEndsWith255AndTheRunTimeLine) {
  EXPECT_EQ(Run("\"r\" Ctrl-Break"), 255);
  EXPECT_NE(out.find("^C"), std::string::npos);
  // The number that ends the program's message is the exit status, 255.
  EXPECT_NE(out.find("K\xC3\xB8rselsfejl ved KAV-graf (se s. 467):255"), std::string::npos);
}

TEST_F(EditorHeadless, ScriptRunningOutLeavesTheMenuWaiting) {
  // No key chooses Afslut, so after r, t, Enter and Esc the program asks for a fifth key that is
  // not there. The run stops with 124, and the report is still written, with ended false.
  EXPECT_EQ(Run("\"rt\" Enter Esc"), 124);
  EXPECT_EQ(err, "tegn: keys exhausted\n");
  EXPECT_NE(ReadFile(Path("report.json")).find("\"ended\": false"), std::string::npos);
}

}  // namespace
