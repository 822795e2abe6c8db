// A TrueType or OpenType font made from a BDF font says what the BDF
// properties say, as fontTools reads it: the family and style names, the
// full and PostScript names, the copyright and the notice, the weight and
// width classes, the style bits and fixed pitch. Over one font of every
// family, weight, slant, set width and spacing of Debian's X11 font
// packages, and small fonts for the styles those do not have; and a font
// read back through FreeType gives those properties again.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/convert/convert_support.h"

namespace converttest {
namespace {

const char* const DebianPython = "/usr/bin/python3";

using Fields = std::map<std::string, std::string>;

// What sfntnames.py prints of each font: its fields by file.
std::map<std::string, Fields> SfntFields(const fs::path& dir, const std::vector<std::string>& files) {
  std::vector<std::string> args = {SFNTNAMES_PY};
  args.insert(args.end(), files.begin(), files.end());
  const Outcome o = RunProgram(dir, DebianPython, args);
  EXPECT_EQ(o.status, 0) << o.err;
  std::map<std::string, Fields> all;
  std::istringstream lines(o.out);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t a = line.find('\t'), b = line.find('\t', a + 1);
    if (a == std::string::npos || b == std::string::npos) continue;
    all[line.substr(0, a)][line.substr(a + 1, b - a - 1)] = line.substr(b + 1);
  }
  return all;
}

bool HaveFontTools() {
  testsupport::TempDir dir;
  return RunProgram(dir.path, DebianPython, {"-c", "import fontTools"}).status == 0;
}

// A BDF file's properties, string values without their quotes.
Fields Properties(const std::string& bdf) {
  Fields p;
  std::istringstream in(bdf);
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("STARTPROPERTIES", 0) == 0) {
      inside = true;
      continue;
    }
    if (line.rfind("ENDPROPERTIES", 0) == 0) break;
    if (!inside) continue;
    const std::size_t space = line.find(' ');
    const std::string name = line.substr(0, space);
    std::string value = space == std::string::npos ? "" : line.substr(space + 1);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      std::string text;
      for (std::size_t i = 1; i + 1 < value.size(); ++i) {
        text += value[i];
        if (value[i] == '"') ++i;
      }
      value = text;
    }
    p.emplace(name, value);
  }
  return p;
}

std::string Get(const Fields& f, const std::string& key) {
  const auto it = f.find(key);
  return it == f.end() ? "" : it->second;
}

std::string WithoutSpaces(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  return text;
}

// What the TrueType font must say of the BDF properties: the names of the
// weights and set widths the X11 fonts use, as OpenType classes them.
void ExpectNamesOf(const Fields& props, const Fields& sfnt, const std::string& family) {
  const std::map<std::string, int> weights = {{"", 400},     {"Regular", 400},  {"Light", 300}, {"Medium", 500},
                                              {"DemiBold", 600}, {"Bold", 700}, {"Black", 900}};
  const std::map<std::string, int> widths = {{"", 5}, {"Normal", 5}, {"Condensed", 3}, {"SemiCondensed", 4},
                                             {"Expanded", 7}};
  const std::string weight = Get(props, "WEIGHT_NAME"), width = Get(props, "SETWIDTH_NAME");
  std::string slant = Get(props, "SLANT");
  std::transform(slant.begin(), slant.end(), slant.begin(), ::toupper);
  ASSERT_TRUE(weights.count(weight)) << weight;
  ASSERT_TRUE(widths.count(width)) << width;
  const bool bold = weight == "Bold", italic = slant == "I" || slant == "O", oblique = slant == "O";
  std::vector<std::string> words;
  if (weights.at(weight) != 400) words.push_back(weight);
  if (widths.at(width) != 5) words.push_back(width);
  if (italic) words.push_back(oblique ? "Oblique" : "Italic");
  std::string style;
  for (const std::string& w : words) style += (style.empty() ? "" : " ") + w;

  EXPECT_EQ(Get(sfnt, "weight"), std::to_string(weights.at(weight)));
  EXPECT_EQ(Get(sfnt, "width"), std::to_string(widths.at(width)));
  const int selection = std::stoi(Get(sfnt, "fsSelection"));
  EXPECT_EQ(selection & 0x0261, (italic ? 0x01 : 0) | (bold ? 0x20 : 0) | (!italic && !bold ? 0x40 : 0) |
                                    (oblique ? 0x200 : 0));
  EXPECT_EQ(std::stoi(Get(sfnt, "macStyle")) & 0x63,
            (bold ? 1 : 0) | (italic ? 2 : 0) | (widths.at(width) < 5 ? 0x20 : 0) | (widths.at(width) > 5 ? 0x40 : 0));
  std::string spacing = Get(props, "SPACING");
  std::transform(spacing.begin(), spacing.end(), spacing.begin(), ::toupper);
  if (!spacing.empty()) {
    EXPECT_EQ(Get(sfnt, "isFixedPitch"), spacing == "P" ? "0" : "1");
  }

  EXPECT_EQ(Get(sfnt, "name 2"), bold && italic ? "Bold Italic" : bold ? "Bold" : italic ? "Italic" : "Regular");
  EXPECT_EQ(Get(sfnt, "name 16").empty() ? Get(sfnt, "name 1") : Get(sfnt, "name 16"), family);
  EXPECT_EQ(Get(sfnt, "name 17").empty() ? Get(sfnt, "name 2") : Get(sfnt, "name 17"),
            style.empty() ? "Regular" : style);
  const std::string full = Get(props, "FULL_NAME");
  EXPECT_EQ(Get(sfnt, "name 4"), full.empty() ? family + (style.empty() ? "" : " " + style) : full);
  EXPECT_EQ(Get(sfnt, "name 6"),
            (WithoutSpaces(family) + (style.empty() ? "" : "-" + WithoutSpaces(style))).substr(0, 63));
  EXPECT_EQ(Get(sfnt, "name 0"), Get(props, "COPYRIGHT"));
  const std::string notice = Get(props, "NOTICE");
  if (notice.find("icense") != std::string::npos) {
    EXPECT_EQ(Get(sfnt, "name 13"), notice);
    EXPECT_EQ(Get(sfnt, "name 7"), "");
  } else {
    EXPECT_EQ(Get(sfnt, "name 7"), notice);
    EXPECT_EQ(Get(sfnt, "name 13"), "");
  }
}

