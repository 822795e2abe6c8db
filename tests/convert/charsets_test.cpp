// Every X11 font of Debian's xfonts-base, xfonts-75dpi, xfonts-100dpi and
// xfonts-terminus (the files dpkg lists for them), PCF to BDF: the BDF keeps
// the codes pcf2bdf finds and its charset, and every glyph reads back as the
// character that charset gives its code. The reference is made here: iconv
// from the font's registry, Perl's Encode for Adobe's Symbol encoding, the X
// server's encoding file for DEC's special graphics.
#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <array>
#include <map>
#include <utility>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/convert/convert_support.h"
#include "tools/convert/files.h"
#include "tools/convert/formats.h"

namespace converttest {
namespace {

const char* const Packages[] = {"xfonts-base", "xfonts-75dpi", "xfonts-100dpi", "xfonts-terminus"};

// The files of a package that end in the ending, as dpkg lists them, in any
// of its folders.
std::vector<std::string> ListedFiles(const fs::path& dir, const std::string& package, const std::string& ending) {
  const Outcome o = RunProgram(dir, "dpkg", {"-L", package});
  std::vector<std::string> files;
  if (o.status != 0) return files;
  std::istringstream lines(o.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.ends_with(ending) && fs::is_regular_file(line)) files.push_back(line);
  }
  std::sort(files.begin(), files.end());
  return files;
}

// What a BDF file says: its charset, FAMILY_NAME and the code of each glyph
// (ENCODING's first number, -1 for none), in order.
struct BdfText {
  std::string registry, encoding, family;
  std::vector<long long> codes;
};

std::string Unquote(std::string v) {
  while (!v.empty() && (v.back() == '\r' || v.back() == ' ')) v.pop_back();
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
  return v;
}

// The lines are looked at in place: most are a glyph's rows, and the sweep
// reads two BDF files of every X11 font.
BdfText ParseBdf(const std::string& text) {
  BdfText b;
  const std::string_view all = text;
  for (std::size_t at = 0; at < all.size();) {
    const std::size_t end = std::min(all.find('\n', at), all.size());
    const std::string_view line = all.substr(at, end - at);
    at = end + 1;
    const std::size_t space = line.find(' ');
    const std::string_view key = line.substr(0, space);
    const auto value = [&] { return std::string(space == std::string_view::npos ? "" : line.substr(space + 1)); };
    if (key == "CHARSET_REGISTRY") b.registry = Unquote(value());
    if (key == "CHARSET_ENCODING") b.encoding = Unquote(value());
    if (key == "FAMILY_NAME") b.family = Unquote(value());
    if (key == "ENCODING") b.codes.push_back(std::stoll(value()));
  }
  return b;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The one character iconv makes of the bytes, or none.
std::optional<char32_t> IconvOnce(const std::string& charset, const std::string& bytes) {
  iconv_t cd = iconv_open("UTF-32LE", charset.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string in = bytes;
  char out[16];
  char* inAt = in.data();
  char* outAt = out;
  std::size_t inLeft = in.size(), outLeft = sizeof out;
  const bool ok = iconv(cd, &inAt, &inLeft, &outAt, &outLeft) != static_cast<std::size_t>(-1) && inLeft == 0 &&
                  iconv(cd, nullptr, nullptr, &outAt, &outLeft) != static_cast<std::size_t>(-1);
  iconv_close(cd);
  if (!ok || outAt - out != 4) return std::nullopt;
  char32_t u = 0;
  for (int i = 3; i >= 0; --i) u = u << 8 | static_cast<uint8_t>(out[i]);
  return u;
}

// The same, remembered: the fonts of a package share a few charsets, and a
// converter opened for each of their glyphs was most of the test's time.
std::optional<char32_t> Iconv(const std::string& charset, const std::string& bytes) {
  static std::map<std::pair<std::string, std::string>, std::optional<char32_t>> known;
  const auto key = std::make_pair(charset, bytes);
  if (const auto it = known.find(key); it != known.end()) return it->second;
  return known[key] = IconvOnce(charset, bytes);
}

// How the reference maps a registry's codes.
enum class Way : uint8_t { Unicode, Bytes, TwoBytes, Table, Nothing };

struct CharsetCase {
  const char* registry;  // lower case; "" for a font without one
  const char* encoding;  // lower case; "*" for any
  Way way;
  const char* iconvName;  // for Bytes and TwoBytes
};

const CharsetCase Charsets[] = {
    {"iso10646", "1", Way::Unicode, ""},
    {"iso8859", "*", Way::Bytes, "ISO-8859-"},  // the encoding's number follows
    {"iso646.1991", "irv", Way::Bytes, "ASCII"},
    {"koi8", "r", Way::Bytes, "KOI8-R"},
    {"koi8", "u", Way::Bytes, "KOI8-U"},
    {"microsoft", "cp1251", Way::Bytes, "CP1251"},
    {"paratype", "pt154", Way::Bytes, "PT154"},
    {"jisx0201.1976", "0", Way::Bytes, "SHIFT_JIS"},
    {"jisx0208.1983", "0", Way::TwoBytes, "EUC-JP"},
    {"ksc5601.1987", "0", Way::TwoBytes, "EUC-KR"},
    {"gb2312.1980", "0", Way::TwoBytes, "EUC-CN"},
    {"adobe", "fontspecific", Way::Table, ""},  // the Symbol fonts
    {"dec", "dectech", Way::Table, ""},
    {"sunolglyph", "1", Way::Nothing, ""},
    {"sunolcursor", "1", Way::Nothing, ""},
    {"fontspecific", "0", Way::Nothing, ""},
    {"misc", "fontspecific", Way::Nothing, ""},
};

const CharsetCase* CaseOf(const BdfText& b) {
  for (const CharsetCase& c : Charsets) {
    if (Lower(b.registry) == c.registry && (std::string(c.encoding) == "*" || Lower(b.encoding) == c.encoding)) {
      return &c;
    }
  }
  return nullptr;
}

// Adobe's Symbol encoding as Perl's Encode maps it, codes 32 to 254.
std::map<uint32_t, char32_t> SymbolReference(const fs::path& dir) {
  const Outcome o = RunProgram(
      dir, "perl",
      {"-MEncode", "-e", "for $c (32..254) { my $u = ord(decode('AdobeSymbol', chr($c))); print \"$c $u\\n\" }"});
  std::map<uint32_t, char32_t> table;
  std::istringstream lines(o.out);
  for (uint32_t code, u; lines >> code >> u;) {
    if (u != 0xFFFD) table[code] = u;
  }
  return table;
}

// DEC's special graphics as the X server's encoding file maps them.
std::map<uint32_t, char32_t> DecSpecialReference(const fs::path& dir) {
  std::map<uint32_t, char32_t> table;
  for (const std::string& f : ListedFiles(dir, "xfonts-encodings", "dec-special.enc.gz")) {
    std::istringstream lines(convert::ReadInput(f).bytes);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("0x", 0) != 0) continue;
      std::istringstream words(line);
      std::string code, u;
      words >> code >> u;
      table[static_cast<uint32_t>(std::stoul(code, nullptr, 16))] = static_cast<char32_t>(std::stoul(u, nullptr, 16));
    }
  }
  return table;
}

struct Reference {
  std::map<uint32_t, char32_t> symbol, decSpecial;
};

// The character the font's charset gives the code, by the reference; none
// when it gives none. `checked` is false where no reference speaks for the
// code (DEC's technical set in the upper half).
std::optional<char32_t> Expected(const CharsetCase& c, const BdfText& b, const Reference& ref, uint32_t code,
                                 bool& checked) {
  checked = true;
  switch (c.way) {
    case Way::Unicode:
      return static_cast<char32_t>(code);
    case Way::Bytes:
      if (code > 255) return std::nullopt;
      return Iconv(std::string(c.iconvName) + (std::string(c.registry) == "iso8859" ? b.encoding : ""),
                   std::string(1, static_cast<char>(code)));
    case Way::TwoBytes: {
      const std::string pair = {static_cast<char>((code >> 8) | 0x80), static_cast<char>((code & 0xFF) | 0x80)};
      return Iconv(c.iconvName, pair);
    }
    case Way::Table:
      if (std::string(c.registry) == "adobe") {
        const auto it = ref.symbol.find(code);
        return it == ref.symbol.end() ? std::nullopt : std::optional<char32_t>(it->second);
      }
      if (code >= 0x20 && code < 0x5F) return static_cast<char32_t>(code);
      if (const auto it = ref.decSpecial.find(code); it != ref.decSpecial.end()) return it->second;
      checked = false;
      return std::nullopt;
    case Way::Nothing:
      return std::nullopt;
  }
  return std::nullopt;
}

TEST(X11Charsets, EveryFontToBdfKeepsItsCodesAndCharsetAndEveryGlyphItsCharacter) {
  if (!ProgramExists("pcf2bdf")) GTEST_SKIP() << "pcf2bdf is not installed";
  testsupport::TempDir dir;
  Reference ref;
  ref.symbol = SymbolReference(dir.path);
  ref.decSpecial = DecSpecialReference(dir.path);
  ASSERT_GT(ref.symbol.size(), 180u) << "perl's Encode has no AdobeSymbol";
  ASSERT_EQ(ref.decSpecial.size(), 32u) << "xfonts-encodings has no dec-special.enc";

  std::size_t fonts = 0, glyphs = 0, labelled = 0;
  std::map<std::string, std::size_t> byCharset;
  for (const char* package : Packages) {
    const std::vector<std::string> files = ListedFiles(dir.path, package, ".pcf.gz");
    if (files.empty()) {
      ADD_FAILURE() << package << " is not installed (tools/deps.sh installs it)";
      continue;
    }
    const fs::path ours = dir.path / package, theirs = dir.path / (std::string(package) + ".ref");
    fs::create_directories(ours);
    fs::create_directories(theirs);
    // One converter run and one shell for pcf2bdf for the whole package.
    std::vector<std::string> args = {"--to", "bdf", "--out-dir", ours.string()};
    args.insert(args.end(), files.begin(), files.end());
    const Outcome converted = RunConvert(dir.path, args);
    ASSERT_EQ(converted.status, 0) << converted.err;
    std::vector<std::string> shell = {
        "-c", "cd \"$1\" && shift && for f; do b=${f##*/}; pcf2bdf -o \"${b%.pcf.gz}.bdf\" \"$f\" || exit 1; done",
        "sh", theirs.string()};
    shell.insert(shell.end(), files.begin(), files.end());
    ASSERT_EQ(RunProgram(dir.path, "sh", shell).status, 0);

    for (const std::string& file : files) {
      SCOPED_TRACE(file);
      const std::string base = fs::path(file).filename().string();
      const std::string name = base.substr(0, base.size() - std::string(".pcf.gz").size()) + ".bdf";
      const BdfText want = ParseBdf(ReadBytes(theirs / name));
      const std::string text = ReadBytes(ours / name);
      const BdfText got = ParseBdf(text);
      const CharsetCase* c = CaseOf(want);
      ++fonts;
      ++byCharset[want.registry + "-" + want.encoding];
      if (!want.registry.empty()) {
        ASSERT_NE(c, nullptr) << "a charset the test does not know: " << want.registry << "-" << want.encoding;
        EXPECT_EQ(got.registry, want.registry);
        EXPECT_EQ(got.encoding, want.encoding);
      }
      if (want.registry.empty()) {
        // No charset: the glyphs are the --encoding's characters (auto),
        // and the BDF's codes those characters.
        EXPECT_EQ(got.codes.size(), want.codes.size());
        continue;
      }
      // The same codes.
      std::vector<long long> wantCodes, gotCodes;
      std::copy_if(want.codes.begin(), want.codes.end(), std::back_inserter(wantCodes), [](long long v) { return v >= 0; });
      std::copy_if(got.codes.begin(), got.codes.end(), std::back_inserter(gotCodes), [](long long v) { return v >= 0; });
      std::sort(wantCodes.begin(), wantCodes.end());
      std::sort(gotCodes.begin(), gotCodes.end());
      ASSERT_EQ(gotCodes, wantCodes);

      // The BDF read back: each glyph is the character the charset gives its code.
      const convert::Font back = convert::ReadBdf(convert::Source{name, text});
      std::size_t wrong = 0;
      std::string first;
      for (const convert::Glyph& g : back.glyphs) {
        if (!g.code) continue;
        bool checked = true;
        const std::optional<char32_t> u = Expected(*c, want, ref, *g.code, checked);
        if (!checked) continue;
        const std::vector<std::u32string> expect =
            u ? std::vector<std::u32string>{std::u32string(1, *u)} : std::vector<std::u32string>{};
        ++glyphs;
        labelled += !g.unicode.empty();
        if (g.unicode != expect && wrong++ == 0) {
          first = "code " + std::to_string(*g.code) + " is " +
                  (g.unicode.empty() ? std::string("nothing") : convert::UnicodeName(g.unicode.front()[0])) +
                  ", the charset gives " + (u ? convert::UnicodeName(*u) : std::string("nothing"));
        }
      }
      EXPECT_EQ(wrong, 0u) << first;
      if (c->way == Way::Nothing) {
        EXPECT_NE(converted.err.find(file + ": the charset " + want.registry + "-" + want.encoding +
                                     " is not one tegn-convert maps"),
                  std::string::npos);
      }
    }
  }
  // Every font the packages hold, and nearly every glyph with a character.
  EXPECT_GT(fonts, 1300u);
  EXPECT_GT(labelled, glyphs * 95 / 100);
  std::string seen;
  for (const auto& [charset, count] : byCharset) seen += charset + ":" + std::to_string(count) + " ";
  RecordProperty("charsets", seen);
}

// DEC's technical set, which no reference here speaks for: a few of its
// places as DEC's charts draw them.
TEST(X11Charsets, TheDecTechnicalSetsUpperHalf) {
  const auto e = convert::EncodingOfCharset("DEC", "DECtech");
  ASSERT_TRUE(e);
  const std::pair<uint32_t, char32_t> places[] = {
      {0xA1, U'\u23B7'}, {0xBF, U'\u222B'}, {0xC4, U'\u0394'}, {0xD6, U'\u221A'},
      {0xE1, U'\u03B1'}, {0xEF, U'\u2202'}, {0xFB, U'\u2190'}, {0xFE, U'\u2193'},
      {0x41, U'A'},      {0x71, U'\u2500'},
  };
  for (const auto& [code, u] : places) EXPECT_EQ(convert::CharacterOf(*e, code), u) << code;
  for (uint32_t none : {0xB8u, 0xD2u, 0xEDu, 0xF5u, 0x80u}) EXPECT_FALSE(convert::CharacterOf(*e, none)) << none;
}

}  // namespace
}  // namespace converttest

