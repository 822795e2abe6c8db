// The layering of the units, read from their #include lines: each unit calls
// only the units below it, and no unit or tool reaches a host.
//
//   machine <- screen <- graf <- font, menu <- editor
//
// The hosts (hosts/) and the tools (tools/) stand outside the units: they may
// use any unit, the hosts may use the tools, and nothing includes a host.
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
};

struct Include {
  std::string file;    // as the tree names it: "graf/text.cpp"
  int line = 0;
  std::string target;  // the include's folder/file
};

std::string TopFolder(const std::string& path) { return path.substr(0, path.find('/')); }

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
    if (allowed == MayInclude.end() || from == to || allowed->second.count(to) != 0) continue;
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
  const std::vector<std::string> wrong = Violations(includes);
  std::string list;
  for (const std::string& w : wrong) list += "\n  " + w;
  EXPECT_TRUE(wrong.empty()) << "includes against the layer order:" << list;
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
      {"editor/a.cpp", "#include \"hosts/app.h\"\n#include \"tools/x/y.h\"\n",
       {"editor/a.cpp:1 includes hosts/app.h", "editor/a.cpp:2 includes tools/x/y.h"}},
      {"tools/convert/a.cpp", "#include \"font/fonttable.h\"\n#include \"tools/convert/b.h\"\n", {}},
      {"tools/convert/a.cpp", "#include \"hosts/options.h\"\n", {"tools/convert/a.cpp:1 includes hosts/options.h"}},
      {"hosts/a.cpp", "#include \"editor/main.h\"\n#include \"tools/outfile/outfile.h\"\n", {}},
      {"graf/a.cpp", "#include <menu/state.h>\n#include \"local.inc\"\n", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Violations(Parse(c.file, c.text)), c.expected) << c.file << ": " << c.text;
}

}  // namespace
