// tegn FONT: a font file of another format edited through the headless host
// and saved back, changing only the glyph that was edited.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "editor/program.h"
#include "hosts/core/app.h"
#include "hosts/core/keyscript.h"
#include "hosts/core/openfont.h"
#include "hosts/core/session.h"
#include "tests/support/rig.h"
#include "tools/convert/errors.h"
#include "tools/convert/files.h"
#include "tools/convert/formats.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// Toggles the pixel under the cursor of the window's first glyph, saves, ends.
constexpr const char* ToggleAndSave = "\"rt\" Enter Esc \"fg\" \"fa\"";
// The same save and end without the toggle, for runs that must leave the font's bytes alone.
constexpr const char* SaveOnly = "\"fg\" \"fa\"";

// The files a package installed, as the package manager lists them.
std::vector<std::string> PackageFiles(const std::string& package) {
  // Without dpkg the shell still starts but prints nothing to read, so a missing tool and a
  // missing package both come out as an empty list.
  std::vector<std::string> files;
  std::FILE* p = ::popen(("dpkg -L " + package + " 2>/dev/null").c_str(), "r");
  if (!p) return files;
  char line[4096];
  while (std::fgets(line, sizeof line, p)) {
    std::string s(line);
    // fgets keeps the line end, which would otherwise become part of the path and spoil the
    // comparison of names.
    if (!s.empty() && s.back() == '\n') s.pop_back();
    files.push_back(s);
  }
  ::pclose(p);
  return files;
}

// Goes by the last part of the path, so the folder a package installs into does not matter. Gives
// an empty string when there is no such file, which the tests take as a reason to skip.
std::string PackageFile(const std::string& package, const std::string& name) {
  for (const std::string& f : PackageFiles(package))
    if (fs::path(f).filename() == name) return f;
  return "";
}

// Tells packed from plain by the first byte alone, 0x1F, with which a gzip file starts; other
// bytes come back unchanged. Tests can thus compare a .gz font by its contents, since the packed
// bytes may differ for the same font.
std::string Unpacked(const std::string& bytes) {
  if (bytes.size() < 2 || static_cast<uint8_t>(bytes[0]) != 0x1F) return bytes;
  return convert::Gunzip(convert::Source{"font", bytes, false});
}

// A line end closes a line and does not open another: "a\nb\n" and "a\nb" both give a and b. A
// lost last line end is therefore not seen here and needs a comparison of sizes or whole texts.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t nl = text.find('\n', at);
    if (nl == std::string::npos) nl = text.size();
    lines.push_back(text.substr(at, nl - at));
    at = nl + 1;
  }
  return lines;
}

// The lines of a and b that differ (they must have as many lines).
std::vector<std::pair<std::string, std::string>> DifferentLines(const std::string& a, const std::string& b) {
  const auto la = LinesOf(a), lb = LinesOf(b);
  std::vector<std::pair<std::string, std::string>> out;
  // EXPECT rather than ASSERT, which cannot be used in a function that returns a value. The loop
  // goes on after a mismatch and so stops at the shorter text.
  EXPECT_EQ(la.size(), lb.size());
  for (std::size_t i = 0; i < std::min(la.size(), lb.size()); ++i)
    if (la[i] != lb[i]) out.emplace_back(la[i], lb[i]);
  return out;
}

// Counts over the length the two share, so callers compare the sizes first. The casts to uint8_t
// matter where char is signed: 0x80 against 0x00 would otherwise be widened with its sign and
// count 25 bits instead of 1.
int BitsDiffering(const std::string& a, const std::string& b) {
  int n = 0;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    n += __builtin_popcount(static_cast<unsigned>(static_cast<uint8_t>(a[i]) ^ static_cast<uint8_t>(b[i])));
  return n;
}

// Compares digit by digit: "42" and "4a" differ in 2 ^ 10 = 8, which is one bit. Upper and lower
// case digits are equal here. A difference in length gives -1, which cannot pass for a count of
// bits.
int HexBitsDiffering(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return -1;
  int n = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    n += __builtin_popcount(static_cast<unsigned>(std::stoi(a.substr(i, 1), nullptr, 16) ^
                                                  std::stoi(b.substr(i, 1), nullptr, 16)));
  return n;
}

