// A checkpoint copies the units' globals that a ProgramState names, and the
// machine: any other global that the program changes would come back wrong
// from a checkpoint. So every writable object of the units' libraries (as
// objdump lists their symbols) is either one of the editor's globals or one
// known to keep its value for the whole run.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Copied by hosts::EditorGlobals.
const std::set<std::string> Copied = {"screen::C", "graf::G", "menu::Mn", "font::F", "editor::E"};

// Set once and never changed by a run, or the compiler's own.
const std::set<std::string> Unchanged = {
    "machine::(anonymous namespace)::current",  // the machine the run is on
    "menu::(anonymous namespace)::Terminators()::keys",
    "guard variable for menu::(anonymous namespace)::Terminators()::keys",
    // Constant tables that some builds place among the writable data.
    "graf::(anonymous namespace)::RectMembers",
    "graf::(anonymous namespace)::WinRectMembers",
};

bool CompilersOwn(const std::string& name) {
  return name.rfind("DW.ref.", 0) == 0 || name.rfind("__odr_asan", 0) == 0 || name.rfind("__asan", 0) == 0;
}

bool Writable(const std::string& section) {
  auto is = [&section](const char* prefix) { return section.rfind(prefix, 0) == 0; };
  return (is(".data") || is(".bss") || is(".tdata") || is(".tbss")) && !is(".data.rel.ro");
}

// The writable objects of an archive: objdump -t -C, the lines of objects
// ("O") with their section and name.
std::vector<std::string> WritableObjects(const std::string& archive) {
  std::vector<std::string> names;
  const std::string command = "objdump -t -C '" + archive + "' 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return names;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe.get())) {
    std::string l(line);
    if (!l.empty() && l.back() == '\n') l.pop_back();
    // "ADDRESS FLAGS O SECTION SIZE [.hidden] NAME": the flags take 7 columns.
    if (l.size() < 26 || l[23] != 'O') continue;
    std::istringstream fields(l.substr(25));
    std::string section, size;
    fields >> section >> size;
    std::string name;
    std::getline(fields >> std::ws, name);
    if (name.rfind(".hidden ", 0) == 0) name = name.substr(8);
    if (Writable(section)) names.push_back(name);
  }
  return names;
}

std::vector<std::string> Split(const std::string& list) {
  std::vector<std::string> out;
  std::istringstream in(list);
  for (std::string item; std::getline(in, item, '|');)
    if (!item.empty()) out.push_back(item);
  return out;
}

TEST(Checkpoints, EveryWritableGlobalOfTheUnitsIsCopiedOrUnchanged) {
  const std::vector<std::string> archives = Split(TEGN_UNIT_LIBRARIES);
  ASSERT_EQ(archives.size(), 6u);
  std::set<std::string> seen;
  for (const std::string& archive : archives) {
    const std::vector<std::string> names = WritableObjects(archive);
    EXPECT_FALSE(names.empty()) << "objdump listed nothing in " << archive;
    for (const std::string& name : names) {
      if (CompilersOwn(name)) continue;
      seen.insert(name);
      EXPECT_TRUE(Copied.count(name) || Unchanged.count(name))
          << name << " (in " << archive << ") is a global that no checkpoint copies: add it to hosts::EditorGlobals";
    }
  }
  for (const std::string& name : Copied) EXPECT_TRUE(seen.count(name)) << name << " is no longer a global";
}

}  // namespace
