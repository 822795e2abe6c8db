#include "tools/convert/tool.h"

#include <charconv>
#include <new>

#include "tools/convert/files.h"

namespace convert {

namespace {

constexpr const char* Usage =
    "usage: tegn-convert [options] IN OUT\n"
    "       tegn-convert --info [options] IN\n"
    "\n"
    "Converts bitmap fonts between .set, BDF (.bdf), PSF 1 and 2 (.psf, .psfu, .psf.gz),\n"
    "PNG sheets (.png), yaff (.yaff) and, for writing only, C source (.h).\n"
    "\n"
    "  --from FORMAT     the input's format, whatever its name: set, bdf, psf, png, yaff\n"
    "  --to FORMAT       the output's format: set, bdf, psf (PSF 2), psf1, png, yaff, h\n"
    "  --encoding NAME   how byte codes map to Unicode: cp865 (the default), iso646-dk,\n"
    "                    cp437, latin1, none\n"
    "  --range A-B       the codes of a .set or C output (default: all the font has)\n"
    "  --cell WxH        the cell size of a PNG sheet being read\n"
    "  --grid            the PNG sheet has (or gets) a one-pixel line between its cells\n"
    "  --descent N       the rows below the baseline of a cell font (default: a guess)\n"
    "  --info            describe IN: format, glyphs, cell, codes, encoding\n"
    "\n"
    "Exit status: 0 done, 64 wrong command line, 65 bad input or a font the output\n"
    "cannot hold (nothing is written), 66 no input, 73 or 74 the output failed.\n";

struct CommandLine {
  Settings settings;
  std::optional<Format> from, to;
  bool info = false;
  bool help = false;
  std::vector<std::string> files;
};

[[noreturn]] void Wrong(const std::string& what) { Fail(ExitUsage, what + " (see --help)"); }

std::optional<int> Number(std::string_view text, int lo, int hi) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  int v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, base);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || v < lo || v > hi) {
    return std::nullopt;
  }
  return v;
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
        Wrong("unknown format '" + Shown(name) + "'; the formats are set, bdf, psf, psf1, png, yaff, h");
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
  if (!CanRead(f)) Wrong(std::string(FormatName(f)) + " can be written but not read");
  const Source src = ReadInput(path);
  Font font;
  switch (f) {
    case Format::Set:
      font = ReadSet(src);
      break;
    case Format::Bdf:
      font = ReadBdf(src);
      break;
    case Format::Psf1:
    case Format::Psf2:
      font = ReadPsf(src);
      break;
    case Format::Png:
      font = ReadPng(src, s);
      break;
    case Format::Yaff:
      font = ReadYaff(src);
      break;
    case Format::CSource:
      break;
  }
  if (font.glyphs.empty()) FailFont(path, "the font has no glyphs");
  Complete(font, s);
  return font;
}

std::string FontFileBytes(const Font& font, Format to, const Settings& s, std::vector<std::string>& notes) {
  std::string bytes;
  switch (to) {
    case Format::Set:
      bytes = WriteSet(font, s, notes);
      break;
    case Format::Bdf:
      bytes = WriteBdf(font, s);
      break;
    case Format::Psf1:
      bytes = WritePsf(font, s, 1);
      break;
    case Format::Psf2:
      bytes = WritePsf(font, s, 2);
      break;
    case Format::Png:
      bytes = WritePng(font, s);
      break;
    case Format::Yaff:
      bytes = WriteYaff(font, s);
      break;
    case Format::CSource:
      bytes = WriteCSource(font, s, notes);
      break;
  }
  if ((to == Format::Bdf || to == Format::Yaff) && font.baselineGuessed) {
    notes.push_back(s.output + ": the baseline lies " + std::to_string(font.descent) +
                    (font.descent == 1 ? " row" : " rows") +
                    std::string(" above the bottom of the cell, a guess; --descent N sets it"));
  }
  return IsGzipPath(s.output) ? Gzip(bytes) : bytes;
}

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::vector<std::string> notes;
  auto flushNotes = [&] {
    for (const std::string& n : notes) err << "tegn-convert: note: " << n << '\n';
    notes.clear();
  };
  try {
    CommandLine c = Parse(args);
    if (c.help) {
      out << Usage;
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
    err << "tegn-convert: " << f.message << '\n';
    return f.status;
  } catch (const std::bad_alloc&) {
    err << "tegn-convert: out of memory\n";
    return ExitIo;
  }
}

}  // namespace convert
