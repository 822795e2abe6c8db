#include "hosts/web/resume.h"

#include <map>
#include <system_error>
#include <utility>

namespace hosts::web {
namespace fs = std::filesystem;

std::string OfferedRuns(const fs::path& dir) {
  // A tab closed or reloaded ends its run without a word: its journal is
  // left whether or not anything was unsaved. Each journal is read once;
  // the lines of those that stay are kept for the offer.
  std::map<fs::path, std::string> lines;
  const auto describe = [](const fs::path& path, bool& saved) {
    JournalRead r;
    std::string why;
    const bool read = ReadJournal(path, r, why);
    saved = read && EverythingSaved(r.timeline);
    return read ? DescribeRun(r) : why;
  };
  for (const JournalEntry& e : ListJournals(dir)) {
    bool saved = false;
    std::string line = describe(e.path, saved);
    std::error_code ec;
    if (saved) fs::remove(e.path, ec);
    else lines[e.path] = std::move(line);
  }
  PruneJournals(dir, KeptJournals);
  std::string out;
  for (const JournalEntry& e : ListJournals(dir)) {
    auto it = lines.find(e.path);
    bool saved = false;
    out += e.path.filename().string() + "\t" + (it != lines.end() ? it->second : describe(e.path, saved)) + "\n";
  }
  return out;
}

std::string ReadRun(const fs::path& dir, const std::string& name, const machine::Config& config, JournalRead& r,
                    fs::path& path) {
  const fs::path file(name);
  if (name.empty() || file.filename() != file || file.extension() != ".journal" || name[0] == '.')
    return "no journal is named " + name;
  path = JournalFolder(dir) / file;
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return "the journal " + path.string() + " is gone";
  std::string why;
  if (!ReadJournal(path, r, why)) return why + "; it is kept";
  if (std::string refused = ReplayRefusal(r, path, HeaderFor(config), ""); !refused.empty())
    return refused + "; it is kept";
  return "";
}

}  // namespace hosts::web
