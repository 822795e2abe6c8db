// The rules of the web page's "Open…": which files it copies into the
// program's folder, by name and, for the fonts the program starts with, by
// content; and that the names it takes are those the editor can type.
#include "hosts/web/openrules.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <span>
#include <string>

#include "tests/support/headless.h"
#include "tests/support/rig.h"
#include "tests/support/setfile.h"

namespace {

using hosts::web::MaxTypedName;
using hosts::web::OpenProblem;

std::span<const uint8_t> Bytes(const std::string& s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

std::string Shipped(const char* name) { return testsupport::ReadFile(testsupport::FontsDir() / name); }

std::string Font12x10() {
  return testsupport::SetFile(12, 10, 'A', 'Z', [](int code, int i) { return static_cast<uint8_t>(code + i); });
}

struct NameCase {
  std::string name;
  std::string problem;  // a part of the reason, empty: copied
};

TEST(OpenRules, NamesTheEditorCanType) {
  const std::string font = Font12x10();
  const std::string a61(MaxTypedName, 'a');
  // clang-format off
  const NameCase cases[] = {
    {"tæst.set", ""},
    {"ÆØÅ æøå.SET", ""},
    {"x.Set", ""},
    {"a.b.set", ""},
    {a61 + ".set", ""},                              // typed without ".set", which the editor adds
    {std::string(MaxTypedName - 4, 'a') + ".set", ""}, // typed whole
    {a61 + "a.set", "longer than the 61 characters"},
    {"a." + std::string(MaxTypedName - 5, 'a') + ".set", "longer than the 61"},  // 62 with a dot: typed whole only
    {"€uro.set", "\"€\" in its name is not in code page 865"},
    {"日本.set", "\"日\" in its name is not in code page 865"},
    {"readme.txt", "only .set, .bdf, .psf, .psfu and .yaff fonts"},
    {"normal.set.bak", "only .set, .bdf, .psf, .psfu and .yaff fonts"},
    {".set", "starts with a dot"},
    {".hidden.set", "starts with a dot"},
    {"a:b.set", "\":\" in its name is no character"},
    {"a\\b.set", "\"\\\" in its name is no character"},
    {"tab\t.set", "no character the editor types"},
    {"del\x7f.set", "no character the editor types"},
    {"☺.set", "no character the editor types"},      // the code page's picture of code 1
    {"", "no name"},
    {"bad\xff.set", "not valid text"},
  };
  // clang-format on
  for (const NameCase& c : cases) {
    const std::string problem = OpenProblem(c.name, Bytes(font));
    if (c.problem.empty()) EXPECT_EQ(problem, "") << c.name;
    else EXPECT_NE(problem.find(c.problem), std::string::npos) << c.name << ": " << problem;
  }
}

struct StartCase {
  std::string name;
  std::string bytes;
  std::string problem;  // a part of the reason, empty: copied
};

TEST(OpenRules, RefusesWhatTheProgramCouldNotStartWith) {
  const std::string system = Shipped("8x8font.SET"), normal = Shipped("normal.set"), font = Font12x10();
  const std::string garbage = "this is no font at all, only text that someone named as one";
  // clang-format off
  const StartCase cases[] = {
    {"8x8font.SET", system, ""},
    {"8X8FONT.set", system, ""},
    {"normal.set", normal, ""},
    {"NORMAL.SET", normal, ""},
    {"normal.set", font, ""},                        // any sound font starts the editor
    {"normal.set", system, ""},
    {"8x8font.SET", garbage, "as 8x8font.SET: it is not an 8 x 8 font of the codes 0 to 255"},
    {"8x8FONT.set", garbage, "as 8x8font.SET"},
    {"8x8font.SET", font, "not an 8 x 8 font"},
    {"8x8font.SET", system.substr(0, 1000), "shorter than its size word"},
    {"8x8font.SET", "abc", "too short for a font"},
    {"normal.set", garbage, "as normal.set: "},
    {"Normal.Set", garbage, "as normal.set: "},
    {"normal.set", font.substr(0, 100), "as normal.set: file shorter than its size word"},
    {"normal.set", "", "too short for a font"},
    {"other.set", garbage, ""},                      // not read at the start: the editor tells when it is loaded
  };
  // clang-format on
  for (const StartCase& c : cases) {
    const std::string problem = OpenProblem(c.name, Bytes(c.bytes));
    if (c.problem.empty()) EXPECT_EQ(problem, "") << c.name;
    else EXPECT_NE(problem.find(c.problem), std::string::npos) << c.name << ": " << problem;
  }
}

// The fonts the page edits where they stand: taken by their ending when
// the converter reads them and their name as BASE.set is one the editor
// takes; refused, saying why, otherwise.
TEST(OpenRules, FontsEditedWhereTheyStand) {
  const std::string bdf =
      "STARTFONT 2.1\nFONT x\nSIZE 8 75 75\nFONTBOUNDINGBOX 8 8 0 0\nCHARS 1\nSTARTCHAR A\nENCODING 65\n"
      "DWIDTH 8 0\nBBX 8 8 0 0\nBITMAP\n18\n24\n42\n7e\n42\n42\n00\n00\nENDCHAR\nENDFONT\n";
  const std::string yaff = "0x41:\n    .@.\n    @.@\n";
  // clang-format off
  const StartCase cases[] = {
    {"small.bdf", bdf, ""},
    {"Small.BDF", bdf, ""},
    {"small.yaff", yaff, ""},
    {"small.bdf", bdf.substr(0, 40), "small.bdf"},           // the converter's reason, naming the file
    {"small.psf", bdf, "small.psf"},                          // not PSF data
    {"small.bdf", "", "small.bdf"},
    {".bdf", bdf, "starts with a dot"},
    {std::string(MaxTypedName, 'a') + ".bdf", bdf, ""},     // typed as the 61 characters the input takes
    {std::string(MaxTypedName + 1, 'a') + ".bdf", bdf, "longer than the 61"},
    {"€.bdf", bdf, "not in code page 865"},
    {"small.pcf", bdf, "only .set, .bdf, .psf, .psfu and .yaff fonts"},  // read natively, not on the page
  };
  // clang-format on
  for (const StartCase& c : cases) {
    const std::string problem = OpenProblem(c.name, Bytes(c.bytes));
    if (c.problem.empty()) EXPECT_EQ(problem, "") << c.name;
    else EXPECT_NE(problem.find(c.problem), std::string::npos) << c.name << ": " << problem;
  }
}

// The longest name the rules take is the longest the editor's "fontNavn"
// takes: one character more rings the bell and is not typed.
struct TypedNames : testsupport::HeadlessEditor {};

TEST_F(TypedNames, TheLongestNameIsTheLongestTheEditorTakes) {
  const std::string longest(MaxTypedName, 'b');
  // "Gem font" under a name typed one character too long: the last is refused.
  ASSERT_EQ(RunTegn("\"fn\" Ctrl-Y \"" + longest + "c\" Enter \"g\" Esc \"fa\"", {"--report", Path("r.json")}), 0)
      << err;
  EXPECT_TRUE(std::filesystem::exists(Path(longest + ".set")));
  EXPECT_NE(testsupport::ReadFile(Path("r.json")).find("\"bells\": 1"), std::string::npos);
  EXPECT_EQ(OpenProblem(longest + ".set", Bytes(Font12x10())), "");
  EXPECT_NE(OpenProblem(longest + "c.set", Bytes(Font12x10())), "");
}

}  // namespace