// A BDF as people write them: comments, properties, lowercase hex, a glyph
// whose box is smaller than the font's.
const std::string SmallBdf =
    "STARTFONT 2.1\n"
    "COMMENT made by hand, kept as it is\n"
    "FONT -hand-small-medium-r-normal--8-80-75-75-c-80-iso10646-1\n"
    "SIZE 8 75 75\n"
    "FONTBOUNDINGBOX 8 8 0 -1\n"
    "STARTPROPERTIES 3\n"
    "FONT_ASCENT 7\n"
    "FONT_DESCENT 1\n"
    "COPYRIGHT \"nobody\"\n"
    "ENDPROPERTIES\n"
    "CHARS 3\n"
    "STARTCHAR A\n"
    "ENCODING 65\n"
    "SWIDTH 500 0\n"
    "DWIDTH 8 0\n"
    "BBX 8 8 0 -1\n"
    "BITMAP\n"
    "18\n24\n42\n7e\n42\n42\n00\n00\n"
    "ENDCHAR\n"
    "COMMENT between glyphs\n"
    "STARTCHAR B\n"
    "ENCODING 66\n"
    "SWIDTH 500 0\n"
    "DWIDTH 8 0\n"
    "BBX   8 8   0 -1\n"
    "BITMAP\n"
    "7c\n42\n7c\n42\n42\n7c\n00\n00\n"
    "ENDCHAR\n"
    "STARTCHAR period\n"
    "ENCODING 46\n"
    "SWIDTH 500 0\n"
    "DWIDTH 8 0\n"
    "BBX 2 2 3 0\n"
    "BITMAP\n"
    "c0\nc0\n"
    "ENDCHAR\n"
    "ENDFONT\n";

// Holds a comment before the first glyph and another between the two, so a save that wrote the
// font anew instead of changing it in place would show. Codes 0x41 and 0x42 are the only glyphs; a
// test below draws 0x40, which is absent.
const std::string SmallYaff =
    "# a yaff font by hand\n"
    "name: small\n"
    "encoding: iso8859-1\n"
    "\n"
    "0x41:\n"
    "    ..@@....\n"
    "    .@..@...\n"
    "    @....@..\n"
    "    @@@@@@..\n"
    "    @....@..\n"
    "    @....@..\n"
    "    ........\n"
    "    ........\n"
    "\n"
    "# B follows\n"
    "0x42:\n"
    "    @@@@@...\n"
    "    @....@..\n"
    "    @@@@@...\n"
    "    @....@..\n"
    "    @....@..\n"
    "    @@@@@...\n"
    "    ........\n"
    "    ........\n";

// Runs the editor in the test's own process on fonts in a temporary folder. Key scripts and
// reports go to a second folder, so that Folder() lists nothing but the fonts and whatever a save
// left beside them.
struct FontRun : ::testing::Test {
  TempDir fonts;  // FONT's folder
  TempDir work;   // the key script and the report
  std::string out, err;

  std::string Font(const std::string& name) const { return (fonts.path / name).string(); }
  std::string Work(const std::string& name) const { return (work.path / name).string(); }

  // Runs the host's whole command line and gives its exit status. The fixed options come first and
  // the test's own follow, with FONT last where there is one.
  int Run(const std::string& script, std::vector<std::string> args) {
    WriteFile(Work("keys"), script);
    // A test may run more than once; clearing makes out and err those of the latest run.
    out.clear();
    err.clear();
    std::vector<std::string> all = {"--keys", Work("keys"), "--report", Work("report.json")};
    all.insert(all.end(), args.begin(), args.end());
    hosts::HostIo io{[&](std::string_view t) { out += t; }, [&](std::string_view t) { err += t; }};
    hosts::Hosts hosts;
    hosts.startFiles = hosts::EditorStartFiles;
    return hosts::Main(all, &editor::Program, hosts, io);
  }

