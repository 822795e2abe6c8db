// make install into a staging folder, the installed tegn in an empty folder,
// and make uninstall, through the scripts the Makefile runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/install/process.h"
#include "tests/support/rig.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;

// Paths come out relative to `root`, so stage/usr/bin/tegn is listed as usr/bin/tegn. The
// directory iterator promises no order, hence the sort before a whole list is compared. Folders
// are left out, even empty ones, and a missing `root` makes the iterator throw.
std::vector<std::string> FilesUnder(const fs::path& root) {
  std::vector<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (!e.is_directory()) files.push_back(fs::relative(e.path(), root).string());
  std::sort(files.begin(), files.end());
  return files;
}

// The steps lean on each other: the staged files are run, then thinned out, then uninstalled
// through the same record path the install was given.
TEST(Install, StagedTegnRunsInAnEmptyFolderAndUninstallRemovesIt) {
  testsupport::TempDir t;
  // The key script, report and record go beside `stage` and `work`, not into them, because both
  // folders are later compared with exact file lists.
  const fs::path stage = t.path / "stage", record = t.path / "installed.txt", work = t.path / "work";
  fs::create_directory(stage);
  fs::create_directory(work);
  const installtest::Ran installed =
      installtest::Run(t.path, {"sh", TEGN_SOURCE_DIR "/tools/install.sh", TEGN_BUILD_DIR, "/usr", record.string()},
                       {"DESTDIR=" + stage.string()});
  ASSERT_EQ(installed.status, 0) << installed.out << installed.err;
  // Must stay in the byte order of std::sort: '-' (0x2D) comes before '.' (0x2E), so
  // tegn-convert.1 stands ahead of tegn.1.
  const std::vector<std::string> expected = {
      "usr/bin/tegn",
      "usr/bin/tegn-convert",
      "usr/share/applications/tegn.desktop",
      "usr/share/icons/hicolor/scalable/apps/tegn.svg",
      "usr/share/man/man1/tegn-convert.1",
      "usr/share/man/man1/tegn.1",
      "usr/share/tegn/8x8font.SET",
      "usr/share/tegn/normal.set",
  };
  ASSERT_EQ(FilesUnder(stage), expected);
  EXPECT_EQ(ReadFile(stage / "usr/share/tegn/normal.set"), ReadFile(testsupport::FontsDir() / "normal.set"));
  EXPECT_EQ(ReadFile(stage / "usr/share/tegn/8x8font.SET"), ReadFile(testsupport::FontsDir() / "8x8font.SET"));

  // A validator that cannot be started fails here too, since Run then leaves the status at -1.
  const installtest::Ran desktop =
      installtest::Run(t.path, {"desktop-file-validate", (stage / "usr/share/applications/tegn.desktop").string()});
  EXPECT_EQ(desktop.status, 0) << desktop.out << desktop.err;
  EXPECT_EQ(desktop.out + desktop.err, "");

  // In a folder with no fonts: the shipped ones are read, "Gem font" saves
  // normal.set into the folder, "Afslut" ends with 0.
  const std::string tegn = (stage / "usr/bin/tegn").string();
  testsupport::WriteFile(t.path / "keys", "\"F\" \"G\" \"F\" \"A\"\n");
  const installtest::Ran run = installtest::Run(
      work, {tegn, "--host", "headless", "--keys", (t.path / "keys").string(), "--report", (t.path / "r.json").string()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_NE(ReadFile(t.path / "r.json").find("\"graf_error\": null"), std::string::npos) << ReadFile(t.path / "r.json");
  // Run has removed its own .out, .err and .in from `work` by now, so the saved font must be the
  // only file left.
  EXPECT_EQ(FilesUnder(work), std::vector<std::string>{"normal.set"});
  EXPECT_EQ(ReadFile(work / "normal.set"), ReadFile(testsupport::FontsDir() / "normal.set"));

  const installtest::Ran version = installtest::Run(work, {tegn, "--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("tegn ") + TEGN_VERSION + "\n");

  // Without the shipped start-up font anywhere: the program's own message,
  // status 0, and tegn's line naming both folders.
  fs::remove(work / "normal.set");
  fs::remove(stage / "usr/share/tegn/normal.set");
  const installtest::Ran missing = installtest::Run(work, {tegn, "--host", "headless", "--keys", (t.path / "keys").string()});
  EXPECT_EQ(missing.status, 0);
  EXPECT_NE(missing.out.find("KAV-font: Fonten findes ikke i aktive bibliotek"), std::string::npos) << missing.out;
  EXPECT_NE(missing.err.find("tegn: no normal.set in " + work.string() + " nor in " +
                             (stage / "usr/share/tegn").string()),
            std::string::npos)
      << missing.err;

  // normal.set was deleted from the stage above, so the uninstall must also end with 0 when an
  // installed file is already gone.
  const installtest::Ran removed = installtest::Run(t.path, {"sh", TEGN_SOURCE_DIR "/tools/uninstall.sh", record.string()});
  EXPECT_EQ(removed.status, 0) << removed.err;
  EXPECT_EQ(FilesUnder(stage), std::vector<std::string>{});
  // The empty list above does not prove this, since FilesUnder passes over folders.
  EXPECT_FALSE(fs::exists(stage / "usr/share/tegn"));
  EXPECT_FALSE(fs::exists(record));
}

}  // namespace
