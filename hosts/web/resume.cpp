#include "hosts/web/resume.h"

#include <system_error>

namespace hosts::web {
namespace fs = std::filesystem;

std::string OfferedRuns(const fs::path& dir) {
  // A tab closed or reloaded ends its run without a word: its journal is
  // left whether or not anything was unsaved.
  for (const JournalEntry& e : ListJournals(dir)) {
    JournalRead r;
    std::string why;
    std::error_code ec;
    if (ReadJournal(e.path, r, why) && EverythingSaved(r.timeline)) fs::remove(e.path, ec);
  }
  PruneJournals(dir, KeptJournals);
  std::string out;
  for (const JournalEntry& e : ListJournals(dir)) {
    JournalRead r;
    std::string why;
    out += e.path.filename().string() + "\t" + (ReadJournal(e.path, r, why) ? DescribeRun(r) : why) + "\n";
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
