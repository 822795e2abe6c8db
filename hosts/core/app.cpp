#include "hosts/core/app.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <memory>

#include "hosts/core/journal.h"
#include "hosts/core/openfont.h"
#include "machine/hostfile.h"
#include "tools/cmdline/version.h"
#include "tools/convert/errors.h"
#include "tools/outfile/outfile.h"

namespace hosts {
namespace {

int Usage(const HostIo& io, const std::string& error) {
  io.err("tegn: " + error + "\n");
  return ExitUsage;
}

// The key script, opened for reading as it is used.
struct OpenScript {
  std::FILE* file = nullptr;
  bool owned = false;
  ~OpenScript() {
    if (owned && file) std::fclose(file);
  }
};

// Whether the script can be read twice: a regular file, which is then
// checked whole before the run.
bool Rereadable(std::FILE* f) {
  struct stat st {};
  return ::fstat(::fileno(f), &st) == 0 && S_ISREG(st.st_mode) && std::fseek(f, 0, SEEK_CUR) == 0;
}

// Opens the key script (standard input for "-"); false with the reason when
// it cannot be read.
bool OpenKeyScript(const std::string& name, OpenScript& script, std::string& why) {
  if (name == "-") {
    script.file = stdin;
    return true;
  }
  std::error_code ec;
  if (std::filesystem::is_directory(name, ec)) {
    why = "cannot read the key script " + outfile::ShownPath(name) + ": it is a directory";
    return false;
  }
  script.file = std::fopen(name.c_str(), "rb");
  if (!script.file) {
    why = "cannot read the key script " + outfile::ShownPath(name) + ": " + std::strerror(errno);
    return false;
  }
  script.owned = true;
  return true;
}


// The names of files that dir does not hold, compared as the machine's file
// system compares them (letter case aside).
std::vector<std::string> MissingFiles(const std::string& dir, const std::vector<std::string>& names) {
  auto folded = [](std::string t) {
    for (char& c : t)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return t;
  };
  // The folder is reached a name at a time (it may be of any depth).
  auto regular = [&dir](const std::string& n) {
    struct stat st {};
    return machine::hostfile::Stat(dir + "/" + n, st) == 0 && S_ISREG(st.st_mode);
  };
  // The usual case, every file under its own name, without reading the folder.
  if (std::all_of(names.begin(), names.end(), regular)) return {};
  std::vector<std::string> present, listed;
  machine::hostfile::Names(dir, listed);
  for (const std::string& n : listed)
    if (regular(n)) present.push_back(folded(n));
  std::vector<std::string> missing;
  for (const std::string& n : names)
    if (std::find(present.begin(), present.end(), folded(n)) == present.end()) missing.push_back(n);
  return missing;
}

// Names as a sentence lists them: "a", "a and b", "a, b and c".
std::string NameList(const std::vector<std::string>& v) {
  std::string t;
  for (std::size_t i = 0; i < v.size(); ++i) t += (i == 0 ? "" : i + 1 == v.size() ? " and " : ", ") + v[i];
  return t;
}

std::string MissingFilesLine(const std::string& dir, const std::vector<std::string>& needed,
                             const std::vector<std::string>& missing) {
  std::error_code ec;
  std::filesystem::path where = std::filesystem::absolute(dir, ec);
  if (ec) where = dir;
  return "tegn: no " + NameList(missing) + " in " + where.string() + ": tegn needs " + NameList(needed) +
         " in the folder it runs in; `make run` puts them in work/ and starts tegn there, and later "
         "`build/tegn --dir work` finds them\n";
}

// The same for an installed tegn, which also looked in its shared folder.
std::string MissingSharedFilesLine(const std::string& dir, const std::filesystem::path& shared,
                                   const std::vector<std::string>& missing) {
  std::error_code ec;
  std::filesystem::path where = std::filesystem::canonical(dir, ec);
  if (ec) where = dir;
  return "tegn: no " + NameList(missing) + " in " + where.string() + " nor in " + shared.string() +
         ": put them in the folder tegn runs in, or install tegn again\n";
}

// The runs that can be resumed, the newest first (those no run is writing).
std::vector<JournalEntry> Resumable(const std::string& dir) {
  std::vector<JournalEntry> all = ListJournals(dir), out;
  for (const JournalEntry& e : all)
    if (!e.live) out.push_back(e);
  return out;
}

std::string ResumeList(const std::string& dir) {
  std::string out;
  const std::vector<JournalEntry> runs = Resumable(dir);
  if (runs.empty()) return "no run to resume in " + outfile::ShownPath(dir) + "\n";
  for (std::size_t i = 0; i < runs.size(); ++i) {
    JournalRead r;
    std::string why;
    out += std::to_string(i + 1) + "  ";
    if (!ReadJournal(runs[i].path, r, why)) {
      out += why + "\n";
      continue;
    }
    out += DescribeRun(r) + "  " + runs[i].path.filename().string() + "\n";
  }
  return out;
}

std::string ResumeNotice(const std::string& dir) {
  const std::size_t n = Resumable(dir).size();
  if (n == 0) return "";
  return (n == 1 ? std::string("an unsaved run") : std::to_string(n) + " unsaved runs") +
         " can be resumed here: tegn --resume" + (n > 1 ? " [N] (tegn --resume list)" : "");
}

// Reads the journal of the run to resume; the reason when it cannot be.
std::string PickResumed(Options& o, JournalRead& r, std::filesystem::path& path) {
  const std::vector<JournalEntry> runs = Resumable(o.dir);
  if (runs.empty()) return "no run to resume in " + outfile::ShownPath(o.dir);
  if (static_cast<std::size_t>(o.resume) > runs.size())
    return "--resume " + std::to_string(o.resume) + ": only " + std::to_string(runs.size()) +
           (runs.size() == 1 ? " run" : " runs") + " to resume (tegn --resume list)";
  path = runs[static_cast<std::size_t>(o.resume - 1)].path;
  std::string why;
  const std::string kept = "; it is kept";
  if (!ReadJournal(path, r, why)) return why + kept;
  JournalHeader here;
  here.program = ReplayVersion;
  here.largeScreen = o.largeScreen;
  here.vpc = o.vpc;
  here.heap = o.heap;
  if (std::string refused = ReplayRefusal(r, path, here, ": give the same options to resume it"); !refused.empty())
    return refused + kept;
  return "";
}

}  // namespace

bool DisplayAvailable() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
    if (const char* v = std::getenv(name); v && *v) return true;
  return false;
}

