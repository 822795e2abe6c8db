/*
 * Turns an argument list into either one finished conversion or one error line with its exit
 * status. Run parses the arguments into a CommandLine, then answers help, version, a batch or an
 * info request, or reads one font and writes another. A conversion passes through ReadFontFile,
 * FontFileBytes and WriteWhole, with one Settings object carrying the options along. Mistakes in
 * the arguments end in Wrong, and Run turns a Failure into the message on err and the returned
 * status. Notes gather in a vector during the work and are printed only once it has succeeded.
 */
#include "tools/convert/tool.h"

#include <algorithm>
#include <new>

#include "tools/cmdline/cmdline.h"
#include "tools/cmdline/version.h"
#include "tools/convert/batch.h"
#include "tools/convert/files.h"
#include "tools/convert/words.h"

namespace convert {

namespace {

// The options: what the command line takes and what the usage text says.
struct OptionRow {
  const char* name;
  const char* value;  // the value's name in the usage text; null for a flag
  const char* about;
};

// Drives both the usage text and the parser's list of known options. The behaviour lives in Apply,
// which compares the same spellings, so a new row also needs a branch there or the option is
// accepted without effect.
const OptionRow Options[] = {
    {"--from", "FORMAT", "the input's format, whatever its name"},
    {"--to", "FORMAT", "the output's format, whatever its name"},
    {"--out-dir", "DIR", "convert every IN to --to's format, into DIR/NAME.ENDING"},
    {"--encoding", "NAME", "how IN's codes map to Unicode where it names no charset, or instead of its own"},
    {"--out-encoding", "NAME", "the byte codes of a .set or C output (default: as --encoding)"},
    {"--range", "A-B", "the codes of the output: a .set or C output's bytes, any other's glyphs' codes"},
    {"--cell", "WxH", "the cell size of a PNG sheet being read"},
    {"--grid", nullptr, "the PNG sheet has (or gets) a one-pixel line between its cells"},
    {"--descent", "N", "the rows below the baseline of a cell font (default: a guess)"},
    {"--size", "N", "the pixels to draw an outline font at, or the strike to read"},
    {"--name", "NAME", "the family name of a .ttf or .otb (default: FAMILY_NAME, else the file's name)"},
    {"--info", nullptr, "describe IN: format, glyphs, cell, codes, encoding"},
    {"--quiet", nullptr, "no notes about what the conversion changed or guessed"},
    {"--help", nullptr, "this text"},
    {"--version", nullptr, "the version, on one line"},
};

// Pads to the width, but keeps at least two spaces after a long text so the description never runs
// into it. With width 20, "  --help" grows from 8 to 20 characters, while "  --out-encoding NAME"
// has 21 and becomes 23.
std::string Column(std::string text, std::size_t width) {
  text.resize(std::max(text.size() + 2, width), ' ');
  return text;
}

// The usage text: its lines come from the formats' and the options' tables.
std::string UsageText() {
  std::string out =
      "usage: tegn-convert [options] IN OUT\n"
      "       tegn-convert --to FORMAT --out-dir DIR [options] IN...\n"
      "       tegn-convert --info [options] IN\n"
      "\n"
      "Converts bitmap fonts between formats, told by the file names' endings or by\n"
      "--from and --to (a name ending in .gz is packed with gzip; gzip input is\n"
      "unpacked whatever its name):\n"
      "\n";
  for (const FormatRow& row : FormatTable()) {
    out += Column("  " + std::string(row.names), 20) + row.about +
           (row.read && row.write ? "" : row.read ? "; read only" : "; written only") + "\n";
  }
  out += "\n";
  for (const OptionRow& o : Options) {
    out += Column("  " + std::string(o.name) + (o.value ? std::string(" ") + o.value : ""), 20) + o.about + "\n";
  }
  out +=
      "\nWith --out-dir every IN is converted on its own, with the same options, to\n"
      "DIR/NAME.ENDING: NAME is IN's file name without its ending (and .gz), ENDING\n"
      "that of --to's format (psf, bdf, h for C source ...). DIR must exist. Nothing\n"
      "is done when two inputs would give the same output, an output is one of the\n"
      "inputs, or an input is '-'. An input that fails gets one line and the rest\n"
      "are written; the outputs are synced together, each one replaced whole.\n";
  out += "\nThe encodings: " + std::string(EncodingNames()) +
         ".\n"
         "A font that names its charset (a BDF or PCF CHARSET_REGISTRY, a PSF Unicode table,\n"
         "yaff's labels, a FreeType font's character map) has the characters it names; a\n"
         "charset nothing here maps leaves the codes without characters, with a note.\n"
         "--encoding names the mapping of a font that names none, or one instead of its own.\n"
         "auto: a font of the system font's shape (8 x 8, codes 0 to 255) is cp865; any other\n"
         "font of byte codes is loadable: the loadable fonts' Danish letters at [ \\ ] { | },\n"
         "ASCII for the rest below 128, cp865 from 128 (Danish letters at both places).\n"
         "\n"
         "Exit status: 0 done, 64 wrong command line, 65 bad input or a font the output\n"
         "cannot hold (nothing is written), 66 no input, 73 or 74 the output failed.\n"
         "With --out-dir: the highest status of the inputs (0 when every output was written).\n";
  return out;
}

// What the arguments asked for, before any file is touched. An empty from or to means that no
// format was given, and an empty outDir means a single conversion. The files keep their order,
// since Run takes the first as input and the second as output.
struct CommandLine {
  Settings settings;
  std::optional<Format> from, to;
  bool info = false;
  bool help = false;
  bool version = false;
  std::optional<std::string> outDir;
  std::vector<std::string> files;
};

// Does not return, which is what lets callers dereference an optional right after testing it and
// lets the switch in Parse go without breaks.
[[noreturn]] void Wrong(const std::string& what) { Fail(ExitUsage, what + " (see --help)"); }

// Both bounds are ints, so a value within them fits the narrowing cast.
std::optional<int> Number(std::string_view text, int lo, int hi) {
  const auto v = cmdline::Integer(text, lo, hi);
  if (!v) return std::nullopt;
  return static_cast<int>(*v);
}

// Splits at the first separator and holds both halves to the same bounds: "8x16" with 'x' gives 8
// and 16. The order of the two numbers is not checked here, because a cell may be wider than high;
// --range makes that check itself.
std::optional<std::pair<int, int>> Pair(std::string_view text, char between, int lo, int hi) {
  const std::size_t at = text.find(between);
  if (at == std::string_view::npos) return std::nullopt;
  auto a = Number(text.substr(0, at), lo, hi), b = Number(text.substr(at + 1), lo, hi);
  if (!a || !b) return std::nullopt;
  return std::make_pair(*a, *b);
}

// Stores one option, checking its value first. A repeated option overwrites the earlier one, so
// the last on the line wins. The flags ignore the value, and a name that matches no branch changes
// nothing.
void Apply(CommandLine& c, const std::string& option, const std::string& value) {
  if (option == "--from" || option == "--to") {
    auto f = FormatByName(value);
    if (!f) Wrong("unknown format '" + Shown(value) + "'; the formats are " + FormatNames(option == "--from"));
    (option == "--from" ? c.from : c.to) = f;
  } else if (option == "--encoding") {
    auto e = EncodingByName(value);
    if (!e) Wrong("unknown encoding '" + Shown(value) + "'; the encodings are " + EncodingNames());
    c.settings.encoding = *e;
  } else if (option == "--out-encoding") {
    auto e = EncodingByName(value);
    if (!e) Wrong("unknown encoding '" + Shown(value) + "'; the encodings are " + EncodingNames());
    c.settings.outputEncoding = *e;
  } else if (option == "--range") {
    auto r = Pair(value, '-', 0, MaxCode);
    if (!r) Wrong("--range '" + Shown(value) + "' is not two codes A-B");
    // Equal ends pass: 65-65 is a range of one code.
    if (r->first > r->second) Wrong("--range '" + Shown(value) + "' runs backwards: A is above B");
    c.settings.range = r;
  } else if (option == "--cell") {
    auto r = Pair(value, 'x', 1, 1024);
    // The search for the separator is case-sensitive, so 8X16 finds no 'x' and needs this second
    // try.
    if (!r) r = Pair(value, 'X', 1, 1024);
    if (!r) Wrong("--cell '" + Shown(value) + "' is not WxH with sides from 1 to 1024");
    c.settings.cell = r;
  } else if (option == "--descent") {
    auto d = Number(value, 0, MaxSide);
    // The upper bound is spelled out in the message, so it has to be kept in step with MaxSide.
    if (!d) Wrong("--descent '" + Shown(value) + "' is not a number of rows from 0 to 4096");
    c.settings.descent = d;
  } else if (option == "--size") {
    auto n = Number(value, 1, 1024);
    if (!n) Wrong("--size '" + Shown(value) + "' is not a number of pixels from 1 to 1024");
    c.settings.size = n;
  } else if (option == "--name") {
    if (value.empty()) Wrong("--name needs a family name");
    c.settings.family = value;
  } else if (option == "--out-dir") {
    if (value.empty()) Wrong("--out-dir needs a folder");
    c.outDir = value;
  } else if (option == "--grid") {
    c.settings.grid = true;
  } else if (option == "--info") {
    c.info = true;
  } else if (option == "--quiet") {
    c.settings.quiet = true;
  } else if (option == "-h" || option == "--help") {
    c.help = true;
  } else if (option == "--version") {
    c.version = true;
  }
}

CommandLine Parse(const std::vector<std::string>& args) {
  std::vector<cmdline::Option> known;
  // A row with a null value name becomes a flag; any other row makes the parser expect a value.
  for (const OptionRow& o : Options) known.push_back({o.name, o.value != nullptr});
  // The short form is known only here and in Apply, so the usage text does not list it.
  known.push_back({"-h", false});
  const cmdline::Parsed parsed = cmdline::Parse(args, known);
  CommandLine c;
  for (const cmdline::Argument& a : parsed.arguments) {
    if (a.name.empty()) {
      c.files.push_back(a.value);
    } else {
      Apply(c, a.name, a.value);
    }
  }
  // Looked at after the arguments are applied, so a bad value among them is reported before this
  // problem. Either error comes before Run looks at help, so --help beside an unknown option still
  // fails.
  switch (parsed.problem) {
    case cmdline::Problem::None:
      break;
    case cmdline::Problem::UnknownOption:
      Wrong("unknown option '" + Shown(parsed.culprit) + "'");
    case cmdline::Problem::MissingValue:
      Wrong(parsed.culprit + " needs a value");
    case cmdline::Problem::UnwantedValue:
      Wrong(parsed.culprit + " takes no value");
  }
  return c;
}

// A given format wins over the name, even when the two disagree. The option text serves only the
// message, telling the user which option would settle it.
Format FormatFor(const std::string& path, std::optional<Format> given, const char* option) {
  if (given) return *given;
  auto f = FormatOfPath(path);
  if (!f) Wrong("cannot tell the format of '" + Shown(path) + "' from its name; give " + option);
  return *f;
}

}  // namespace

Font ReadFontFile(const std::string& path, std::optional<Format> from, const Settings& s) {
  if (path == "-" && !from) {
    // Standard input has no name to tell its format by: its bytes tell it.
    const Source src = ReadInput(path);
    // The input has to be read before its format is known here, the reverse of the order below.
    // With --from given, standard input takes the ordinary path instead.
    const std::optional<Format> f = FormatOfContent(src.bytes);
    if (!f) Wrong("cannot tell the format of standard input from its bytes; give --from");
    Font font = ReadFormat(*f, src, s);
    if (font.glyphs.empty()) FailFont(src.name, "the font has no glyphs");
    Complete(font, s);
    return font;
  }
  const Format f = FormatFor(path, from, "--from");
  // Tested before ReadInput, so a format that cannot be read is refused without opening the file.
  if (!RowOf(f).read) Wrong(std::string(FormatName(f)) + " can be written but not read");
  const Source src = ReadInput(path);
  Font font = ReadFormat(f, src, s);
  // Both paths refuse an empty font before Complete, so callers get a font with at least one glyph
  // to work on.
  if (font.glyphs.empty()) FailFont(src.name, "the font has no glyphs");
  Complete(font, s);
  return font;
}

// Whether the result is packed depends on s.output, not on the format, so the caller must set the
// output name in the settings first.
std::string FontFileBytes(const Font& font, Format to, const Settings& s, std::vector<std::string>& notes) {
  if (!RowOf(to).write) Wrong(std::string(FormatName(to)) + " can be read but not written");
  // A .set and C source choose their byte codes by --range themselves;
  // every other output has the glyphs whose codes lie in it.
  const bool byteCodes = to == Format::Set || to == Format::CSource;
  // With --range 65-90 most formats get a font already cut down to those codes, while Set and
  // CSource get the whole font and read the range from the settings.
  const std::string bytes =
      s.range && !byteCodes ? WriteFormat(to, GlyphsInRange(font, s), s, notes) : WriteFormat(to, font, s, notes);
  return IsGzipPath(s.output) ? Gzip(bytes) : bytes;
}

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::vector<std::string> notes;
  bool quiet = false;
  // Clears the list even when quiet, so no note can be printed twice.
  auto flushNotes = [&] {
    if (!quiet) {
      for (const std::string& n : notes) err << "tegn-convert: note: " << Printable(n) << '\n';
    }
    notes.clear();
  };
  try {
    CommandLine c = Parse(args);
    quiet = c.settings.quiet;
    // Help and version come before the file count is checked, so they work with no files named.
    if (c.help) {
      out << UsageText();
      return ExitOk;
    }
    if (c.version) {
      out << cmdline::VersionLine("tegn-convert") << '\n';
      return ExitOk;
    }
    if (c.outDir) {
      if (c.info) Wrong("--info and --out-dir do not go together");
      if (!c.to) Wrong("--out-dir needs --to FORMAT, the outputs' format");
      if (c.files.empty()) Wrong("--out-dir needs at least one input");
      // Every file name is an input here. The batch does its own reading and writing, and its
      // status is returned as it is.
      return ConvertBatch({c.settings, c.from, *c.to, *c.outDir, c.files}, err);
    }
    // No file at all also lands here and gets the last, general message.
    if (c.info ? c.files.size() != 1 : c.files.size() != 2) {
      if (c.info) Wrong("--info takes one font file");
      if (c.files.size() > 2) {
        Wrong(Num(c.files.size()) + " files: give one input and one output, or --to FORMAT --out-dir DIR before " +
              "several inputs");
      }
      Wrong("give one input and one output file");
    }
    const std::string& in = c.files[0];
    Font font = ReadFontFile(in, c.from, c.settings);
    // The reader's notes go in first; FontFileBytes appends the writer's to the same list, so they
    // print in the order of the work.
    notes = font.notes;
    if (c.info) {
      flushNotes();
      out << InfoOf(font);
      if (c.settings.outputEncoding) {
        out << "output encoding: " << EncodingTitle(OutputEncoding(font, c.settings)) << "\n";
      }
      // Buffered text may fail only when it is pushed out, so the flush must come before the
      // stream is tested.
      out << std::flush;
      // Standard output that no one reads any more (a closed pipe) is a
      // failed write like any other.
      if (!out) Fail(ExitIo, "-: cannot write the information to standard output");
      return ExitOk;
    }
    const std::string& output = c.files[1];
    const Format to = FormatFor(output, c.to, "--to");
    // Must precede FontFileBytes, which looks at this name to decide on gzip.
    c.settings.output = output;
    // The complete output is built in memory before WriteWhole is called, so a font the format
    // cannot hold fails before the output is touched.
    const std::string bytes = FontFileBytes(font, to, c.settings, notes);
    WriteWhole(output, bytes);
    flushNotes();
    return ExitOk;
  } catch (const Failure& f) {
    // Notes about a conversion that did not happen are dropped, leaving the error as the only
    // line.
    notes.clear();
    err << "tegn-convert: " << Printable(f.message) << '\n';
    return f.status;
  } catch (const std::bad_alloc&) {
    // A fixed text, with no string put together, because another allocation could fail as well.
    err << "tegn-convert: out of memory\n";
    return ExitIo;
  }
}

}  // namespace convert
