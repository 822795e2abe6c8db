#include "hosts/options.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace hosts {
namespace {

// A whole number in decimal or with 0x in hex; nullopt for anything else.
std::optional<uint64_t> ParseNumber(const std::string& s) {
  std::string_view v = s;
  int base = 10;
  if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
    v.remove_prefix(2);
    base = 16;
  }
  if (v.empty()) return std::nullopt;
  uint64_t n = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n, base);
  if (ec != std::errc{} || end != v.data() + v.size()) return std::nullopt;
  return n;
}

bool TakesValue(const std::string& name) {
  static const char* const names[] = {"--host", "--dir", "--screen", "--keys", "--dump-text",
                                      "--dump-graphics", "--report", "--heap", "--scale"};
  return std::any_of(std::begin(names), std::end(names), [&](const char* n) { return name == n; });
}

// Applies one option with its value; returns an error text or "".
std::string Apply(Options& o, const std::string& name, const std::string& value) {
  if (name == "--host") {
    if (value == "window") o.host = HostKind::Window;
    else if (value == "terminal") o.host = HostKind::Terminal;
    else if (value == "headless") o.host = HostKind::Headless;
    else return "--host must be window, terminal or headless, not '" + value + "'";
  } else if (name == "--dir") {
    if (value.empty()) return "--dir needs a directory";
    o.dir = value;
  } else if (name == "--screen") {
    if (value == "large") o.largeScreen = true;
    else if (value == "small") o.largeScreen = false;
    else return "--screen must be large or small, not '" + value + "'";
  } else if (name == "--keys") {
    if (value.empty()) return "--keys needs a file (or - for standard input)";
    o.keys = value;
  } else if (name == "--dump-text") {
    if (value.empty()) return "--dump-text needs a file";
    o.dumpText = value;
  } else if (name == "--dump-graphics") {
    if (!GraphicsDumpIsPng(value)) return "--dump-graphics: the file must end in .pbm or .png: '" + value + "'";
    o.dumpGraphics = value;
  } else if (name == "--report") {
    if (value.empty()) return "--report needs a file";
    o.report = value;
  } else if (name == "--heap") {
    auto n = ParseNumber(value);
    if (!n) return "--heap needs a number of bytes, not '" + value + "'";
    if (*n > MaxHeap) return "--heap: at most " + std::to_string(MaxHeap) + " bytes fit below the text memory";
    o.heap = static_cast<uint32_t>(*n);
  } else if (name == "--scale") {
    auto n = ParseNumber(value);
    if (!n || *n < 1 || *n > static_cast<uint64_t>(MaxScale))
      return "--scale needs a whole number from 1 to " + std::to_string(MaxScale) + ", not '" + value + "'";
    o.scale = static_cast<int>(*n);
  }
  return "";
}

}  // namespace

std::optional<bool> GraphicsDumpIsPng(const std::string& file) {
  auto ends = [&](std::string_view ext) {
    if (file.size() <= ext.size()) return false;
    for (std::size_t i = 0; i < ext.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(file[file.size() - ext.size() + i])) != ext[i]) return false;
    return true;
  };
  if (ends(".png")) return true;
  if (ends(".pbm")) return false;
  return std::nullopt;
}

ParsedOptions ParseOptions(const std::vector<std::string>& args) {
  ParsedOptions r;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      r.options.help = true;
      continue;
    }
    if (a == "--vpc") {
      r.options.vpc = true;
      continue;
    }
    std::string name = a, value;
    bool inline_value = false;
    if (auto eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = a.substr(0, eq);
      value = a.substr(eq + 1);
      inline_value = true;
    }
    if (!TakesValue(name)) {
      if (a.rfind("-", 0) == 0 && a != "-")
        r.error = "unknown option '" + a + "'";
      else
        r.error = "unexpected argument '" + a + "' (the editor takes no arguments)";
      return r;
    }
    if (!inline_value) {
      if (i + 1 >= args.size()) {
        r.error = name + " needs a value";
        return r;
      }
      value = args[++i];
    }
    if (std::string e = Apply(r.options, name, value); !e.empty()) {
      r.error = e;
      return r;
    }
  }
  return r;
}

std::string UsageText() {
  return "Usage: tegn [--host window|terminal|headless] [--dir DIR] [--screen large|small]\n"
         "            [--keys FILE] [--dump-text FILE] [--dump-graphics FILE] [--report FILE]\n"
         "            [--heap BYTES] [--vpc] [--scale N]\n"
         "\n"
         "Runs the font editor on the emulated machine and shows it in a window, in the\n"
         "terminal, or nowhere (headless, driven by a key script).\n"
         "\n"
         "  --host H            window (default with a display), terminal (default without),\n"
         "                      headless (default when --keys is given)\n"
         "  --dir DIR           the program's current directory: where it finds 8x8font.SET\n"
         "                      and normal.set and saves fonts (default: .)\n"
         "  --screen S          large: 720 x 344 (default), small: 560 x 256\n"
         "  --keys FILE         key script (- for standard input), one key each time the\n"
         "                      program finds the keyboard empty\n"
         "  --dump-text FILE    the text screen in UTF-8 when the run ends\n"
         "  --dump-graphics F   the frame buffer when the run ends: F.pbm (P4) or F.png\n"
         "  --report FILE       JSON: ended, exit_code, keys_read, keys_left, text_mode, bells\n"
         "  --heap BYTES        the program's heap (default " + std::to_string(machine::DefaultHeapSize) +
         ", at most " + std::to_string(MaxHeap) + ")\n"
         "  --vpc               the machine offers the queue \"VPC     \" (PC text screen)\n"
         "  --scale N           window scale 1 to " + std::to_string(MaxScale) + " (default: fitted to the display)\n"
         "\n"
         "Exit status: the program's exit code (0 after Afslut, 255 after Ctrl-Break, the\n"
         "error number after a run-time error); 64 bad command line, directory or key\n"
         "script; 69 the host cannot run here; 74 a dump or the report could not be\n"
         "written; 124 the key script ran out while the program waited for a key.\n";
}

}  // namespace hosts
