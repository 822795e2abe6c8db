#include "hosts/app.h"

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
  if (std::filesystem::is_directory(name, ec)) {
    why = "cannot read the key script " + name + ": it is a directory";
    return false;
  }
  std::ifstream f(name, std::ios::binary);
  if (!f) {
    why = "cannot read the key script " + name + ": " + std::strerror(errno);
    return false;
  }
  text.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  if (f.bad()) {
    why = "cannot read the key script " + name;
    return false;
  }
  return true;
}

}  // namespace

bool DisplayAvailable() {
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
  if (!std::filesystem::is_directory(o.dir, ec)) return Usage(io, "--dir: no such directory: " + o.dir);

  Session s;
  s.io = io;
  if (o.keys) {
    std::string text, why;
    if (!ReadScript(*o.keys, text, why)) return Usage(io, why);
    KeyScript script = ParseKeyScript(text);
    if (script.errorLine != 0)
      return Usage(io, (*o.keys == "-" ? std::string("<stdin>") : *o.keys) + ":" +
                           std::to_string(script.errorLine) + ": " + script.error);
    s.script = std::move(script.items);
  }

  HostKind kind = o.host;
  if (kind == HostKind::Auto) kind = o.keys ? HostKind::Headless : HostKind::Window;
  s.options = o;

  std::optional<Device> device;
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

  // The machine's memory is large: keep it off the stack.
  auto m = std::make_unique<machine::Machine>();
  try {
    return RunSession(s, *m, program, device ? &*device : nullptr);
  } catch (const std::exception& e) {
    io.err(std::string("tegn: internal error: ") + e.what() + "\n");
  } catch (...) {
    io.err("tegn: internal error\n");
  }
  return 70;
}

}  // namespace hosts
