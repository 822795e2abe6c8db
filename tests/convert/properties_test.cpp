// What a font says about itself beside its glyphs survives the conversions
// that can hold it: every PCF font of Debian's X11 font packages, as the
// package manager lists them, converted to BDF has the FONT and SIZE lines
// and the properties that pcf2bdf gives it, and BDF to BDF and BDF to yaff
// and back keep them. Small fonts show what is worked out where a source
// says nothing, and the note of an output that cannot hold it all.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/convert/convert_support.h"
#include "tools/convert/errors.h"
#include "tools/convert/files.h"

namespace converttest {
namespace {

// A BDF file's FONT and SIZE lines and its properties, in order.
std::vector<std::string> Header(const std::string& bdf) {
  std::vector<std::string> lines;
  std::istringstream in(bdf);
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    if (line.rfind("ENDPROPERTIES", 0) == 0 || line.rfind("CHARS ", 0) == 0) break;
    if (line.rfind("STARTPROPERTIES", 0) == 0) {
      inside = true;
    } else if (inside || line.rfind("FONT ", 0) == 0 || line.rfind("SIZE ", 0) == 0) {
      lines.push_back(line);
    }
  }
  return lines;
}

std::string NameOf(const std::string& line) { return line.substr(0, line.find(' ')); }

// The properties BDF works out where the source has none.
const std::set<std::string> Computed = {"PIXEL_SIZE",       "POINT_SIZE",       "RESOLUTION_X", "RESOLUTION_Y",
                                        "SPACING",          "CHARSET_REGISTRY", "CHARSET_ENCODING",
                                        "DEFAULT_CHAR",     "FONT_ASCENT",      "FONT_DESCENT"};

// What differs between pcf2bdf's header and ours: nothing, when ours is
// pcf2bdf's lines in their order with, after them, only properties that
// are worked out and that pcf2bdf's does not have.
std::string Against(const std::vector<std::string>& theirs, const std::vector<std::string>& ours) {
  if (ours.size() < theirs.size() || !std::equal(theirs.begin(), theirs.end(), ours.begin())) {
    for (std::size_t i = 0; i < theirs.size(); ++i) {
      if (i >= ours.size() || ours[i] != theirs[i]) {
        return "line " + std::to_string(i + 1) + ": '" + theirs[i] + "' against '" +
               (i < ours.size() ? ours[i] : std::string("nothing")) + "'";
      }
    }
  }
  std::set<std::string> names;
  for (const std::string& line : theirs) names.insert(NameOf(line));
  for (std::size_t i = theirs.size(); i < ours.size(); ++i) {
    if (!Computed.count(NameOf(ours[i])) || names.count(NameOf(ours[i]))) return "the added '" + ours[i] + "'";
  }
  return "";
}

struct Package {
  const char* name;
  const char* folder;  // where its PCF fonts lie
};

void PrintTo(const Package& p, std::ostream* os) { *os << p.name; }

class X11FontProperties : public ::testing::TestWithParam<Package> {};

TEST_P(X11FontProperties, EveryPcfFontToBdfHasPcf2bdfsHeaderAndBdfAndYaffKeepIt) {
  if (!ProgramExists("pcf2bdf") || !ProgramExists("dpkg")) GTEST_SKIP() << "pcf2bdf or dpkg is not installed";
  const std::string package = GetParam().name;
  std::vector<std::string> files;
  for (const fs::path& f : PackageFiles(package, GetParam().folder, ".pcf.gz")) files.push_back(f.string());
  if (files.empty()) GTEST_SKIP() << package << " is not installed (tools/deps.sh installs it)";
  testsupport::TempDir dir;
  for (const char* sub : {"pcf", "ref", "ours", "bdf", "yaff", "back"}) fs::create_directories(dir.path / sub);
  std::vector<std::string> names, refs, yaffs;
  for (const std::string& file : files) {
    const std::string name = fs::path(file).filename().string();
    names.push_back(name.substr(0, name.size() - 7));  // without ".pcf.gz"
    // pcf2bdf reads the font unpacked; tegn-convert reads the package's file.
    const convert::Source packed{file, ReadBytes(file), false};
    WriteBytes(dir.path / "pcf" / (names.back() + ".pcf"), convert::Gunzip(packed));
    refs.push_back("ref/" + names.back() + ".bdf");
    yaffs.push_back("yaff/" + names.back() + ".yaff");
  }
  const Outcome made = RunProgram(
      dir.path, "sh",
      {"-c", "for f in pcf/*.pcf; do b=${f#pcf/}; pcf2bdf -o \"ref/${b%.pcf}.bdf\" \"$f\" || exit 1; done"});
  ASSERT_EQ(made.status, 0) << made.err;
  ASSERT_EQ(ConvertAll(dir.path, "bdf", "ours", files), "");
  ASSERT_EQ(ConvertAll(dir.path, "bdf", "bdf", refs), "");
  ASSERT_EQ(ConvertAll(dir.path, "yaff", "yaff", refs), "");
  ASSERT_EQ(ConvertAll(dir.path, "bdf", "back", yaffs), "");
  std::size_t exact = 0, properties = 0;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::vector<std::string> theirs = Header(ReadBytes(dir.path / "ref" / (name + ".bdf")));
    const std::vector<std::string> ours = Header(ReadBytes(dir.path / "ours" / (name + ".bdf")));
    ASSERT_GE(theirs.size(), 2u);
    EXPECT_EQ(Against(theirs, ours), "");
    EXPECT_EQ(Header(ReadBytes(dir.path / "bdf" / (name + ".bdf"))), ours) << "BDF to BDF";
    EXPECT_EQ(Header(ReadBytes(dir.path / "back" / (name + ".bdf"))), ours) << "BDF to yaff to BDF";
    if (ours == theirs) ++exact;
    properties += theirs.size() - 2;
  }
  // A few fonts (the cursor and the like) lack the properties worked out.
  EXPECT_GT(exact + 5, names.size());
  EXPECT_GT(properties, 20 * names.size());
  std::cout << package << ": " << names.size() << " fonts, " << properties << " properties, " << exact
            << " headers as pcf2bdf's\n";
}