namespace {

// Each step of Main gives the exit status when tegn is to end there.
using Outcome = std::optional<int>;

// FONT, read before anything starts and refused as tegn-convert would; the
// program's folder becomes FONT's.
Outcome OpenFontStep(Options& o, HostIo io, std::optional<OpenedFont>& opened, machine::HostFolder& folder) {
  if (!o.font) return std::nullopt;
  try {
    opened = OpenFontFile({*o.font, o.range, o.size});
  } catch (const convert::Failure& f) {
    io.err("tegn: " + convert::Printable(f.message) + "\n");
    return f.status;
  } catch (const std::bad_alloc&) {
    io.err("tegn: " + outfile::ShownPath(*o.font) + ": out of memory\n");
    return ExitIo;
  }
  o.dir = opened->folder.string();
  if (const std::string notice = SaveNotice(*opened); !notice.empty()) io.err(notice + "\n");
  folder = FolderOf(*opened, [io](const std::string& why) { io.err("tegn: " + convert::Printable(why) + "\n"); });
  return std::nullopt;
}

// The run to resume (--resume N), or the notice of one that could be.
Outcome ResumeStep(Options& o, Session& s, HostIo io, JournalRead& resumed) {
  if (o.resume > 0) {
    if (std::string why = PickResumed(o, resumed, s.resumePath); !why.empty()) {
      io.err("tegn: " + why + "\n");
      return ExitData;
    }
    s.resume = &resumed;
  } else {
    s.notice = ResumeNotice(o.dir);
  }
  return std::nullopt;
}

// The key script: a file is checked whole first, as the run reads it again
// from its start, so that a fault anywhere in it stops tegn before the
// program starts. A pipe or a device is read once, as the run goes, a line
// at a time and never kept: a fault in it ends the run where it is reached.
// Its headless run is not recorded (an endless pipe would make the record
// grow without end), so Undo and Redo in it are such faults.
Outcome ScriptStep(const Options& o, Session& s, HostIo io, OpenScript& script, ScriptReader& reader) {
  if (!o.keys) return std::nullopt;
  std::string why;
  if (!OpenKeyScript(*o.keys, script, why)) return Usage(io, why);
  s.readerName = *o.keys == "-" ? std::string("<stdin>") : outfile::ShownPath(*o.keys);
  if (Rereadable(script.file)) {
    long start = std::ftell(script.file);
    StartReading(reader, script.file);
    ScriptItem item;
    while (NextItem(reader, item))
      if (item.kind == ScriptItemKind::Undo || item.kind == ScriptItemKind::Redo) s.readerRewinds = true;
    if (reader.errorLine != 0)
      return Usage(io, s.readerName + ":" + std::to_string(reader.errorLine) + ": " + reader.error);
    if (start < 0 || std::fseek(script.file, start, SEEK_SET) != 0)
      return Usage(io, "cannot read the key script " + s.readerName + " again");
  } else {
    s.readerStreamed = true;
  }
  StartReading(reader, script.file);
  s.reader = &reader;
  return std::nullopt;
}

// The host that shows the run: the window, else the terminal (the window
// falls back to it when chosen by default), else none (headless).
Outcome DeviceStep(const Options& o, const Hosts& hosts, Session& s, HostIo io, std::optional<Device>& device) {
  HostKind kind = o.host;
  if (kind == HostKind::Auto) kind = o.keys ? HostKind::Headless : HostKind::Window;
  if (kind == HostKind::Window) {
    std::string why = "tegn was built without the window host";
    bool automatic = o.host == HostKind::Auto;
    if (hosts.window && (!automatic || DisplayAvailable())) device = hosts.window(s, why);
    if (!device) {
      if (!automatic) {
        io.err("tegn: the window host cannot run: " + why + "\n");
        return ExitUnavailable;
      }
      if (hosts.window && DisplayAvailable()) io.err("tegn: no window (" + why + "); using the terminal\n");
      kind = HostKind::Terminal;
    }
  }
  if (kind == HostKind::Terminal) {
    std::string why = "tegn was built without the terminal host";
    if (hosts.terminal) device = hosts.terminal(s, why);
    if (!device) {
      io.err("tegn: the terminal host cannot run: " + why +
             (o.host == HostKind::Auto ? " (with --keys FILE tegn runs headless)" : "") + "\n");
      return ExitUnavailable;
    }
  }
  return std::nullopt;
}

}  // namespace