  // Sorted because a directory is listed in no fixed order, and the tests compare two listings or
  // a listing with a fixed one.
  std::vector<std::string> Folder() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(fonts.path)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string Report() const { return ReadFile(work.path / "report.json"); }
};

// How a save of one toggled pixel shows in the file.
enum class Shows { OneGlyphBytes, OneHexLine, OneYaffRow };

// One font and what a toggle may change in it. make puts the font in the fixture's folder and
// gives its path, or an empty string when the font is not installed on this machine.
struct SaveCase {
  const char* name;
  std::function<std::string(FontRun&)> make;  // FONT's path
  std::vector<std::string> args;
  Shows shows;
  std::size_t glyphAt = 0;  // OneGlyphBytes: where the edited glyph's bytes start
  std::size_t glyphBytes = 0;
};

// Works on a copy, so the installed font is not touched.
std::string Terminus(FontRun& t) {
  const std::string from = PackageFile("console-setup-linux", "Uni2-Terminus16.psf.gz");
  if (from.empty()) return "";
  fs::copy_file(from, t.Font("Uni2-Terminus16.psf.gz"));
  return t.Font("Uni2-Terminus16.psf.gz");
}

// The pixel toggled belongs to the first glyph of the range, so glyphAt follows from where the
// range starts: 256-511 gives 4 + 256 * 16 = 4100, and 300-400 gives 4 + 300 * 16 = 4804.
const SaveCase SaveCases[] = {
    // Uni2-Terminus16 is PSF 1: a 4-byte header, 512 glyphs of 16 bytes.
    {"TerminusFirstHalf", Terminus, {"--range", "0-255"}, Shows::OneGlyphBytes, 4, 16},
    {"TerminusSecondHalf", Terminus, {"--range", "256-511"}, Shows::OneGlyphBytes, 4 + 256 * 16, 16},
    {"TerminusUnpacked",
     [](FontRun& t) {
       const std::string packed = Terminus(t);
       if (packed.empty()) return packed;
       WriteFile(t.Font("t.psf"), Unpacked(ReadFile(packed)));
       // Leaves t.psf as the one file there, so that the folder listing is about the font under
       // test.
       fs::remove(packed);
       return t.Font("t.psf");
     },
     {"--range", "300-400"}, Shows::OneGlyphBytes, 4 + 300 * 16, 16},
    {"Bdf",
     [](FontRun& t) {
       WriteFile(t.Font("small.bdf"), SmallBdf);
       return t.Font("small.bdf");
     },
     {"--range", "65-90"}, Shows::OneHexLine},
    {"Yaff",
     [](FontRun& t) {
       WriteFile(t.Font("small.yaff"), SmallYaff);
       return t.Font("small.yaff");
     },
     {}, Shows::OneYaffRow},
};

