/*
 * Turns the command line into one run of the program and gives back the exit status. Main settles
 * everything that can be refused first: options, the folder, then the key script, which is read
 * and parsed whole. Only then does it pick a host, falling back from window to terminal when the
 * choice was automatic, and hand the session, machine and device to RunSession. The session is the
 * shared state: script and options must be in it before a host factory is called with it.
 */
#include "hosts/app.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>

#include "tools/outfile/outfile.h"

namespace hosts {
namespace {

int Usage(const HostIo& io, const std::string& error) {
  io.err("tegn: " + error + "\n");
  return ExitUsage;
}

// Reads the whole key script; false with the reason when it cannot be read.
bool ReadScript(const std::string& name, std::string& text, std::string& why) {
  if (name == "-") {
    std::ostringstream ss;
    ss << std::cin.rdbuf();
    if (std::cin.bad()) {
      why = "cannot read the key script from standard input";
      return false;
    }
    text = ss.str();
    return true;
  }
  std::error_code ec;
  // Tested before opening, since on some systems a directory opens as a stream and fails only when
  // read. An error in the test itself counts as "not a directory", and the open below then gives
  // the reason.
  if (std::filesystem::is_directory(name, ec)) {
    why = "cannot read the key script " + outfile::ShownPath(name) + ": it is a directory";
    return false;
  }
  std::ifstream f(name, std::ios::binary);
  if (!f) {
    why = "cannot read the key script " + outfile::ShownPath(name) + ": " + std::strerror(errno);
    return false;
  }
  text.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  if (f.bad()) {
    why = "cannot read the key script " + outfile::ShownPath(name);
    return false;
  }
  return true;
}

// The names of files that dir does not hold, compared as the machine's file
// system compares them (letter case aside).
std::vector<std::string> MissingFiles(const std::string& dir, const std::vector<std::string>& names) {
  // Folds ASCII letters only: 'a' (97) becomes 'A' (65), while other bytes must match exactly.
  auto folded = [](std::string t) {
    for (char& c : t)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return t;
  };
  std::vector<std::string> present;
  std::error_code ec;
  // A folder that cannot be listed ends the loop through ec, so names not yet seen count as
  // missing.
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec)) present.push_back(folded(it->path().filename().string()));
  std::vector<std::string> missing;
  for (const std::string& n : names)
    if (std::find(present.begin(), present.end(), folded(n)) == present.end()) missing.push_back(n);
  return missing;
}

std::string MissingFilesLine(const std::string& dir, const std::vector<std::string>& needed,
                             const std::vector<std::string>& missing) {
  auto list = [](const std::vector<std::string>& v) {
    std::string t;
    // The test for the first name precedes the one for the last, so a single name gets no " and ":
    // A; A and B; A, B and C.
    for (std::size_t i = 0; i < v.size(); ++i) t += (i == 0 ? "" : i + 1 == v.size() ? " and " : ", ") + v[i];
    return t;
  };
  std::error_code ec;
  std::filesystem::path where = std::filesystem::absolute(dir, ec);
  if (ec) where = dir;
  return "tegn: no " + list(missing) + " in " + where.string() + ": tegn needs " + list(needed) +
         " in the folder it runs in; `make run` puts them in work/ and starts tegn there, and later "
         "`build/tegn --dir work` finds them\n";
}

}  // namespace

bool DisplayAvailable() {
  // A variable that is set but empty counts as no display.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
    if (const char* v = std::getenv(name); v && *v) return true;
  return false;
}

int Main(const std::vector<std::string>& args, const std::function<void()>& program, const Hosts& hosts,
         HostIo io) {
  ParsedOptions parsed = ParseOptions(args);
  if (!parsed.error.empty()) return Usage(io, parsed.error + " (tegn --help lists the options)");
  Options& o = parsed.options;
  if (o.help) {
    io.out(UsageText());
    return 0;
  }
  std::error_code ec;
  if (!std::filesystem::is_directory(o.dir, ec)) return Usage(io, "--dir: no such directory: " + outfile::ShownPath(o.dir));

  Session s;
  s.io = io;
  if (o.keys) {
    std::string text, why;
    if (!ReadScript(*o.keys, text, why)) return Usage(io, why);
    KeyScript script = ParseKeyScript(text);
    if (script.errorLine != 0)
      return Usage(io, (*o.keys == "-" ? std::string("<stdin>") : outfile::ShownPath(*o.keys)) + ":" +
                           std::to_string(script.errorLine) + ": " + script.error);
    s.script = std::move(script.items);
  }

  HostKind kind = o.host;
  // Only kind is resolved here; o.host stays Auto, which the code below needs to tell a default
  // from an explicit request.
  if (kind == HostKind::Auto) kind = o.keys ? HostKind::Headless : HostKind::Window;
  s.options = o;

  std::optional<Device> device;
  if (kind == HostKind::Window) {
    std::string why = "tegn was built without the window host";
    bool automatic = o.host == HostKind::Auto;
    // An explicit request tries the window even without a display variable; the automatic choice
    // does not, and then falls to the terminal without a message.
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

  // Looked up before the run, so files the program itself writes do not hide a gap, but reported
  // after it and only when the status is 0.
  const std::vector<std::string> missing = MissingFiles(o.dir, hosts.startFiles);

  // The machine's memory is large: keep it off the stack.
  auto m = std::make_unique<machine::Machine>();
  try {
    // A headless run has no device and passes null.
    const int status = RunSession(s, *m, program, device ? &*device : nullptr);
    if (status == 0 && !missing.empty()) io.err(MissingFilesLine(o.dir, hosts.startFiles, missing));
    return status;
  } catch (const std::exception& e) {
    io.err(std::string("tegn: internal error: ") + e.what() + "\n");
  } catch (...) {
    io.err("tegn: internal error\n");
  }
  // Reached only from the two handlers, as the try block itself returns.
  return 70;
}

}  // namespace hosts