namespace converttest {
namespace {

// A PNG sheet records what its codes are in its encoding chunk: read back,
// the glyphs have the characters the font had, not --encoding's.
struct SheetCase {
  const char* registry;
  const char* encoding;
  uint32_t first;     // 32 glyphs from this code on
  const char* chunk;  // the encoding chunk's value
};

// A BDF font of the charset: 32 glyphs of 8 x 8, each drawn with its code.
std::string CharsetBdf(const SheetCase& c) {
  std::string out = std::string("STARTFONT 2.1\nFONT x\nSIZE 8 72 72\nFONTBOUNDINGBOX 8 8 0 0\nSTARTPROPERTIES 4\n") +
                    "FONT_ASCENT 8\nFONT_DESCENT 0\nCHARSET_REGISTRY \"" + c.registry + "\"\nCHARSET_ENCODING \"" +
                    c.encoding + "\"\nENDPROPERTIES\nCHARS 32\n";
  for (uint32_t code = c.first; code < c.first + 32; ++code) {
    out += "STARTCHAR c\nENCODING " + std::to_string(code) + "\nDWIDTH 8 0\nBBX 8 8 0 0\nBITMAP\n";
    for (int row = 0; row < 8; ++row) {
      static const char* hex = "0123456789ABCDEF";
      const unsigned v = (code + static_cast<unsigned>(row) * 7) & 0xFF;
      out += std::string(1, hex[v >> 4]) + hex[v & 15] + "\n";
    }
    out += "ENDCHAR\n";
  }
  return out + "ENDFONT\n";
}

TEST(SheetEncoding, ASheetReadsBackWithTheCharactersOfItsFont) {
  testsupport::TempDir dir;
  const SheetCase cases[] = {
      {"KOI8", "R", 0xC0, "koi8-r"},
      {"ISO8859", "2", 0xA0, "iso-8859-2"},
      {"Microsoft", "CP1251", 0xC0, "cp1251"},
      {"ISO10646", "1", 0x410, "unicode"},  // codes beyond a byte: no --encoding would give them characters
  };
  for (const SheetCase& c : cases) {
    SCOPED_TRACE(c.chunk);
    WriteBytes(dir.path / "in.bdf", CharsetBdf(c));
    const convert::Font font = ReadBack(dir.path / "in.bdf");
    ASSERT_TRUE(convert::CarriesUnicode(font));
    ASSERT_EQ(RunConvert(dir.path, {"in.bdf", "sheet.png"}).status, 0);
    const std::string png = ReadBytes(dir.path / "sheet.png");
    EXPECT_NE(png.find(std::string("encoding") + '\0' + c.chunk), std::string::npos);
    const convert::Font back = ReadBack(dir.path / "sheet.png");
    ASSERT_EQ(back.glyphs.size(), font.glyphs.size());
    for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
      EXPECT_EQ(back.glyphs[i].code, font.glyphs[i].code) << "glyph " << i;
      EXPECT_EQ(back.glyphs[i].unicode, font.glyphs[i].unicode) << "glyph " << i;
      EXPECT_EQ(back.glyphs[i].bitmap.bits, font.glyphs[i].bitmap.bits) << "glyph " << i;
    }
  }
  fs::copy_file(ShippedFont("normal.set"), dir.path / "normal.set");
  // A chunk that names nothing known: the codes keep no characters, with a note.
  ASSERT_EQ(RunConvert(dir.path, {"normal.set", "sheet.png"}).status, 0);
  std::string png = ReadBytes(dir.path / "sheet.png");
  const std::size_t at = png.find(std::string("encoding") + '\0' + "loadable");
  ASSERT_NE(at, std::string::npos);
  png.replace(at + 9, 8, "ebcdic-x");  // the same length: the chunk's check sum is not read
  WriteBytes(dir.path / "odd.png", png);
  const Outcome o = RunConvert(dir.path, {"odd.png", "odd.bdf"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.err.find("odd.png: the charset ebcdic-x is not one tegn-convert maps"), std::string::npos) << o.err;
  EXPECT_FALSE(convert::CarriesUnicode(ReadBack(dir.path / "odd.bdf")));
}

}  // namespace
}  // namespace converttest