int Main(const std::vector<std::string>& args, const std::function<void()>& program, const Hosts& hosts,
         HostIo io) {
  ParsedOptions parsed = ParseOptions(args);
  if (!parsed.error.empty()) return Usage(io, parsed.error + " (tegn --help lists the options)");
  Options& o = parsed.options;
  if (o.help) {
    io.out(UsageText());
    return 0;
  }
  if (o.version) {
    io.out(cmdline::VersionLine("tegn") + "\n");
    return 0;
  }
  std::optional<OpenedFont> opened;
  machine::HostFolder folder;
  if (Outcome end = OpenFontStep(o, io, opened, folder)) return *end;
  struct stat dirStatus {};
  if (machine::hostfile::Stat(o.dir, dirStatus) != 0 || !S_ISDIR(dirStatus.st_mode))
    return Usage(io, "--dir: no such directory: " + outfile::ShownPath(o.dir));
  if (o.resumeList) {
    io.out(ResumeList(o.dir));
    return 0;
  }
  Session s;
  s.io = io;
  if (!hosts.sharedFonts.empty()) {
    s.sharedNames = hosts.startFiles;
    s.sharedDir = hosts.sharedFonts;
  }
  JournalRead resumed;
  if (Outcome end = ResumeStep(o, s, io, resumed)) return *end;
  if (opened) s.hostFolder = &folder;
  OpenScript script;
  ScriptReader reader;
  if (Outcome end = ScriptStep(o, s, io, script, reader)) return *end;
  s.options = o;
  std::optional<Device> device;
  if (Outcome end = DeviceStep(o, hosts, s, io, device)) return *end;

  std::vector<std::string> missing = opened ? std::vector<std::string>{} : MissingFiles(o.dir, hosts.startFiles);
  if (!opened && !hosts.sharedFonts.empty()) missing = MissingFiles(hosts.sharedFonts.string(), missing);

  // The machine's memory is large: keep it off the stack.
  auto m = std::make_unique<machine::Machine>();
  try {
    const int status = RunSession(s, *m, program, device ? &*device : nullptr);
    if (status == 0 && !missing.empty())
      io.err(hosts.sharedFonts.empty() ? MissingFilesLine(o.dir, hosts.startFiles, missing)
                                       : MissingSharedFilesLine(o.dir, hosts.sharedFonts, missing));
    return status;
  } catch (const std::exception& e) {
    io.err(std::string("tegn: internal error: ") + e.what() + "\n");
  } catch (...) {
    io.err("tegn: internal error\n");
  }
  return ExitSoftware;
}

}  // namespace hosts