struct Package {
  const char* name;
  const char* folder;
};

TEST(X11FontNames, OneFontOfEveryStyleToTrueTypeSaysWhatItsPropertiesSayAndBack) {
  if (!HaveFontTools()) GTEST_SKIP() << "python3-fonttools is not installed for " << DebianPython;
  testsupport::TempDir dir;
  // One font of each family, weight, slant, set width and spacing: the
  // smallest file, which converts fastest.
  std::map<std::string, std::pair<uintmax_t, fs::path>> chosen;
  for (const Package p : {Package{"xfonts-base", "/usr/share/fonts/X11/misc"},
                          Package{"xfonts-75dpi", "/usr/share/fonts/X11/75dpi"},
                          Package{"xfonts-100dpi", "/usr/share/fonts/X11/100dpi"},
                          Package{"xfonts-terminus", "/usr/share/fonts/X11/misc"}}) {
    const std::vector<fs::path> files = PackageFiles(p.name, p.folder, ".pcf.gz");
    if (files.empty()) GTEST_SKIP() << p.name << " is not installed (tools/deps.sh installs it)";
    for (const fs::path& f : files) {
      // The XLFD's family to set width and spacing fields tell the style
      // apart, as fonts.dir lists them; the file's own name stands in here.
      const std::string name = f.filename().string();
      std::string key = name;
      key.erase(std::remove_if(key.begin(), key.end(), ::isdigit), key.end());
      const uintmax_t size = fs::file_size(f);
      auto& best = chosen[std::string(p.name) + "/" + key];
      if (best.second.empty() || size < best.first) best = {size, f};
    }
  }
  std::vector<std::string> inputs, bdfs, ttfs;
  std::set<std::string> stems;
  for (const auto& [key, pick] : chosen) {
    std::string stem = pick.second.filename().string();
    stem = stem.substr(0, stem.size() - 7);
    if (!stems.insert(stem).second) continue;  // 75dpi and 100dpi share names
    inputs.push_back(pick.second.string());
    bdfs.push_back("bdf/" + stem + ".bdf");
    ttfs.push_back("ttf/" + stem + ".ttf");
  }
  for (const char* sub : {"bdf", "ttf", "back"}) fs::create_directories(dir.path / sub);
  ASSERT_EQ(ConvertAll(dir.path, "bdf", "bdf", inputs), "");
  ASSERT_EQ(ConvertAll(dir.path, "ttf", "ttf", bdfs), "");
  ASSERT_EQ(ConvertAll(dir.path, "bdf", "back", ttfs), "");
  const std::map<std::string, Fields> sfnt = SfntFields(dir.path, ttfs);
  std::set<std::string> styles;
  for (std::size_t i = 0; i < bdfs.size(); ++i) {
    SCOPED_TRACE(bdfs[i]);
    const Fields props = Properties(ReadBytes(dir.path / bdfs[i]));
    ASSERT_TRUE(sfnt.count(ttfs[i]));
    const std::string family = Get(props, "FAMILY_NAME");
    ExpectNamesOf(props, sfnt.at(ttfs[i]), family.empty() ? fs::path(ttfs[i]).stem().string() : family);
    styles.insert(Get(props, "WEIGHT_NAME") + "-" + Get(props, "SLANT") + "-" + Get(props, "SETWIDTH_NAME"));
    // Read back through FreeType: the names and the style again.
    const Fields back = Properties(ReadBytes(dir.path / "back" / fs::path(bdfs[i]).filename()));
    for (const char* name : {"COPYRIGHT", "NOTICE"}) EXPECT_EQ(Get(back, name), Get(props, name)) << name;
    if (props.count("FULL_NAME")) {
      EXPECT_EQ(Get(back, "FULL_NAME"), Get(props, "FULL_NAME"));
    }
    if (!family.empty()) {
      EXPECT_EQ(Get(back, "FAMILY_NAME"), family);
    }
    const std::string slant = Get(props, "SLANT");
    EXPECT_EQ(Get(back, "SLANT"), slant == "I" || slant == "O" ? slant : "R");
    const std::string weight = Get(props, "WEIGHT_NAME");
    EXPECT_EQ(Get(back, "WEIGHT_NAME"), weight == "DemiBold" ? "SemiBold" : weight.empty() ? "Regular" : weight);
  }
  std::cout << bdfs.size() << " fonts of " << styles.size() << " styles\n";
  EXPECT_GT(bdfs.size(), 100u);
  EXPECT_GE(styles.size(), 8u);
}

