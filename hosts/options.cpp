/*
 * Turns the command line into Options, or into one error text. cmdline::Parse splits the arguments
 * by the table of known options, ParseOptions walks the result in order, and Apply checks and
 * stores each option's value. Arguments without a name are the operand of --resume or the one
 * FONT. Rules that join several options are tested after the walk, when the order they were
 * written in no longer matters. UsageText describes the same options for the user.
 */
#include "hosts/options.h"

#include <cctype>
#include <cstdint>

#include "hosts/openfont.h"
#include "tools/cmdline/cmdline.h"

namespace hosts {
namespace {

// The flag says whether the option takes a value. --resume has false because its operand may be
// left out; ParseOptions picks that up as a separate argument. An option added here needs a branch
// in Apply too, which otherwise accepts it and does nothing.
constexpr cmdline::Option Known[] = {
    {"--host", true},  {"--dir", true},    {"--screen", true}, {"--keys", true},
    {"--dump-text", true}, {"--dump-graphics", true}, {"--report", true}, {"--heap", true},
    {"--scale", true}, {"--vpc", false},   {"--help", false},  {"-h", false},
    {"--version", false},
    {"--journal", false}, {"--resume", false},
    {"--range", true}, {"--size", true},
};

// A larger number is not an operand of --resume: 1001 after it is taken as FONT.
constexpr int MaxResume = 1000;

// The operand of --resume: a number of a run (1 the newest) or "list".
bool ResumeOperand(Options& o, const std::string& value) {
  // False means that the value is not an operand, which is no error: the caller then treats it as
  // FONT.
  if (value == "list") {
    o.resumeList = true;
    return true;
  }
  auto n = cmdline::Integer(value, 1, MaxResume);
  if (!n) return false;
  o.resume = static_cast<int>(*n);
  return true;
}

// Applies one option with its value; returns an error text or "".
std::string Apply(Options& o, const std::string& name, const std::string& value) {
  // A repeated option overwrites the earlier value, so the last one counts.
  if (name == "--host") {
    if (value == "window") o.host = HostKind::Window;
    else if (value == "terminal") o.host = HostKind::Terminal;
    else if (value == "headless") o.host = HostKind::Headless;
    else return "--host must be window, terminal or headless, not '" + value + "'";
  } else if (name == "--dir") {
    if (value.empty()) return "--dir needs a directory";
    o.dir = value;
    // The directory has a default, so its value alone can't tell whether --dir was given;
    // ParseOptions needs to know when there is a FONT.
    o.dirGiven = true;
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
    // The result is empty for any other ending, and for .pbm it holds false, which passes.
    if (!GraphicsDumpIsPng(value)) return "--dump-graphics: the file must end in .pbm or .png: '" + value + "'";
    o.dumpGraphics = value;
  } else if (name == "--report") {
    if (value.empty()) return "--report needs a file";
    o.report = value;
  } else if (name == "--heap") {
    // The wide range lets a number that is merely too large reach the test below and get the
    // message with the limit. That test must come before the cast to 32 bits, which would cut the
    // number silently.
    auto n = cmdline::Integer(value, 0, INT64_MAX);
    if (!n) return "--heap needs a number of bytes, not '" + value + "'";
    if (*n > static_cast<long long>(MaxHeap))
      return "--heap: at most " + std::to_string(MaxHeap) + " bytes fit below the text memory";
    o.heap = static_cast<uint32_t>(*n);
  } else if (name == "--scale") {
    auto n = cmdline::Integer(value, 1, MaxScale);
    if (!n) return "--scale needs a whole number from 1 to " + std::to_string(MaxScale) + ", not '" + value + "'";
    o.scale = static_cast<int>(*n);
  } else if (name == "--range") {
    auto r = ParseRange(value);
    if (!r) return "--range needs two codes A-B, not '" + value + "'";
    o.range = r;
  } else if (name == "--size") {
    auto n = cmdline::Integer(value, 1, 4096);
    if (!n) return "--size needs a number of pixels from 1 to 4096, not '" + value + "'";
    o.size = static_cast<int>(*n);
  } else if (name == "--vpc") {
    o.vpc = true;
  } else if (name == "--journal") {
    o.journal = true;
  } else if (name == "--resume") {
    // Alone it means the newest run. An operand comes as the next argument and then replaces the
    // 1; "list" leaves it and sets resumeList.
    o.resume = 1;
  } else if (name == "--help" || name == "-h") {
    o.help = true;
  } else if (name == "--version") {
    o.version = true;
  }
  return "";
}

}  // namespace

// Three answers: true for .png, false for .pbm, and none for a name that may not be used. Test for
// the empty one before using the value.
std::optional<bool> GraphicsDumpIsPng(const std::string& file) {
  auto ends = [&](std::string_view ext) {
    // A name must stand before the ending: "a.png" is accepted, ".png" alone is not.
    if (file.size() <= ext.size()) return false;
    // Only the file's letters are lowered, so the endings passed in must be lower case; "A.PNG"
    // then matches.
    for (std::size_t i = 0; i < ext.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(file[file.size() - ext.size() + i])) != ext[i]) return false;
    return true;
  };
  if (ends(".png")) return true;
  if (ends(".pbm")) return false;
  return std::nullopt;
}

