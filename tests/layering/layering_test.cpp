// The layering of the units, read from their #include lines: each unit calls
// only the units below it, and no unit or tool reaches a host.
//
//   machine <- screen <- graf <- font, menu <- editor
//
// The hosts (hosts/) and the tools (tools/) stand outside the units: they may
// use any unit, the hosts may use the tools, and nothing includes a host.
//
// Inside the font converter (tools/convert/) each format has a folder with its
// reader and writer. A format folder stands on the top of tools/convert/ (the
// model, the encodings, the format table) and not on another format's folder,
// unless the table below names the dependency; the top may use every format.
//
// The hosts have a folder for each target (terminal/, window/, web/) and one
// for what they all use (core/). A target's folder may use core/ and not
// another target's; core/ uses no target; tegn.cpp at the top uses them all.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> Units = {"machine", "screen", "graf", "font", "menu", "editor"};

// What each folder may include besides itself. Every unit may reach the
// machine, whose services and memory all of them work through; graf is the
// screen library that font, menu and the editor all draw with.
const std::map<std::string, std::set<std::string>> MayInclude = {
    {"machine", {}},
    {"screen", {"machine"}},
    {"graf", {"screen", "machine"}},
    {"font", {"graf", "machine"}},
    {"menu", {"graf", "machine"}},
    {"editor", {"font", "menu", "graf", "machine"}},
    {"tools", {"machine", "screen", "graf", "font", "menu", "editor"}},
    {"hosts", {"machine", "screen", "graf", "font", "menu", "editor", "tools"}},
};

// The format folders of tools/convert/ and the other format folders each one
// may include. FreeType reads a PCF font's glyphs, and pcf/ the properties
// table that FreeType does not list.
const std::string ConvertFolder = "tools/convert";
const std::map<std::string, std::set<std::string>> FormatMayInclude = {
    {"bdf", {}},  {"csource", {}}, {"freetype", {"pcf"}}, {"pcf", {}},  {"png", {}},
    {"psf", {}},  {"setfile", {}}, {"sfnt", {}},          {"yaff", {}},
};

// The folders of hosts/: what every host uses, and the targets.
const std::string HostsFolder = "hosts";
const std::string HostCore = "core";
const std::set<std::string> HostTargets = {"terminal", "window", "web"};

struct Include {
  std::string file;    // as the tree names it: "graf/text.cpp"
  int line = 0;
  std::string target;  // the include's folder/file
};

std::string TopFolder(const std::string& path) { return path.substr(0, path.find('/')); }

// The folder of a path under a top folder ("bdf" for
// "tools/convert/bdf/bdfread.cpp" under tools/convert), or "" for the top
// itself and for every path outside it.
std::string FolderUnder(const std::string& top, const std::string& path) {
  const std::string prefix = top + "/";
  if (path.compare(0, prefix.size(), prefix) != 0) return "";
  const std::string rest = path.substr(prefix.size());
  const std::size_t slash = rest.find('/');
  return slash == std::string::npos ? "" : rest.substr(0, slash);
}
std::string FormatFolder(const std::string& path) { return FolderUnder(ConvertFolder, path); }

// Whether an include from one format folder reaches another that the table
// does not let it use.
bool CrossesFormats(const Include& i) {
  const std::string from = FormatFolder(i.file), to = FormatFolder(i.target);
  if (from.empty() || to.empty() || from == to) return false;
  const auto allowed = FormatMayInclude.find(from);
  return allowed == FormatMayInclude.end() || allowed->second.count(to) == 0;
}

// Whether an include from one of the hosts' folders reaches a target's
// folder other than its own: only the top of hosts/ may.
bool CrossesTargets(const Include& i) {
  const std::string from = FolderUnder(HostsFolder, i.file), to = FolderUnder(HostsFolder, i.target);
  if (from.empty() || to.empty() || from == to) return false;
  return to != HostCore;
}