INSTANTIATE_TEST_SUITE_P(Packages, X11FontProperties,
                         ::testing::Values(Package{"xfonts-base", "/usr/share/fonts/X11/misc"},
                                           Package{"xfonts-75dpi", "/usr/share/fonts/X11/75dpi"},
                                           Package{"xfonts-100dpi", "/usr/share/fonts/X11/100dpi"},
                                           Package{"xfonts-terminus", "/usr/share/fonts/X11/misc"}),
                         [](const ::testing::TestParamInfo<Package>& p) {
                           std::string name = p.param.name;
                           name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                           return name;
                         });

// A BDF font of the tests below: FONT and SIZE lines or none, the
// properties given and one glyph of each advance, the first at code 32.
std::string Bdf(const std::string& header, const std::string& properties, const std::vector<int>& advances) {
  int count = 0;
  std::istringstream lines(properties);
  for (std::string line; std::getline(lines, line);) count += line.rfind("COMMENT", 0) != 0;
  std::string text = "STARTFONT 2.1\n" + header + "FONTBOUNDINGBOX 8 2 0 0\nSTARTPROPERTIES " +
                     std::to_string(count) + "\n" + properties + "ENDPROPERTIES\nCHARS " +
                     std::to_string(advances.size()) + "\n";
  int code = 32;
  for (int advance : advances) {
    text += "STARTCHAR g" + std::to_string(code) + "\nENCODING " + std::to_string(code) + "\nDWIDTH " +
            std::to_string(advance) + " 0\nBBX 8 2 0 0\nBITMAP\nFF\n81\nENDCHAR\n";
    ++code;
  }
  return text + "ENDFONT\n";
}

struct ComputedCase {
  const char* name;
  std::string header;      // FONT and SIZE lines, or none
  std::string properties;  // beside FONT_ASCENT and FONT_DESCENT
  std::vector<int> advances;
  std::vector<std::string> expected;  // lines of the header written
};

