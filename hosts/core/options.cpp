/*
 * Turns the command line into an Options value and builds the help text, both from one table of
 * rows. ParseOptions registers the rows' names with cmdline::Parse, walks the arguments it returns
 * in order and calls the matching row's setter through a function pointer; the first non-empty
 * text a setter returns ends the walk as the error. A word without an option name becomes the
 * operand of a --resume right before it, when it fits, or else FONT. Checks on combinations wait
 * until the walk is over, because options may come in any order.
 */
#include "hosts/core/options.h"

#include <cctype>
#include <cstdint>
#include <string_view>

#include "hosts/core/openfont.h"
#include "tools/cmdline/cmdline.h"

namespace hosts {
namespace {

constexpr int MaxResume = 1000;
constexpr int MaxSize = 4096;

// Each option's setter: sets its field from the value, or says what is
// wrong with the value.
std::string SetHost(Options& o, const std::string& v) {
  // No word selects HostKind::Auto; it stays in place only when --host is absent.
  if (v == "window") o.host = HostKind::Window;
  else if (v == "terminal") o.host = HostKind::Terminal;
  else if (v == "headless") o.host = HostKind::Headless;
  else return "--host must be window, terminal or headless, not '" + v + "'";
  return "";
}

std::string SetDir(Options& o, const std::string& v) {
  if (v.empty()) return "--dir needs a directory";
  o.dir = v;
  // The default of dir is also ".", so the path alone cannot show whether --dir was given;
  // ParseOptions needs to know that when there is a FONT.
  o.dirGiven = true;
  return "";
}

std::string SetScreen(Options& o, const std::string& v) {
  if (v == "large") o.largeScreen = true;
  else if (v == "small") o.largeScreen = false;
  else return "--screen must be large or small, not '" + v + "'";
  return "";
}

// An option whose value names a file: any name but the empty one.
template <auto Member>
std::string SetFile(Options& o, const std::string& name, const std::string& value, const char* what) {
  // Member is a template argument, so one body fills several fields. The setters below supply the
  // option's name, because OptionRow::apply receives only the options and the value.
  if (value.empty()) return name + " needs " + what;
  o.*Member = value;
  return "";
}

std::string SetKeys(Options& o, const std::string& v) {
  return SetFile<&Options::keys>(o, "--keys", v, "a file (or - for standard input)");
}
std::string SetDumpText(Options& o, const std::string& v) {
  return SetFile<&Options::dumpText>(o, "--dump-text", v, "a file");
}
std::string SetReport(Options& o, const std::string& v) { return SetFile<&Options::report>(o, "--report", v, "a file"); }

std::string SetDumpGraphics(Options& o, const std::string& v) {
  // The result is an optional bool, and only its presence counts here: .pbm gives a present false
  // and passes, while an unknown ending gives nullopt and is refused.
  if (!GraphicsDumpIsPng(v)) return "--dump-graphics: the file must end in .pbm or .png: '" + v + "'";
  o.dumpGraphics = v;
  return "";
}

std::string SetHeap(Options& o, const std::string& v) {
  auto n = cmdline::Integer(v, 0, INT64_MAX);
  if (!n) return "--heap needs a number of bytes, not '" + v + "'";
  // Compared while still 64 bits wide. After the cast to uint32_t, 4294967297 would be 1 and would
  // pass as a tiny heap.
  if (*n > static_cast<long long>(MaxHeap))
    return "--heap: at most " + std::to_string(MaxHeap) + " bytes fit below the text memory";
  o.heap = static_cast<uint32_t>(*n);
  return "";
}

// An option whose value is a whole number from 1 to Most.
template <auto Member, int Most>
std::string SetCount(Options& o, const std::string& v, const char* name, const char* what) {
  auto n = cmdline::Integer(v, 1, Most);
  if (!n) return std::string(name) + " needs " + what + " from 1 to " + std::to_string(Most) + ", not '" + v + "'";
  o.*Member = static_cast<int>(*n);
  return "";
}

std::string SetScale(Options& o, const std::string& v) {
  // The range starts at 1, so the field's 0 keeps its meaning of a scale fitted to the display.
  return SetCount<&Options::scale, MaxScale>(o, v, "--scale", "a whole number");
}
std::string SetSize(Options& o, const std::string& v) {
  return SetCount<&Options::size, MaxSize>(o, v, "--size", "a number of pixels");
}

std::string SetRange(Options& o, const std::string& v) {
  auto r = ParseRange(v);
  if (!r) return "--range needs two codes A-B, not '" + v + "'";
  o.range = r;
  return "";
}


// A flag: sets its field to true, whatever follows.
template <auto Member>
std::string SetFlag(Options& o, const std::string&) {
  o.*Member = true;
  return "";
}

std::string SetResume(Options& o, const std::string&) {
  // An operand is handled later, as the next argument: "--resume 3" sets 1 here and ResumeOperand
  // then makes it 3. "--resume list" leaves the 1 in place beside resumeList.
  o.resume = 1;  // the newest, unless a number follows
  return "";
}

// tegn's options. The parser, the usage text and the manual page's option
// list all come from these rows (the manual page is checked against them).
//   name     as written; alias: another spelling
//   value    the value's name in the usage text; empty for a flag
//   choices  the values as the synopsis shows them, where they are few
//   takes    whether the value is the next argument, or an operand that may follow
//   alone    given alone (--help, --version), not in the synopsis's first line
//   about    the lines of the usage text, '\n' between them
//   apply    sets the option's field; returns an error text or ""
const std::vector<OptionRow>& Rows() {
  using T = OptionRow::Takes;
  // The limits come from the constants that the setters check, so the help changes along with
  // them. The table is built on the first call and kept, so pointers to its rows stay valid.
  static const std::string heap = "the program's heap (default " + std::to_string(machine::DefaultHeapSize) +
                           ", at most " + std::to_string(MaxHeap) + ")";
  static const std::string scale = "window scale 1 to " + std::to_string(MaxScale) + " (default: fitted to the display)";
  // clang-format off
  static const std::vector<OptionRow> rows = {
      {.name = "--host", .value = "H", .choices = "window|terminal|headless",
       .about = "window (default with a display), terminal (default without),\n"
                "headless (default when --keys is given)", .apply = SetHost},
      {.name = "--dir", .value = "DIR",
       .about = "the program's current directory: where it finds 8x8font.SET\n"
                "and normal.set and saves fonts (default: .)", .apply = SetDir},
      {.name = "--screen", .value = "S", .choices = "large|small",
       .about = "large: 720 x 344 (default), small: 560 x 256", .apply = SetScreen},
      {.name = "--keys", .value = "FILE",
       .about = "key script (- for standard input), one key each time the\n"
                "program finds the keyboard empty", .apply = SetKeys},
      {.name = "--dump-text", .value = "FILE",
       .about = "the text screen in UTF-8 when the run ends", .apply = SetDumpText},
      {.name = "--dump-graphics", .value = "FILE",
       .about = "the frame buffer when the run ends: PBM (P4) for a FILE\n"
                "ending in .pbm, PNG for .png", .apply = SetDumpGraphics},
      {.name = "--report", .value = "FILE",
       .about = "JSON: ended, exit_code, keys_read, keys_left, text_mode, bells,\n"
                "graf_error", .apply = SetReport},
      {.name = "--heap", .value = "BYTES", .about = heap, .apply = SetHeap},
      {.name = "--vpc",
       .about = "the machine offers the queue \"VPC     \" (PC text screen)", .apply = SetFlag<&Options::vpc>},
      {.name = "--scale", .value = "N", .about = scale, .apply = SetScale},
      {.name = "--journal",
       .about = "headless: keep a journal of the run in DIR/.tegn-journal (the\n"
                "window and the terminal always do)", .apply = SetFlag<&Options::journal>},
      {.name = "--resume", .value = "[N]", .choices = "[N|list]", .takes = T::Operand,
       .about = "replay the newest unsaved run (or the N-th newest) from its\n"
                "journal and go on from where it ended; --resume list lists them", .apply = SetResume},
      {.name = "--range", .value = "A-B",
       .about = "the codes of FONT to edit, at most 256 (default: its first 256)", .apply = SetRange},
      {.name = "--size", .value = "N", .about = "the pixel size of an outline FONT", .apply = SetSize},
      {.name = "--help", .alias = "-h", .alone = true, .about = "this text", .apply = SetFlag<&Options::help>},
      {.name = "--version", .alone = true, .about = "the version, on one line", .apply = SetFlag<&Options::version>},
  };
  // clang-format on
  return rows;
}

const OptionRow* RowNamed(const std::string& name) {
  for (const OptionRow& row : Rows())
    if (row.name == name || (!row.alias.empty() && row.alias == name)) return &row;
  return nullptr;
}

// The operand of --resume: a number of a run (1 the newest) or "list".
bool ResumeOperand(Options& o, const std::string& value) {
  if (value == "list") {
    o.resumeList = true;
    return true;
  }
  auto n = cmdline::Integer(value, 1, MaxResume);
  // On false the options are unchanged, so the caller can take the word as FONT, as in "--resume
  // my.bdf".
  if (!n) return false;
  o.resume = static_cast<int>(*n);
  return true;
}

// The words after "tegn" in the usage's first lines, wrapped at 80 columns.
std::string Synopsis() {
  // "Usage: tegn" has 11 characters, so 12 spaces line up the wrapped words under the first one.
  // line holds just the current line, for measuring.
  const std::string first = "Usage: tegn", indent(first.size() + 1, ' ');
  std::string out = first, line = first;
  auto add = [&](const std::string& word) {
    // The 1 is the space before the word. After 70 characters a word of 9 still fits, 70 + 1 + 9 =
    // 80, and one of 10 starts a new line.
    if (line.size() + 1 + word.size() > 80) {
      out += "\n" + indent + word;
      line = indent + word;
    } else {
      out += " " + word;
      line += " " + word;
    }
  };
  std::string alone;
  for (const OptionRow& row : Rows()) {
    if (row.alone) {
      alone += (alone.empty() ? "" : " | ") + std::string(row.name);
      continue;
    }
    // The choices win over the value's name: --host shows window|terminal|headless here, while
    // OptionTag shows H.
    const std::string_view value = row.choices.empty() ? row.value : row.choices;
    add("[" + std::string(row.name) + (value.empty() ? "" : " " + std::string(value)) + "]");
  }
  add("[FONT]");
  return out + "\n       tegn " + alone + "\n";
}

}  // namespace

const std::vector<OptionRow>& OptionTable() { return Rows(); }

std::string OptionTag(const OptionRow& row) {
  std::string tag = row.alias.empty() ? std::string(row.name) : std::string(row.alias) + ", " + std::string(row.name);
  if (!row.value.empty()) tag += " " + std::string(row.value);
  return tag;
}

std::optional<bool> GraphicsDumpIsPng(const std::string& file) {
  auto ends = [&](std::string_view ext) {
    // The name must be longer than the ending, so ".png" alone is refused; this also keeps the
    // subtraction below from wrapping.
    if (file.size() <= ext.size()) return false;
    // Only the file's letters are lowered, so ext must be given in lower case; "SHOT.PNG" matches.
    // The cast is needed because std::tolower is undefined for most negative values of char.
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
  std::vector<cmdline::Option> known;
  for (const OptionRow& row : Rows()) {
    // --resume has a value name but takes an operand, so it is registered as taking no value and
    // its operand arrives as a separate nameless argument.
    const bool takesValue = !row.value.empty() && row.takes == OptionRow::Takes::Value;
    known.push_back({row.name, takesValue});
    if (!row.alias.empty()) known.push_back({row.alias, takesValue});
  }
  const cmdline::Parsed parsed = cmdline::Parse(args, known);
  for (std::size_t i = 0; i < parsed.arguments.size(); ++i) {
    const cmdline::Argument& a = parsed.arguments[i];
    // In "--resume 2 3" the 2 is the run and the 3 becomes FONT, since the argument before it has
    // no name. ResumeOperand stands last in the condition because it changes the options when it
    // succeeds.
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
    // RowNamed's result is used without a null test: this relies on the parser returning just
    // names registered above, which come from the same rows.
    if (std::string e = RowNamed(a.name)->apply(r.options, a.value); !e.empty()) {
      r.error = e;
      return r;
    }
  }
  // Skipped when the parser met a problem, so that problem is reported instead of a FONT being
  // called for. With both options given, the message names --range.
  if (parsed.problem == cmdline::Problem::None && !r.options.font && (r.options.range || r.options.size)) {
    r.error = std::string(r.options.range ? "--range" : "--size") + " goes with FONT, a font file to edit";
    return r;
  }
  if (parsed.problem == cmdline::Problem::None && r.options.font && r.options.dirGiven) {
    r.error = "--dir does not go with FONT: the program's folder is FONT's";
    return r;
  }
  // Errors from the setters have returned by now, so a bad value in the parsed arguments is
  // reported ahead of the parser's own problem.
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

std::string UsageText() {
  std::string out = Synopsis() +
                    "\n"
                    "Runs the font editor on the emulated machine and shows it in a window, in the\n"
                    "terminal, or nowhere (headless, driven by a key script).\n"
                    "\n";
  constexpr std::size_t Column = 22;
  for (const OptionRow& row : Rows()) {
    std::string tag = "  " + OptionTag(row);
    // Two spaces must fit between tag and description, so a tag shares its line up to 20
    // characters: "  --dump-text FILE" has 18, while "  --dump-graphics FILE" has 22 and gets its
    // own line.
    if (tag.size() + 2 > Column) {
      out += tag + "\n";
      tag.clear();
    }
    tag.resize(Column, ' ');
    std::string_view about = row.about;
    // Each pass writes the text before a line break and drops it from the view; the piece after
    // the last break, or a text without one, is written below the loop.
    for (std::size_t nl; (nl = about.find('\n')) != std::string_view::npos; about.remove_prefix(nl + 1)) {
      out += tag + std::string(about.substr(0, nl)) + "\n";
      tag = std::string(Column, ' ');
    }
    out += tag + std::string(about) + "\n";
  }
  return out +
         "\n"
         "FONT is a font file tegn-convert reads (.bdf, .psf, .yaff, .pcf, ..., gzip too),\n"
         "edited as normal.set in FONT's folder; \"Gem font\" writes FONT back changing\n"
         "only the glyphs that changed.\n"
         "\n"
         "Exit status: the program's exit code (0 after Afslut, 255 after Ctrl-Break, the\n"
         "error number after a run-time error); 64 bad command line, directory or key\n"
         "script; 65 no run to resume, a journal that does not replay, or a FONT that\n"
         "cannot be edited; 66 FONT cannot be opened; 69 the host cannot run here; 74 a\n"
         "dump or the report could not be written; 124 the key script ran out while the\n"
         "program waited for a key.\n";
}

}  // namespace hosts