TEST_F(FontRun, OneToggledPixelChangesOnlyThatGlyph) {
  for (const SaveCase& c : SaveCases) {
    SCOPED_TRACE(c.name);
    // The cases share one folder. Without this the second Terminus case would fail, as copy_file
    // does not replace a file that exists.
    for (const auto& e : fs::directory_iterator(fonts.path)) fs::remove_all(e.path());
    const std::string font = c.make(*this);
    if (font.empty()) GTEST_SKIP() << "console-setup-linux is not installed";
    const std::string before = ReadFile(font);
    // Taken before the first run, so a backup or temporary file left by either kind of save would
    // show as an extra name.
    const std::vector<std::string> folder = Folder();
    std::vector<std::string> args = c.args;
    args.push_back(font);

    // A save with no change leaves the file's bytes as they were.
    ASSERT_EQ(Run(SaveOnly, args), 0) << err;
    EXPECT_EQ(err, "");
    // Compares the raw bytes, not the unpacked ones: with nothing changed, even a packed file must
    // stay as it was.
    EXPECT_EQ(ReadFile(font), before);

    ASSERT_EQ(Run(ToggleAndSave, args), 0) << err;
    EXPECT_EQ(err, "");
    // A save that fails rings the bell and still ends with status 0, as the tests of failed saves
    // show, so the report has to be looked at too.
    EXPECT_NE(Report().find("\"bells\": 0"), std::string::npos) << Report();
    EXPECT_EQ(Folder(), folder);  // nothing beside FONT
    const std::string was = Unpacked(before), now = Unpacked(ReadFile(font));
    // The comparisons below go position by position and mean nothing once the sizes differ.
    ASSERT_EQ(now.size(), was.size());
    switch (c.shows) {
      case Shows::OneGlyphBytes: {
        // One bit in the whole file, and the loop below checks that it lies in the edited glyph.
        // Together they rule out a change to the header, to another glyph or to what follows the
        // glyphs.
        EXPECT_EQ(BitsDiffering(was, now), 1);
        for (std::size_t i = 0; i < was.size(); ++i)
          if (was[i] != now[i]) {
            EXPECT_TRUE(i >= c.glyphAt && i < c.glyphAt + c.glyphBytes) << "byte " << i;
          }
        break;
      }
      // A BDF row is a line of hex digits, one bit for each pixel, so one toggle is one line with
      // one bit changed.
      case Shows::OneHexLine: {
        const auto d = DifferentLines(was, now);
        ASSERT_EQ(d.size(), 1u);
        EXPECT_EQ(HexBitsDiffering(d[0].first, d[0].second), 1) << d[0].first << " " << d[0].second;
        break;
      }
      // A yaff row has one character for each pixel, so one toggle swaps a single character and
      // the length of the row stays.
      case Shows::OneYaffRow: {
        const auto d = DifferentLines(was, now);
        ASSERT_EQ(d.size(), 1u);
        ASSERT_EQ(d[0].first.size(), d[0].second.size());
        int chars = 0;
        for (std::size_t i = 0; i < d[0].first.size(); ++i) chars += d[0].first[i] != d[0].second[i];
        EXPECT_EQ(chars, 1) << d[0].first << " / " << d[0].second;
        break;
      }
    }
    // The font saved is the one the next run opens: a second toggle of the
    // same pixel gives the file back.
    ASSERT_EQ(Run(ToggleAndSave, args), 0) << err;
    // Compared unpacked, because the packing may give other bytes for the same contents.
    EXPECT_EQ(Unpacked(ReadFile(font)), was);
  }
}

TEST_F(FontRun, AGlyphWhosePixelsLeaveItsBoxGetsALargerBox) {
  WriteFile(Font("small.bdf"), SmallBdf);
  // The period's box is 2 x 2; the cursor stands at the middle of the cell.
  ASSERT_EQ(Run("\"rt\" Enter Esc \"fg\" \"fa\"", {"--range", "46-46", Font("small.bdf")}), 0) << err;
  // The font's baseline has one row below it, so the cell's rows run from y 6 down to y -1. The
  // pixel toggled is at x 3, y 2, just above the period's box, which covers x 3-4 and y 0-1. The
  // box grows to 2 x 3 with its corner still at 3 0, and the new top row is 80, the left one of
  // two pixels.
  const std::string now = ReadFile(Font("small.bdf"));
  // The text in front of the period must stay byte for byte, its comments and the odd spacing in
  // B's BBX line included.
  EXPECT_EQ(now.substr(0, now.find("STARTCHAR period")), SmallBdf.substr(0, SmallBdf.find("STARTCHAR period")));
  const convert::Font f = convert::ReadBdf(convert::Source{"small.bdf", now, false});
  // Reading the result back shows that it is still a BDF with three glyphs and not just text that
  // looks right.
  ASSERT_EQ(f.glyphs.size(), 3u);
  EXPECT_NE(now.find("BBX 2 3 3 0\nBITMAP\n80\nc0\nc0\nENDCHAR\nENDFONT\n"), std::string::npos) << now;
}

