// The programs' version line and their manual pages, as a user meets them.
#include <gtest/gtest.h>

#include <string>

#include "tests/install/process.h"
#include "tests/support/rig.h"

#ifndef TEGN_VERSION
#error "the build gives TEGN_VERSION, the project's version"
#endif

namespace {

TEST(Version, BothProgramsPrintTheProjectsVersionOnOneLine) {
  testsupport::TempDir dir;
  // Pairs the path to run with the name the program must print, which is the bare name and not the
  // path.
  for (const auto& [program, name] : {std::pair{TEGN_PROGRAM, "tegn"}, std::pair{TEGN_CONVERT_PATH, "tegn-convert"}}) {
    SCOPED_TRACE(name);
    const installtest::Ran r = installtest::Run(dir.path, {program, "--version"});
    EXPECT_EQ(r.status, 0);
    // Comparing the whole output, newline included, rules out a second line or a missing line end.
    EXPECT_EQ(r.out, std::string(name) + " " + TEGN_VERSION + "\n");
    EXPECT_EQ(r.err, "");
  }
}

TEST(Version, TheUsageNamesTheVersionOption) {
  testsupport::TempDir dir;
  // Only standard output is searched, so a usage text sent to standard error would fail.
  for (const char* program : {TEGN_PROGRAM, TEGN_CONVERT_PATH}) {
    SCOPED_TRACE(program);
    const installtest::Ran r = installtest::Run(dir.path, {program, "--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("--version"), std::string::npos) << r.out;
  }
}

// mandoc's lint and man-db's own formatter with its warnings both find
// nothing to say about either page.
TEST(ManPages, RenderWithoutWarnings) {
  testsupport::TempDir dir;
  // A missing formatter fails the test instead of skipping it, so the pages cannot go unchecked
  // unnoticed.
  ASSERT_TRUE(installtest::Have("mandoc")) << "mandoc is missing: tools/deps.sh installs it";
  ASSERT_TRUE(installtest::Have("man")) << "man is missing: tools/deps.sh installs man-db";
  for (const char* page : {"tegn.1", "tegn-convert.1"}) {
    SCOPED_TRACE(page);
    const std::string path = std::string(TEGN_MAN_DIR) + "/" + page;
    const installtest::Ran lint = installtest::Run(dir.path, {"mandoc", "-Tlint", "-W", "warning", path});
    EXPECT_EQ(lint.status, 0) << lint.out << lint.err;
    // Output is checked apart from the status, so a message printed by a run that ends with 0
    // still fails.
    EXPECT_EQ(lint.out + lint.err, "");
    // With -l the page is read from this path, not looked up among the installed manuals. The
    // pager is cat, so nothing waits for a key, and the fixed width and locale keep the caller's
    // settings out of the result.
    const installtest::Ran man = installtest::Run(dir.path, {"man", "--warnings", "-l", path}, {"MANWIDTH=80", "MANPAGER=cat",
                                                                                      "PAGER=cat", "LC_ALL=C.UTF-8"});
    EXPECT_EQ(man.status, 0) << man.err;
    EXPECT_EQ(man.err, "");
    // Silence on standard error would also fit a page that rendered empty, so two section headings
    // must appear in the text.
    EXPECT_NE(man.out.find("EXIT STATUS"), std::string::npos);
    EXPECT_NE(man.out.find("EXAMPLES"), std::string::npos);
  }
}

}  // namespace