// The options hold whatever was applied before an error, so look at the error first.
ParsedOptions ParseOptions(const std::vector<std::string>& args) {
  ParsedOptions r;
  const cmdline::Parsed parsed = cmdline::Parse(args, Known);
  for (std::size_t i = 0; i < parsed.arguments.size(); ++i) {
    const cmdline::Argument& a = parsed.arguments[i];
    // Only the argument right after --resume can be its operand. In "--resume 3 my.bdf" the option
    // sets 1, the 3 replaces it, and my.bdf follows an argument without a name, so it is FONT. In
    // "--resume my.bdf" ResumeOperand refuses the name, which falls through to FONT.
    if (a.name.empty() && i > 0 && parsed.arguments[i - 1].name == "--resume" &&
        ResumeOperand(r.options, a.value))
      continue;
    if (a.name.empty()) {
      if (r.options.font) {
        r.error = "unexpected argument '" + a.value + "' (tegn edits one FONT)";
        return r;
      }
      r.options.font = a.value;
      continue;
    }
    // A bad value ends the walk at once, so it is told in preference to a problem that Parse
    // found.
    if (std::string e = Apply(r.options, a.name, a.value); !e.empty()) {
      r.error = e;
      return r;
    }
  }
  // This waits for the end of the walk because FONT may come after --range or --size. When Parse
  // found a problem the test is skipped, as FONT may not have been reached, and the switch below
  // tells the problem instead. With both options given, the message names --range.
  if (parsed.problem == cmdline::Problem::None && !r.options.font && (r.options.range || r.options.size)) {
    r.error = std::string(r.options.range ? "--range" : "--size") + " goes with FONT, a font file to edit";
    return r;
  }
  if (parsed.problem == cmdline::Problem::None && r.options.font && r.options.dirGiven) {
    r.error = "--dir does not go with FONT: the program's folder is FONT's";
    return r;
  }
  // The culprit is the option as Parse reports it, put into the message for the kind of problem.
  switch (parsed.problem) {
    case cmdline::Problem::None:
      break;
    case cmdline::Problem::UnknownOption:
      r.error = "unknown option '" + parsed.culprit + "'";
      break;
    case cmdline::Problem::MissingValue:
      r.error = parsed.culprit + " needs a value";
      break;
    case cmdline::Problem::UnwantedValue:
      r.error = parsed.culprit + " takes no value";
      break;
  }
  return r;
}

// The limits and the default heap come from the constants that the program uses, so they follow a
// change there. The option names, the screen sizes and the exit statuses are plain text and must
// be kept in step by hand.
std::string UsageText() {
  return "Usage: tegn [--host window|terminal|headless] [--dir DIR] [--screen large|small]\n"
         "            [--keys FILE] [--dump-text FILE] [--dump-graphics FILE] [--report FILE]\n"
         "            [--heap BYTES] [--vpc] [--scale N] [--journal] [--resume [N|list]]\n"
         "            [--range A-B] [--size N] [FONT]\n"
         "       tegn --help | --version\n"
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
         "  --report FILE       JSON: ended, exit_code, keys_read, keys_left, text_mode, bells,\n"
         "                      graf_error\n"
         "  --heap BYTES        the program's heap (default " + std::to_string(machine::DefaultHeapSize) +
         ", at most " + std::to_string(MaxHeap) + ")\n"
         "  --vpc               the machine offers the queue \"VPC     \" (PC text screen)\n"
         "  --scale N           window scale 1 to " + std::to_string(MaxScale) + " (default: fitted to the display)\n"
         "  --version           the version, on one line\n"
         "  --journal           headless: keep a journal of the run in DIR/.tegn-journal (the\n"
         "                      window and the terminal always do)\n"
         "  --resume [N]        replay the newest unsaved run (or the N-th newest) from its\n"
         "                      journal and go on from where it ended; --resume list lists them\n"
         "  FONT                a font file tegn-convert reads (.bdf, .psf, .yaff, .pcf, ...,\n"
         "                      gzip too), edited as normal.set in FONT's folder; \"Gem font\"\n"
         "                      writes FONT back changing only the glyphs that changed\n"
         "  --range A-B         the codes of FONT to edit, at most 256 (default: its first 256)\n"
         "  --size N            the pixel size of an outline FONT\n"
         "\n"
         "Exit status: the program's exit code (0 after Afslut, 255 after Ctrl-Break, the\n"
         "error number after a run-time error); 64 bad command line, directory or key\n"
         "script; 65 no run to resume, a journal that does not replay, or a FONT that\n"
         "cannot be edited; 66 FONT cannot be opened; 69 the host cannot run here; 74 a\n"
         "dump or the report could not be written; 124 the key script ran out while the\n"
         "program waited for a key.\n";
}

}  // namespace hosts