struct StyleCase {
  const char* name;
  std::string properties;
  std::vector<std::string> options;
  std::string family;  // what the names must give as the family
};

void PrintTo(const StyleCase& c, std::ostream* os) { *os << c.name; }

using Styles = CaseTest<StyleCase>;

// The styles the X11 packages do not have, --name, and a font that says
// nothing of itself.
TEST_P(Styles, TrueTypeSaysWhatThePropertiesSay) {
  if (!HaveFontTools()) GTEST_SKIP() << "python3-fonttools is not installed for " << DebianPython;
  std::string props = "FONT_ASCENT 2\nFONT_DESCENT 0\n" + c.properties;
  const long count = std::count(props.begin(), props.end(), '\n');
  WriteBytes(dir.path / "in.bdf", "STARTFONT 2.1\nFONT x\nSIZE 2 75 75\nFONTBOUNDINGBOX 2 2 0 0\nSTARTPROPERTIES " +
                                      std::to_string(count) + "\n" + props +
                                      "ENDPROPERTIES\nCHARS 1\nSTARTCHAR A\nENCODING 65\nDWIDTH 2 0\nBBX 2 2 0 "
                                      "0\nBITMAP\n80\n40\nENDCHAR\nENDFONT\n");
  for (const char* out : {"My Font.ttf", "My Font.otb"}) {
    SCOPED_TRACE(out);
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"in.bdf", out});
    const Outcome o = RunConvert(dir.path, args);
    ASSERT_EQ(o.status, 0) << o.err;
    const auto fields = SfntFields(dir.path, {out});
    ASSERT_TRUE(fields.count(out));
    Fields expected = Properties(ReadBytes(dir.path / "in.bdf"));
    if (!c.options.empty()) expected.erase("FULL_NAME");  // --name makes the full name too
    ExpectNamesOf(expected, fields.at(out), c.family);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Styles,
    ::testing::Values(
        StyleCase{"Nothing", "", {}, "My Font"},
        StyleCase{"LightCondensedOblique",
                  "FAMILY_NAME \"Hand\"\nWEIGHT_NAME \"Light\"\nSLANT \"O\"\nSETWIDTH_NAME \"Condensed\"\n"
                  "SPACING \"P\"\nNOTICE \"Licensed under the GPL\"\n",
                  {},
                  "Hand"},
        StyleCase{"BlackExpanded", "FAMILY_NAME \"Hand\"\nWEIGHT_NAME \"Black\"\nSETWIDTH_NAME \"Expanded\"\n", {},
                  "Hand"},
        StyleCase{"BoldItalicMonospaced",
                  "FAMILY_NAME \"Hand Writing\"\nWEIGHT_NAME \"Bold\"\nSLANT \"i\"\nSPACING \"m\"\n"
                  "COPYRIGHT \"(c) 2026 \"\"Somebody\"\"\"\nNOTICE \"Hand is a trademark\"\n",
                  {},
                  "Hand Writing"},
        StyleCase{"TheNameOption",
                  "FAMILY_NAME \"Hand\"\nWEIGHT_NAME \"Bold\"\nFULL_NAME \"Hand Bold\"\nCOPYRIGHT \"(c) me\"\n",
                  {"--name", "Other Hand"},
                  "Other Hand"}),
    CaseName());

}  // namespace
}  // namespace converttest