// The quoted includes of one file's text. An include without a folder
// (a file generated beside the source) stays within the folder.
std::vector<Include> IncludesOf(const std::string& file, std::istream& text) {
  static const std::regex quoted(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::vector<Include> out;
  std::string line;
  for (int n = 1; std::getline(text, line); ++n) {
    std::smatch m;
    if (std::regex_search(line, m, quoted) && m[1].str().find('/') != std::string::npos)
      out.push_back({file, n, m[1].str()});
  }
  return out;
}

// The arrows the layer order does not allow, one line each.
std::vector<std::string> Violations(const std::vector<Include>& includes) {
  std::vector<std::string> out;
  for (const Include& i : includes) {
    const std::string from = TopFolder(i.file), to = TopFolder(i.target);
    const auto allowed = MayInclude.find(from);
    const bool layered = allowed == MayInclude.end() || from == to || allowed->second.count(to) != 0;
    if (layered && !CrossesFormats(i) && !CrossesTargets(i)) continue;
    out.push_back(i.file + ":" + std::to_string(i.line) + " includes " + i.target);
  }
  return out;
}

bool IsSource(const fs::path& p) {
  const std::string e = p.extension().string();
  return e == ".cpp" || e == ".h" || e == ".inc";
}

// Every unit's and tool's source under the tree, with how many files each
// folder holds.
std::vector<Include> TreeIncludes(std::map<std::string, int>& filesPerFolder) {
  const fs::path root = TEGN_SOURCE_DIR;
  std::vector<Include> out;
  for (const auto& [folder, unused] : MayInclude) {
    (void)unused;
    if (!fs::is_directory(root / folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      if (!entry.is_regular_file() || !IsSource(entry.path())) continue;
      const std::string name = fs::relative(entry.path(), root).generic_string();
      std::ifstream in(entry.path());
      const std::vector<Include> found = IncludesOf(name, in);
      out.insert(out.end(), found.begin(), found.end());
      ++filesPerFolder[folder];
    }
  }
  return out;
}

std::vector<Include> Parse(const std::string& file, const std::string& text) {
  std::istringstream in(text);
  return IncludesOf(file, in);
}

TEST(Layering, NoUnitOrToolIncludesAboveItsLayerOrAHost) {
  std::map<std::string, int> files;
  const std::vector<Include> includes = TreeIncludes(files);
  for (const std::string& u : Units) EXPECT_GT(files[u], 0) << "no sources read in " << u << "/";
  EXPECT_GT(files["tools"], 0);
  EXPECT_GT(files["hosts"], 0);
  const std::vector<std::string> wrong = Violations(includes);
  std::string list;
  for (const std::string& w : wrong) list += "\n  " + w;
  EXPECT_TRUE(wrong.empty()) << "includes against the layer order:" << list;
}

// Every folder of tools/convert/ is a format folder of the table, with
// sources, and every row of the table is a folder: a new format gets its
// row, with what it uses of the others.
TEST(Layering, EveryFormatFolderOfTheConverterIsInTheTable) {
  const fs::path top = fs::path(TEGN_SOURCE_DIR) / ConvertFolder;
  std::set<std::string> found;
  for (const auto& entry : fs::directory_iterator(top)) {
    if (!entry.is_directory()) continue;
    const std::string name = entry.path().filename().string();
    found.insert(name);
    EXPECT_EQ(FormatMayInclude.count(name), 1U) << ConvertFolder << "/" << name << "/ has no row in FormatMayInclude";
    const auto sources = fs::directory_iterator(entry.path());
    EXPECT_TRUE(std::any_of(fs::begin(sources), fs::end(sources), [](const fs::directory_entry& e) {
      return IsSource(e.path());
    })) << ConvertFolder << "/" << name << "/ holds no source";
  }
  for (const auto& [name, uses] : FormatMayInclude) {
    EXPECT_EQ(found.count(name), 1U) << "FormatMayInclude names " << name << ", which is no folder of " << top;
    for (const std::string& u : uses) EXPECT_EQ(FormatMayInclude.count(u), 1U) << name << " may use " << u;
  }
}

// Every folder of hosts/ that holds sources is core/ or a target of the
// list, and every one of them is a folder with sources.
TEST(Layering, EveryFolderOfTheHostsIsCoreOrATarget) {
  const fs::path top = fs::path(TEGN_SOURCE_DIR) / HostsFolder;
  std::set<std::string> withSources;
  for (const auto& entry : fs::directory_iterator(top)) {
    if (!entry.is_directory()) continue;
    const auto files = fs::directory_iterator(entry.path());
    if (std::any_of(fs::begin(files), fs::end(files), [](const fs::directory_entry& e) { return IsSource(e.path()); }))
      withSources.insert(entry.path().filename().string());
  }
  for (const std::string& name : withSources)
    EXPECT_TRUE(name == HostCore || HostTargets.count(name) == 1) << HostsFolder << "/" << name
                                                                  << "/ is neither core/ nor a target of HostTargets";
  EXPECT_EQ(withSources.count(HostCore), 1U) << HostsFolder << "/" << HostCore << "/ holds no source";
  for (const std::string& name : HostTargets)
    EXPECT_EQ(withSources.count(name), 1U) << "HostTargets names " << name << ", which is no folder of sources in " << top;
}

// The check itself, on includes written here: every arrow that points up, skips
// past a layer it may not reach, or reaches a host is found, with its line.
TEST(Layering, TheCheckFindsEveryArrowTheOrderDoesNotAllow) {
  struct Case {
    const char* file;
    const char* text;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"graf/a.cpp", "#include \"graf/state.h\"\n#include \"screen/console.h\"\n#include \"machine/memory.h\"\n",
       {}},
      {"graf/a.cpp", "// up\n#include \"menu/state.h\"\n", {"graf/a.cpp:2 includes menu/state.h"}},
      {"machine/a.h", "#  include \"screen/console.h\"\n", {"machine/a.h:1 includes screen/console.h"}},
      {"editor/program.cpp", "#include \"screen/console.h\"\n", {"editor/program.cpp:1 includes screen/console.h"}},
      {"font/a.cpp", "#include \"menu/run.h\"\n", {"font/a.cpp:1 includes menu/run.h"}},
      {"menu/a.cpp", "#include \"font/glyph.h\"\n", {"menu/a.cpp:1 includes font/glyph.h"}},
      {"editor/a.cpp", "#include \"hosts/core/app.h\"\n#include \"tools/x/y.h\"\n",
       {"editor/a.cpp:1 includes hosts/core/app.h", "editor/a.cpp:2 includes tools/x/y.h"}},
      {"tools/convert/a.cpp", "#include \"font/fonttable.h\"\n#include \"tools/convert/b.h\"\n", {}},
      {"tools/convert/a.cpp", "#include \"hosts/core/options.h\"\n", {"tools/convert/a.cpp:1 includes hosts/core/options.h"}},
      {"tools/convert/bdf/a.cpp",
       "#include \"tools/convert/formats.h\"\n#include \"tools/convert/bdf/b.h\"\n#include \"font/fonttable.h\"\n"
       "#include \"tools/outfile/outfile.h\"\n",
       {}},
      {"tools/convert/psf/a.cpp", "#include \"tools/convert/model.h\"\n#include \"tools/convert/bdf/b.h\"\n",
       {"tools/convert/psf/a.cpp:2 includes tools/convert/bdf/b.h"}},
      {"tools/convert/freetype/a.cpp", "#include \"tools/convert/pcf/pcf.h\"\n#include \"tools/convert/sfnt/sfnt.h\"\n",
       {"tools/convert/freetype/a.cpp:2 includes tools/convert/sfnt/sfnt.h"}},
      {"tools/convert/pcf/a.cpp", "#include \"tools/convert/freetype/freetype.h\"\n",
       {"tools/convert/pcf/a.cpp:1 includes tools/convert/freetype/freetype.h"}},
      {"tools/convert/new/a.cpp", "#include \"tools/convert/psf/psflayout.h\"\n",
       {"tools/convert/new/a.cpp:1 includes tools/convert/psf/psflayout.h"}},
      {"tools/convert/a.cpp", "#include \"tools/convert/sfnt/sfnt.h\"\n#include \"tools/convert/psf/psflayout.h\"\n", {}},
      {"tools/convert/png/a.cpp", "#include \"hosts/core/options.h\"\n", {"tools/convert/png/a.cpp:1 includes hosts/core/options.h"}},
      {"hosts/a.cpp", "#include \"editor/main.h\"\n#include \"tools/outfile/outfile.h\"\n", {}},
      {"hosts/tegn.cpp",
       "#include \"hosts/core/app.h\"\n#include \"hosts/terminal/terminal.h\"\n#include \"hosts/window/window.h\"\n", {}},
      {"hosts/terminal/a.cpp",
       "#include \"hosts/core/session.h\"\n#include \"hosts/terminal/b.h\"\n#include \"editor/program.h\"\n", {}},
      {"hosts/window/a.cpp", "#include \"hosts/terminal/termscreen.h\"\n",
       {"hosts/window/a.cpp:1 includes hosts/terminal/termscreen.h"}},
      {"hosts/web/a.cpp", "#include \"hosts/core/picture.h\"\n#include \"hosts/window/notestrip.h\"\n",
       {"hosts/web/a.cpp:2 includes hosts/window/notestrip.h"}},
      {"hosts/core/a.cpp", "#include \"hosts/core/b.h\"\n#include \"hosts/web/page.h\"\n",
       {"hosts/core/a.cpp:2 includes hosts/web/page.h"}},
      {"graf/a.cpp", "#include <menu/state.h>\n#include \"local.inc\"\n", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Violations(Parse(c.file, c.text)), c.expected) << c.file << ": " << c.text;
}

}  // namespace