TEST_F(FontRun, AGlyphDrawnWhereTheFontHadNoneIsAddedAfterTheLast) {
  struct Added {
    const char* name;
    const std::string* text;
    std::vector<std::string> args;
    std::string block;  // what the save adds, at the end or before ENDFONT
  };
  // The new glyph has a single pixel at column 3, row 4 of the 8 x 8 cell, counted from 0. BDF
  // shrinks the box to it, BBX 1 1 3 2, while yaff writes the full cell. In the yaff case the
  // range begins at 64, so the window opens on the missing glyph.
  const Added cases[] = {
      {"small.bdf", &SmallBdf, {"--range", "46-66"},
       "STARTCHAR uni002F\nENCODING 47\nSWIDTH 1000 0\nDWIDTH 8 0\nBBX 1 1 3 2\nBITMAP\n80\nENDCHAR\n"},
      {"small.yaff", &SmallYaff, {"--range", "64-66"},
       "\n0x40:\n    ........\n    ........\n    ........\n    ........\n    ...@....\n    ........\n"
       "    ........\n    ........\n    left-bearing: 0\n    right-bearing: 0\n    shift-up: 0\n"},
  };
  for (const Added& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(Font(c.name), *c.text);
    std::vector<std::string> args = c.args;
    args.push_back(Font(c.name));
    // BDF: "+" goes from the period (46) to 47, which has no glyph.
    ASSERT_EQ(Run(std::string(c.name) == "small.bdf" ? "\"+\" " + std::string(ToggleAndSave) : ToggleAndSave, args), 0)
        << err;
    EXPECT_EQ(err, "");
    std::string expected = *c.text;
    if (std::string(c.name) == "small.bdf") {
      // BDF ends with a keyword, so the block goes in front of it, and the count in CHARS must go
      // up with it.
      expected.insert(expected.rfind("ENDFONT"), c.block);
      expected.replace(expected.find("CHARS 3"), 7, "CHARS 4");
    } else {
      // Yaff has no closing keyword and no count, so the new glyph is simply appended.
      expected += c.block;
    }
    EXPECT_EQ(ReadFile(Font(c.name)), expected);
  }
}