void PrintTo(const ComputedCase& c, std::ostream* os) { *os << c.name; }

using Computes = CaseTest<ComputedCase>;

// The header written: what the source says, in its order, then what it
// does not say, worked out from the glyphs, the SIZE line and the
// properties; SPACING is "C" for a font of cells, "M" where every advance
// is the same, "P" otherwise.
TEST_P(Computes, OnlyWhatTheSourceDoesNotSay) {
  WriteBytes(dir.path / "in.bdf",
             Bdf(c.header, "FONT_ASCENT 2\nFONT_DESCENT 0\n" + c.properties, c.advances));
  const Outcome o = RunConvert(dir.path, {"in.bdf", "out.bdf"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(Header(ReadBytes(dir.path / "out.bdf")), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Computes,
    ::testing::Values(
        ComputedCase{"Nothing", "", "", {8, 8}, {"FONT -tegn-out-medium-r-normal--2-20-72-72-c-80-ISO10646-1",
                                                   "SIZE 2 72 72", "FONT_ASCENT 2", "FONT_DESCENT 0",
                                                   "PIXEL_SIZE 2", "POINT_SIZE 20", "RESOLUTION_X 72",
                                                   "RESOLUTION_Y 72", "SPACING \"C\"",
                                                   "CHARSET_REGISTRY \"ISO10646\"", "CHARSET_ENCODING \"1\"",
                                                   "DEFAULT_CHAR 32"}},
        ComputedCase{"OneAdvanceWiderThanTheCell", "FONT f\n", "", {9, 9},
                     {"FONT f", "SIZE 2 72 72", "FONT_ASCENT 2", "FONT_DESCENT 0", "PIXEL_SIZE 2", "POINT_SIZE 20",
                      "RESOLUTION_X 72", "RESOLUTION_Y 72", "SPACING \"M\"", "CHARSET_REGISTRY \"ISO10646\"",
                      "CHARSET_ENCODING \"1\"", "DEFAULT_CHAR 32"}},
        ComputedCase{"TheSizeLineGivesTheResolution", "FONT f\nSIZE 12 100 75\n", "", {8, 9},
                     {"FONT f", "SIZE 12 100 75", "FONT_ASCENT 2", "FONT_DESCENT 0", "PIXEL_SIZE 2",
                      "POINT_SIZE 120", "RESOLUTION_X 100", "RESOLUTION_Y 75", "SPACING \"P\"",
                      "CHARSET_REGISTRY \"ISO10646\"", "CHARSET_ENCODING \"1\"", "DEFAULT_CHAR 32"}},
        ComputedCase{"ThePropertiesGiveTheSizeLine", "FONT f\n",
                     "PIXEL_SIZE 10\nRESOLUTION_Y 100\nPOINT_SIZE 75\nSPACING \"M\"\nDEFAULT_CHAR 33\n", {8, 9},
                     {"FONT f", "SIZE 7 72 100", "FONT_ASCENT 2", "FONT_DESCENT 0", "PIXEL_SIZE 10",
                      "RESOLUTION_Y 100", "POINT_SIZE 75", "SPACING \"M\"", "DEFAULT_CHAR 33", "RESOLUTION_X 72",
                      "CHARSET_REGISTRY \"ISO10646\"", "CHARSET_ENCODING \"1\""}},
        ComputedCase{"ThePointSizeFromThePixelsAndResolution", "FONT f\n", "PIXEL_SIZE 10\nRESOLUTION_Y 100\n",
                     {8, 8},
                     {"FONT f", "SIZE 7 72 100", "FONT_ASCENT 2", "FONT_DESCENT 0", "PIXEL_SIZE 10",
                      "RESOLUTION_Y 100", "POINT_SIZE 72", "RESOLUTION_X 72", "SPACING \"C\"",
                      "CHARSET_REGISTRY \"ISO10646\"", "CHARSET_ENCODING \"1\"", "DEFAULT_CHAR 32"}}),
    CaseName());

// Properties unknown to any program, odd values, comments and a font of a
// charset of its own (its codes and charset stay) go through BDF and
// through yaff and back as they were.
TEST(BdfProperties, UnknownOnesCommentsAndTheCharsetGoThroughBdfAndYaffAsTheyWere) {
  const std::string properties =
      "COMMENT inside the list\n"
      "_MY_OWN \"a \"\"quoted\"\" word: and a colon\"\n"
      "FOUNDRY \"\"\n"
      "WEIRD_NUMBER -0012\n"
      "NO_VALUE\n"
      "CHARSET_REGISTRY \"ISO8859\"\n"
      "CHARSET_ENCODING \"1\"\n"
      "COPYRIGHT \"(c) Somebody\"\n"
      "DEFAULT_CHAR 33\n";
  const std::string in = Bdf("COMMENT first\nCOMMENT\nFONT -x-y-medium-r-normal--2-20-75-75-c-80-ISO8859-1\nSIZE 2 75 75\n",
                             "FONT_ASCENT 2\nFONT_DESCENT 0\n" + properties, {8, 8, 8});
  testsupport::TempDir dir;
  WriteBytes(dir.path / "in.bdf", in);
  for (const std::vector<std::string>& step :
       {std::vector<std::string>{"in.bdf", "a.bdf"}, {"in.bdf", "a.yaff"}, {"a.yaff", "b.bdf"}, {"a.yaff", "b.yaff"}}) {
    const Outcome o = RunConvert(dir.path, step);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
  }
  const std::vector<std::string> expected = {
      "FONT -x-y-medium-r-normal--2-20-75-75-c-80-ISO8859-1",
      "SIZE 2 75 75",
      "FONT_ASCENT 2",
      "FONT_DESCENT 0",
      "_MY_OWN \"a \"\"quoted\"\" word: and a colon\"",
      "FOUNDRY \"\"",
      "WEIRD_NUMBER -0012",
      "NO_VALUE",
      "CHARSET_REGISTRY \"ISO8859\"",
      "CHARSET_ENCODING \"1\"",
      "COPYRIGHT \"(c) Somebody\"",
      "DEFAULT_CHAR 33",
      "PIXEL_SIZE 2",
      "POINT_SIZE 20",
      "RESOLUTION_X 75",
      "RESOLUTION_Y 75",
      "SPACING \"C\""};
  for (const char* file : {"a.bdf", "b.bdf"}) {
    SCOPED_TRACE(file);
    const std::string out = ReadBytes(dir.path / file);
    EXPECT_EQ(Header(out), expected);
    EXPECT_EQ(out.rfind("STARTFONT 2.1\nCOMMENT first\nCOMMENT\nCOMMENT inside the list\nFONT ", 0), 0u) << out;
    EXPECT_NE(out.find("STARTCHAR g33\nENCODING 33\n"), std::string::npos) << out;
  }
  EXPECT_EQ(ReadBytes(dir.path / "a.yaff"), ReadBytes(dir.path / "b.yaff"));
}

struct LeftOutCase {
  const char* output;
  const char* note;  // empty: none
};

void PrintTo(const LeftOutCase& c, std::ostream* os) { *os << c.output; }

using LeftOut = CaseTest<LeftOutCase>;

// Each output that cannot hold what the font says about itself names it in
// one note, the copyright and the licence first.
TEST_P(LeftOut, IsNamedInOneNote) {
  WriteBytes(dir.path / "in.bdf",
             Bdf("COMMENT made by hand\nFONT -x-y-medium-r-normal--2-20-75-75-c-80-ISO10646-1\nSIZE 2 75 75\n",
                 "FONT_ASCENT 2\nFONT_DESCENT 0\nFOUNDRY \"x\"\nNOTICE \"a licence\"\nCOPYRIGHT \"(c) me\"\n", {8, 8}));
  const Outcome o = RunConvert(dir.path, {"in.bdf", c.output});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, std::string(c.note).empty() ? "" : "tegn-convert: note: " + std::string(c.note) + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, LeftOut,
    ::testing::Values(
        LeftOutCase{"out.bdf", ""}, LeftOutCase{"out.yaff", ""},
        LeftOutCase{"out.psf", "out.psf: PSF 2 keeps no properties: COPYRIGHT, NOTICE, FONT, FONT_ASCENT, 3 more and "
                               "1 comment left out"},
        LeftOutCase{"out.set", "out.set: .set keeps no properties: COPYRIGHT, NOTICE, FONT, FONT_ASCENT, 3 more and "
                               "1 comment left out"},
        LeftOutCase{"out.h", "out.h: C source keeps only some properties: FONT, FONT_ASCENT, FONT_DESCENT, FOUNDRY, "
                             "1 more and 1 comment left out"},
        LeftOutCase{"out.ttf", "out.ttf: TrueType keeps only some properties: FOUNDRY and 1 comment left out"},
        LeftOutCase{"out.otb", "out.otb: OpenType bitmap keeps only some properties: FOUNDRY and 1 comment left out"}),
    [](const ::testing::TestParamInfo<LeftOutCase>& p) {
      std::string name = p.param.output;
      return name.substr(name.find('.') + 1);
    });

// yaff's own properties are kept by yaff as written; those BDF has a
// property for (family, foundry, copyright, notice, weight, slant, set
// width) become that property in BDF and TrueType, and the others are
// named where they are left out.
TEST(YaffProperties, AreKeptByYaffGoToBdfWhereItHasThemAndAreNamedWhereLeftOut) {
  testsupport::TempDir dir;
  const std::string in =
      "# made by tegn-convert\n# the font's own comment\nname: hand\nfamily: Hand\nnotice:\n    line one\n"
      "    line two\nslant: italic\nmy-own: 1\nascent: 2\ndescent: 0\n\n0x41:\n    @@\n    @.\n";
  WriteBytes(dir.path / "in.yaff", in);
  Outcome o = RunConvert(dir.path, {"in.yaff", "a.yaff"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
  const std::string a = ReadBytes(dir.path / "a.yaff");
  EXPECT_EQ(a.rfind("# made by tegn-convert\n# the font's own comment\nname: hand\n", 0), 0u) << a;
  EXPECT_NE(a.find("\nfamily: Hand\nnotice:\n    line one\n    line two\nslant: italic\nmy-own: 1\n"),
            std::string::npos)
      << a;
  EXPECT_EQ(a.find("bdf."), std::string::npos) << a;
  o = RunConvert(dir.path, {"a.yaff", "b.yaff"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(ReadBytes(dir.path / "b.yaff"), a);
  o = RunConvert(dir.path, {"a.yaff", "out.bdf"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "tegn-convert: note: out.bdf: BDF has no place for yaff's own properties: my-own left out\n");
  const std::string bdf = ReadBytes(dir.path / "out.bdf");
  EXPECT_EQ(bdf.rfind("STARTFONT 2.1\nCOMMENT the font's own comment\nFONT hand\n", 0), 0u) << bdf;
  EXPECT_NE(bdf.find("\nFAMILY_NAME \"Hand\"\nNOTICE \"line one line two\"\nSLANT \"I\"\n"), std::string::npos) << bdf;
}

}  // namespace
}  // namespace converttest

namespace converttest {
namespace {

// C source carries the copyright and the notice in its first comment, which
// no text of theirs can end early.
TEST(CSourceProperties, TheCopyrightAndNoticeGoInTheFirstComment) {
  testsupport::TempDir dir;
  WriteBytes(dir.path / "in.bdf",
             Bdf("FONT x\n", "FONT_ASCENT 2\nFONT_DESCENT 0\nCOPYRIGHT \"(c) me */ int evil;\"\nNOTICE \"Licensed freely\"\n",
                 {8}));
  const Outcome o = RunConvert(dir.path, {"in.bdf", "out.h"});
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string c = ReadBytes(dir.path / "out.h");
  const std::size_t end = c.find("*/");
  ASSERT_NE(end, std::string::npos);
  const std::string comment = c.substr(0, end + 2);
  EXPECT_NE(comment.find("Made by tegn-convert.\n   (c) me * / int evil;\n   Licensed freely */"), std::string::npos)
      << comment;
}

}  // namespace
}  // namespace converttest
