#include "tools/convert/tool.h"

#include <algorithm>
#include <new>

#include "tools/convert/files.h"
#include "tools/convert/words.h"

namespace convert {

namespace {

// The usage text: the formats' lines come from their table.
std::string UsageText() {
  std::string out =
      "usage: tegn-convert [options] IN OUT\n"
      "       tegn-convert --info [options] IN\n"
      "\n"
      "Converts bitmap fonts between formats, told by the file names' endings or by\n"
      "--from and --to (a name ending in .gz is packed with gzip; gzip input is\n"
      "unpacked whatever its name):\n"
      "\n";
  for (const FormatRow& row : FormatTable()) {
    std::string line = "  ";
    line += row.names;
    line.resize(std::max<std::size_t>(line.size() + 2, 20), ' ');
    line += row.about;
    line += row.read && row.write ? "" : row.read ? "; read only" : "; written only";
    out += line + "\n";
  }
  out +=
      "\n"
      "  --from FORMAT     the input's format, whatever its name\n"
      "  --to FORMAT       the output's format, whatever its name\n"
      "  --encoding NAME   how byte codes map to Unicode: " +
      std::string(EncodingNames()) +
      "\n"
      "                    (the default is cp865)\n"
      "  --range A-B       the codes of a .set or C output (default: all the font has)\n"
      "  --cell WxH        the cell size of a PNG sheet being read\n"
      "  --grid            the PNG sheet has (or gets) a one-pixel line between its cells\n"
      "  --descent N       the rows below the baseline of a cell font (default: a guess)\n"
      "  --info            describe IN: format, glyphs, cell, codes, encoding\n"
      "\n"
      "Exit status: 0 done, 64 wrong command line, 65 bad input or a font the output\n"
      "cannot hold (nothing is written), 66 no input, 73 or 74 the output failed.\n";
  return out;
}

struct CommandLine {
  Settings settings;
  std::optional<Format> from, to;
  bool info = false;
  bool help = false;
  std::vector<std::string> files;
};

[[noreturn]] void Wrong(const std::string& what) { Fail(ExitUsage, what + " (see --help)"); }

std::optional<int> Number(std::string_view text, int lo, int hi) {
  const auto v = IntegerOf(text, lo, hi, Prefixes::Hex);
  if (!v) return std::nullopt;
  return static_cast<int>(*v);
}

std::optional<std::pair<int, int>> Pair(std::string_view text, char between, int lo, int hi) {
  const std::size_t at = text.find(between);
  if (at == std::string_view::npos) return std::nullopt;
  auto a = Number(text.substr(0, at), lo, hi), b = Number(text.substr(at + 1), lo, hi);
  if (!a || !b) return std::nullopt;
  return std::make_pair(*a, *b);
}

CommandLine Parse(const std::vector<std::string>& args) {
  CommandLine c;
  bool options = true;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    if (!options || arg.size() < 2 || arg[0] != '-' || arg == "-") {
      c.files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options = false;
      continue;
    }
    std::optional<std::string> value;
    if (const std::size_t eq = arg.find('='); eq != std::string::npos && arg.rfind("--", 0) == 0) {
      value = arg.substr(eq + 1);
      arg.resize(eq);
    }
    auto take = [&]() -> std::string {
      if (value) return *value;
      if (i + 1 >= args.size()) Wrong(arg + " needs a value");
      return args[++i];
    };
    auto flag = [&] {
      if (value) Wrong(arg + " takes no value");
    };
    if (arg == "--from" || arg == "--to") {
      const std::string name = take();
      auto f = FormatByName(name);
      if (!f) {
        Wrong("unknown format '" + Shown(name) + "'; the formats are " + FormatNames(arg == "--from"));
      }
      (arg == "--from" ? c.from : c.to) = f;
    } else if (arg == "--encoding") {
      const std::string name = take();
      auto e = EncodingByName(name);
      if (!e) Wrong("unknown encoding '" + Shown(name) + "'; the encodings are " + EncodingNames());
      c.settings.encoding = *e;
    } else if (arg == "--range") {
      const std::string text = take();
      auto r = Pair(text, '-', 0, 0x7FFFFFFF);
      if (!r) Wrong("--range '" + Shown(text) + "' is not two codes A-B");
      c.settings.range = r;
    } else if (arg == "--cell") {
      const std::string text = take();
      auto r = Pair(text, 'x', 1, 1024);
      if (!r) r = Pair(text, 'X', 1, 1024);
      if (!r) Wrong("--cell '" + Shown(text) + "' is not WxH with sides from 1 to 1024");
      c.settings.cell = r;
    } else if (arg == "--descent") {
      const std::string text = take();
      auto d = Number(text, 0, MaxSide);
      if (!d) Wrong("--descent '" + Shown(text) + "' is not a number of rows from 0 to 4096");
      c.settings.descent = d;
    } else if (arg == "--grid") {
      flag();
      c.settings.grid = true;
    } else if (arg == "--info") {
      flag();
      c.info = true;
    } else if (arg == "-h" || arg == "--help") {
      c.help = true;
    } else {
      Wrong("unknown option '" + Shown(arg) + "'");
    }
  }
  return c;
}

Format FormatFor(const std::string& path, std::optional<Format> given, const char* option) {
  if (given) return *given;
  auto f = FormatOfPath(path);
  if (!f) Wrong("cannot tell the format of '" + Shown(path) + "' from its name; give " + option);
  return *f;
}

}  // namespace

Font ReadFontFile(const std::string& path, std::optional<Format> from, const Settings& s) {
  const Format f = FormatFor(path, from, "--from");
  if (!RowOf(f).read) Wrong(std::string(FormatName(f)) + " can be written but not read");
  Font font = ReadFormat(f, ReadInput(path), s);
  if (font.glyphs.empty()) FailFont(path, "the font has no glyphs");
  Complete(font, s);
  return font;
}

std::string FontFileBytes(const Font& font, Format to, const Settings& s, std::vector<std::string>& notes) {
  if (!RowOf(to).write) Wrong(std::string(FormatName(to)) + " can be read but not written");
  const std::string bytes = WriteFormat(to, font, s, notes);
  return IsGzipPath(s.output) ? Gzip(bytes) : bytes;
}

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::vector<std::string> notes;
  auto flushNotes = [&] {
    for (const std::string& n : notes) err << "tegn-convert: note: " << Printable(n) << '\n';
    notes.clear();
  };
  try {
    CommandLine c = Parse(args);
    if (c.help) {
      out << UsageText();
      return ExitOk;
    }
    if (c.info ? c.files.size() != 1 : c.files.size() != 2) {
      Wrong(c.info ? "--info takes one font file" : "give one input and one output file");
    }
    const std::string& in = c.files[0];
    Font font = ReadFontFile(in, c.from, c.settings);
    notes = font.notes;
    if (c.info) {
      flushNotes();
      out << InfoOf(font);
      return ExitOk;
    }
    const std::string& output = c.files[1];
    const Format to = FormatFor(output, c.to, "--to");
    c.settings.output = output;
    const std::string bytes = FontFileBytes(font, to, c.settings, notes);
    WriteWhole(output, bytes);
    flushNotes();
    return ExitOk;
  } catch (const Failure& f) {
    notes.clear();
    err << "tegn-convert: " << Printable(f.message) << '\n';
    return f.status;
  } catch (const std::bad_alloc&) {
    err << "tegn-convert: out of memory\n";
    return ExitIo;
  }
}

}  // namespace convert