TEST_F(FontRun, FontsTegnDoesNotWriteBackAreSavedBesideAsBdf) {
  const std::string pcf = PackageFile("xfonts-base", "6x13-ISO8859-1.pcf.gz");
  if (pcf.empty()) GTEST_SKIP() << "xfonts-base is not installed";
  fs::copy_file(pcf, Font("6x13.pcf.gz"));
  const std::string before = ReadFile(Font("6x13.pcf.gz"));
  ASSERT_EQ(Run(ToggleAndSave, {"--range", "65-90", Font("6x13.pcf.gz")}), 0) << err;
  // One line at the start says where "Gem font" writes.
  EXPECT_EQ(err, "tegn: " + Font("6x13.pcf.gz") + " (FreeType font) is not written back: \"Gem font\" writes " +
                     Font("6x13.bdf") + "\n");
  // The edit must land in the BDF beside it, with the original left byte for byte.
  EXPECT_EQ(ReadFile(Font("6x13.pcf.gz")), before);
  const convert::Font bdf = convert::ReadBdf(convert::Source{"6x13.bdf", ReadFile(Font("6x13.bdf")), false});
  convert::Settings s;
  convert::Font pcfFont = convert::ReadFormat(convert::Format::Freetype, convert::ReadInput(Font("6x13.pcf.gz")), s);
  // The range was 65-90, yet the BDF has to hold the whole font, not just the part that was in the
  // window.
  ASSERT_EQ(bdf.glyphs.size(), pcfFont.glyphs.size());
  int changed = 0;
  for (std::size_t i = 0; i < bdf.glyphs.size(); ++i) {
    ASSERT_EQ(bdf.glyphs[i].code, pcfFont.glyphs[i].code);
    // Both glyphs are laid out in the same cell before their bits are compared. The toggled
    // glyph's box may have changed, and bits taken from two different boxes would not line up.
    const convert::Cell cell = convert::CellOf(pcfFont, convert::AllGlyphs(pcfFont));
    changed += convert::InCell(bdf.glyphs[i], cell).bits != convert::InCell(pcfFont.glyphs[i], cell).bits;
  }
  EXPECT_EQ(changed, 1);
  // The properties are those pcf2bdf gives the same font.
  auto properties = [](const std::string& text) {
    // Cuts out the text from STARTPROPERTIES up to ENDPROPERTIES, or gives an empty string when
    // either is missing. Carriage returns are dropped so that line ends do not decide the
    // comparison.
    const std::size_t from = text.find("STARTPROPERTIES"), to = text.find("ENDPROPERTIES");
    std::string block = from == std::string::npos || to == std::string::npos ? "" : text.substr(from, to - from);
    block.erase(std::remove(block.begin(), block.end(), '\r'), block.end());
    return block;
  };
  // Goes into the work folder and not beside the font, where it would be taken for something the
  // editor wrote.
  WriteFile(Work("6x13.pcf"), Unpacked(before));
  std::string fromPcf2bdf;
  if (std::FILE* p = ::popen(("pcf2bdf " + Work("6x13.pcf") + " 2>/dev/null").c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) fromPcf2bdf.append(buffer, n);
    ::pclose(p);
  }
  // Without pcf2bdf the output is empty and the comparison is left out, so the test does not
  // depend on the tool being installed.
  if (!fromPcf2bdf.empty()) {
    // Without this, two empty blocks would compare as equal and prove nothing.
    EXPECT_NE(properties(fromPcf2bdf), "");
    EXPECT_EQ(properties(ReadFile(Font("6x13.bdf"))), properties(fromPcf2bdf));
  }
  // A second save replaces the BDF that this run wrote; one that another
  // program wrote in the meantime is not replaced.
  WriteFile(Font("6x13.bdf"), "not tegn's\n");
  // The new run did not write the BDF it finds there, so it must refuse to save. The refusal shows
  // as a bell; the status is still 0.
  ASSERT_EQ(Run(ToggleAndSave, {"--range", "65-90", Font("6x13.pcf.gz")}), 0) << err;
  EXPECT_EQ(ReadFile(Font("6x13.bdf")), "not tegn's\n");
  EXPECT_NE(Report().find("\"bells\": 1"), std::string::npos) << Report();
}

TEST_F(FontRun, RefusedBeforeAnythingStarts) {
  std::string big = "STARTFONT 2.1\nFONT big\nSIZE 40 75 75\nFONTBOUNDINGBOX 40 40 0 0\nCHARS 1\n"
                    "STARTCHAR a\nENCODING 97\nDWIDTH 40 0\nBBX 40 40 0 0\nBITMAP\n";
  // Ten hex digits a row make 40 pixels, and 40 such rows give a glyph 4 pixels over the limit of
  // 36 both ways.
  for (int i = 0; i < 40; ++i) big += "FF000000FF\n";
  big += "ENDCHAR\nENDFONT\n";
  WriteFile(Font("big.bdf"), big);
  WriteFile(Font("small.bdf"), SmallBdf);
  struct Refusal {
    std::vector<std::string> args;
    int status;
    std::string line;
  };
  // Status and message are pinned in full. The cases are a glyph too large, a range of 300 codes,
  // a range with no glyphs in it, a file that does not exist, and --range without a font.
  const Refusal refusals[] = {
      {{Font("big.bdf")}, convert::ExitData,
       "tegn: " + Font("big.bdf") + ": the glyphs of codes 97-97 need a cell of 40 x 40 pixels; tegn edits glyphs of "
       "at most 36 x 36\n"},
      {{"--range", "0-299", Font("small.bdf")}, convert::ExitUsage,
       "tegn: --range 0-299 is 300 codes; a .set font holds at most 256\n"},
      {{"--range", "100-200", Font("small.bdf")}, convert::ExitData,
       "tegn: " + Font("small.bdf") + ": no glyph has a code in 100-200 (its codes are 46-66; --range A-B chooses)\n"},
      {{Font("none.bdf")}, convert::ExitNoInput, "tegn: " + Font("none.bdf") + ": cannot open: No such file or directory\n"},
      {{"--range", "1-2"}, convert::ExitUsage,
       "tegn: --range goes with FONT, a font file to edit (tegn --help lists the options)\n"},
  };
  const std::vector<std::string> folder = Folder();
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.line);
    EXPECT_EQ(Run(SaveOnly, r.args), r.status);
    EXPECT_EQ(err, r.line);
    // The test has made no successful run before, so a report here could come only from a session
    // that started in spite of the refusal.
    EXPECT_FALSE(fs::exists(Work("report.json")));  // nothing ran
    EXPECT_EQ(Folder(), folder);
  }
}

TEST_F(FontRun, AFailedSaveLeavesFontAsItWas) {
  WriteFile(Font("small.bdf"), SmallBdf);
  ::chmod(Font("small.bdf").c_str(), 0444);
  // The failed save does not change the exit status. The bell and the one line in err are what
  // tell of it.
  ASSERT_EQ(Run(ToggleAndSave, {Font("small.bdf")}), 0);
  EXPECT_EQ(ReadFile(Font("small.bdf")), SmallBdf);
  EXPECT_NE(Report().find("\"bells\": 1"), std::string::npos) << Report();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  // Pins the start of the message and leaves the reason that follows it open.
  EXPECT_EQ(err.rfind("tegn: " + Font("small.bdf") + ": not saved: ", 0), 0u) << err;
  // A temporary file left over from the attempt would show here.
  EXPECT_EQ(Folder(), std::vector<std::string>{"small.bdf"});
}

// A run whose keys come through a pipe, so that the test can act between them.
struct PipedRun {
  FontRun& t;
  std::string fifo;
  // Written by the thread and read after the join in End, which is what makes the value visible to
  // the test.
  int status = -1;
  std::thread run;
  std::ofstream keys;
  // Unlike Run, this does not clear out and err. The run appends to them from its own thread, so a
  // test may read them only after End.
  PipedRun(FontRun& test, std::vector<std::string> args) : t(test), fifo(test.Work("keys.fifo")) {
    ::mkfifo(fifo.c_str(), 0600);
    std::vector<std::string> all = {"--keys", fifo, "--report", t.Work("report.json")};
    all.insert(all.end(), args.begin(), args.end());
    // all is copied into the thread because the constructor returns while the run is still going.
    // The object is captured by its address, so it must stay where it is until End has joined.
    run = std::thread([this, all] {
      hosts::HostIo io{[this](std::string_view s) { t.out += s; }, [this](std::string_view s) { t.err += s; }};
      hosts::Hosts hosts;
      hosts.startFiles = hosts::EditorStartFiles;
      status = hosts::Main(all, &editor::Program, hosts, io);
    });
    // Opening a pipe for writing waits until the other side has opened it for reading, and that
    // wait is what brings the test and the run into step.
    keys.open(fifo);  // the run has read FONT once this opens
  }
  // The flush sends the keys on at once; left in the stream's buffer they would not reach the run
  // until later.
  void Send(const std::string& script) { keys << script << "\n" << std::flush; }
  // Has to be called once, since destroying a thread that was not joined ends the program. The
  // pipe is closed before the join so that the run sees the end of its script and does not wait
  // for more keys.
  int End(const std::string& script) {
    Send(script);
    keys.close();
    run.join();
    return status;
  }
};

TEST_F(FontRun, AFontChangedOnDiskIsNotOverwritten) {
  WriteFile(Font("small.yaff"), SmallYaff);
  // The run must have read FONT before the next write. The other way round it would open the
  // changed file and find nothing wrong when it saves.
  PipedRun r(*this, {Font("small.yaff")});
  const std::string other = SmallYaff + "\n0x43:\n    @.......\n";
  WriteFile(Font("small.yaff"), other);  // another program writes FONT
  EXPECT_EQ(r.End(ToggleAndSave), 0);
  // The glyph 0x43 that the other program added is still there, and the toggled pixel is not.
  EXPECT_EQ(ReadFile(Font("small.yaff")), other);
  EXPECT_NE(Report().find("\"bells\": 1"), std::string::npos) << Report();
  EXPECT_EQ(err, "tegn: " + Font("small.yaff") +
                     " was changed on disk since tegn read it: not saved (fontNavn and Gem font save the font under "
                     "another name)\n");
}

TEST_F(FontRun, ARewindWritesNothing) {
  WriteFile(Font("small.yaff"), SmallYaff);
  // Sets up the session by hand instead of through Run, because the test needs to put its own
  // folder between the program and the file.
  hosts::OpenedFont opened = hosts::OpenFontFile({Font("small.yaff"), std::nullopt, std::nullopt});
  machine::HostFolder folder = hosts::FolderOf(opened, nullptr);
  // Every file the program saves, as the host's folder is given it.
  std::vector<std::string> saves;
  machine::HostFolder counted = folder;
  // Replaces just the write of the copy and passes the call on to the real folder. The name is
  // noted first, so an attempt that failed would be counted too. saves and folder are held by
  // reference and must outlive the session.
  counted.write = [&](std::string_view name, const std::string& bytes) {
    saves.emplace_back(name);
    return folder.write(name, bytes);
  };
  hosts::Session s;
  s.options.dir = fonts.path.string();
  s.hostFolder = &counted;
  // The save undone and done again: the replay answers from the journal.
  const hosts::KeyScript parsed = hosts::ParseKeyScript("\"rt\" Enter Esc \"fg\" Undo Undo Redo Redo \"fa\"");
  // Undoes and redoes two steps after the save. If the replay wrote again, saves would hold more
  // than one name.
  ASSERT_EQ(parsed.error, "");
  s.script = parsed.items;
  s.io = hosts::HostIo{[](std::string_view) {}, [&](std::string_view t) { err += t; }};
  machine::Machine m;
  EXPECT_EQ(hosts::RunSession(s, m, &editor::Program, nullptr), 0) << err;
  // The program saves under its own name, normal.set, and the host's folder turns that into a
  // write to FONT, as the next line shows.
  EXPECT_EQ(saves, std::vector<std::string>{"normal.set"});
  // One changed row means that the toggle reached the disk once and that the rewind did not take
  // it back there.
  EXPECT_EQ(DifferentLines(SmallYaff, ReadFile(Font("small.yaff"))).size(), 1u);
  EXPECT_EQ(err, "");
}

TEST_F(FontRun, SavedUnderAnotherNameBesideFontInItsFormat) {
  WriteFile(Font("small.yaff"), SmallYaff);
  // fontNavn: the input's line cleared, "copy" typed.
  const std::string script = "\"rt\" Enter Esc \"fn\" Ctrl-Y \"copy\" Enter Esc \"fg\" \"fa\"";
  ASSERT_EQ(Run(script, {Font("small.yaff")}), 0) << err;
  // The pixel was toggled before the name was changed, but the save went to the new name, so the
  // opened font keeps its old bytes.
  EXPECT_EQ(ReadFile(Font("small.yaff")), SmallYaff);
  // "copy" was typed without an ending; the file gets that of the font that was opened.
  ASSERT_TRUE(fs::exists(Font("copy.yaff"))) << ::testing::PrintToString(Folder());
  const convert::Font copy = convert::ReadYaff(convert::Source{"copy.yaff", ReadFile(Font("copy.yaff")), false});
  const convert::Font was = convert::ReadYaff(convert::Source{"small.yaff", SmallYaff, false});
  ASSERT_EQ(copy.glyphs.size(), was.glyphs.size());
  // The first glyph carries the toggled pixel and the second is as before, so the copy holds the
  // edit as well as the rest of the font.
  EXPECT_NE(copy.glyphs[0].bitmap.bits, was.glyphs[0].bitmap.bits);
  EXPECT_EQ(copy.glyphs[1].bitmap.bits, was.glyphs[1].bitmap.bits);
}

}  // namespace
