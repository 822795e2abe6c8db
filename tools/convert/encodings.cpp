#include "tools/convert/encodings.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <array>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "machine/codepage.h"
#include "tools/convert/charsettables.h"
#include "tools/convert/words.h"

namespace convert {

namespace {

constexpr char32_t NoCharacter = 0xFFFFFFFFu;

// Code page 437 differs from 865 in three places only: 865 put the Danish
// letters where 437 has cent, yen and the right guillemet.
std::optional<char32_t> Cp437Special(uint8_t code) {
  switch (code) {
    case 155:
      return U'\u00A2';
    case 157:
      return U'\u00A5';
    case 175:
      return U'\u00BB';
    default:
      return std::nullopt;
  }
}

// The Danish letters of the 7-bit set, in place of ASCII's brackets.
constexpr std::array<std::pair<uint8_t, char32_t>, 6> DanishLetters = {{
    {0x5B, U'\u00C6'},
    {0x5C, U'\u00D8'},
    {0x5D, U'\u00C5'},
    {0x7B, U'\u00E6'},
    {0x7C, U'\u00F8'},
    {0x7D, U'\u00E5'},
}};

// The editor's own mappings, by their place among the built-in encodings.
std::optional<char32_t> DecodeBuiltIn(uint16_t id, uint8_t code) {
  const Encoding e{id};
  if (e == Encoding::Cp865 || e == Encoding::Cp437) {
    if (e == Encoding::Cp437) {
      if (auto special = Cp437Special(code)) return special;
    }
    // A font's code 0 is the null character; the screen's graphic set
    // shows it as a space, which code 32 already is.
    if (code == 0) return U'\0';
    return machine::Cp865ToUnicode(code, true);
  }
  if (e == Encoding::Loadable) {
    if (code >= 0x80) return DecodeBuiltIn(Encoding::Cp865.id, code);
    return DecodeBuiltIn(Encoding::Iso646Dk.id, code);
  }
  if (e == Encoding::Iso646Dk) {
    if (code >= 0x80) return std::nullopt;
    for (auto [at, letter] : DanishLetters) {
      if (at == code) return letter;
    }
    return static_cast<char32_t>(code);
  }
  if (e == Encoding::Latin1) return static_cast<char32_t>(code);
  return std::nullopt;  // none and auto
}

// One mapping of codes to characters. A byte mapping has a character (or
// none) for each byte and the reverse, sorted by character; a two-byte one
// has a character for each row and cell of a 94 x 94 set.
struct Mapping {
  std::string name;  // as --encoding takes it, in lower case
  std::string title;
  bool twoByte = false;
  std::array<char32_t, 256> bytes{};
  std::vector<char32_t> cells;  // 94 * 94 for a two-byte set, row by row
  std::vector<std::pair<char32_t, uint8_t>> reverse;

  void MakeReverse() {
    for (unsigned code = 0; code < 256; ++code) {
      if (bytes[code] != NoCharacter) reverse.emplace_back(bytes[code], static_cast<uint8_t>(code));
    }
    std::sort(reverse.begin(), reverse.end());
  }
};

// The process's encodings: the built-in ones, then every charset as it is
// first named. An entry never changes once it is made.
struct Registry {
  std::mutex lock;
  std::vector<std::unique_ptr<Mapping>> all;

  Registry() {
    const char* names[] = {"cp865", "loadable", "iso646-dk", "cp437", "latin1", "none", "auto"};
    for (uint16_t id = 0; id < 7; ++id) {
      auto m = std::make_unique<Mapping>();
      m->name = names[id];
      m->title = names[id];
      for (unsigned code = 0; code < 256; ++code) {
        m->bytes[code] = DecodeBuiltIn(id, static_cast<uint8_t>(code)).value_or(NoCharacter);
      }
      m->MakeReverse();
      all.push_back(std::move(m));
    }
    all[Encoding::Loadable.id]->title =
        "loadable (\u00C6 \u00D8 \u00C5 \u00E6 \u00F8 \u00E5 at [ \\ ] { | }, ASCII below 128, cp865 from 128)";
  }
};

Registry& TheRegistry() {
  static Registry r;
  return r;
}

const Mapping& MappingOf(Encoding e) {
  Registry& r = TheRegistry();
  const std::lock_guard<std::mutex> hold(r.lock);
  return *r.all[e.id < r.all.size() ? e.id : Encoding::None.id];
}

std::optional<Encoding> Find(const std::string& name) {
  Registry& r = TheRegistry();
  const std::lock_guard<std::mutex> hold(r.lock);
  for (std::size_t i = 0; i < r.all.size(); ++i) {
    if (r.all[i]->name == name) return Encoding{static_cast<uint16_t>(i)};
  }
  return std::nullopt;
}

// Adds a mapping, or finds the one of the same name that another caller
// added first.
Encoding Add(std::unique_ptr<Mapping> m) {
  Registry& r = TheRegistry();
  const std::lock_guard<std::mutex> hold(r.lock);
  for (std::size_t i = 0; i < r.all.size(); ++i) {
    if (r.all[i]->name == m->name) return Encoding{static_cast<uint16_t>(i)};
  }
  // Far more than any command line or font names; past it, new names are
  // refused as unknown rather than the list growing without end.
  if (r.all.size() >= 4096) return Encoding::None;
  r.all.push_back(std::move(m));
  return Encoding{static_cast<uint16_t>(r.all.size() - 1)};
}

// An iconv conversion to UTF-32, closed on every way out.
struct Converter {
  iconv_t cd = reinterpret_cast<iconv_t>(-1);
  explicit Converter(const std::string& from) { cd = iconv_open("UTF-32LE", from.c_str()); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  ~Converter() {
    if (ok()) iconv_close(cd);
  }
  bool ok() const { return cd != reinterpret_cast<iconv_t>(-1); }

  // The one character the bytes stand for, or none (no character, several,
  // or bytes that are not a whole character).
  // `incomplete` is set when the bytes begin a longer character.
  std::optional<char32_t> One(const char* bytes, std::size_t count, bool* incomplete = nullptr) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // the initial shift state
    char in[4];
    std::copy(bytes, bytes + count, in);
    char out[16];
    char* inAt = in;
    char* outAt = out;
    std::size_t inLeft = count, outLeft = sizeof out;
    if (iconv(cd, &inAt, &inLeft, &outAt, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0) {
      if (incomplete && errno == EINVAL) *incomplete = true;
      return std::nullopt;
    }
    if (iconv(cd, nullptr, nullptr, &outAt, &outLeft) == static_cast<std::size_t>(-1)) return std::nullopt;
    if (outAt - out != 4) return std::nullopt;
    const char32_t u = static_cast<char32_t>(static_cast<uint8_t>(out[0])) |
                       static_cast<char32_t>(static_cast<uint8_t>(out[1])) << 8 |
                       static_cast<char32_t>(static_cast<uint8_t>(out[2])) << 16 |
                       static_cast<char32_t>(static_cast<uint8_t>(out[3])) << 24;
    if (!IsCharacter(u)) return std::nullopt;
    return u;
  }
};

// A byte mapping by iconv: each byte on its own. A charset of more bytes a
// character gives its single-byte characters only where `partly` allows it
// (Shift JIS for JIS X 0201); otherwise it is not one.
std::optional<Encoding> ByIconv(const std::string& name, const std::string& iconvName, bool partly = false) {
  if (auto known = Find(name)) return known;
  Converter c(iconvName);
  if (!c.ok()) return std::nullopt;
  auto m = std::make_unique<Mapping>();
  m->name = name;
  m->title = name;
  bool any = false, longer = false;
  for (unsigned code = 0; code < 256; ++code) {
    const char byte = static_cast<char>(code);
    const auto u = c.One(&byte, 1, &longer);
    m->bytes[code] = u.value_or(NoCharacter);
    any = any || u;
  }
  if (!any || (longer && !partly)) return std::nullopt;
  m->MakeReverse();
  return Add(std::move(m));
}

// A 94 x 94 set of two bytes by iconv of its EUC form (both bytes with
// their top bit set), as the X11 fonts of JIS X 0208, KS C 5601 and
// GB 2312 number their glyphs: row * 256 + cell, each from 0x21 to 0x7E.
std::optional<Encoding> TwoByteByIconv(const std::string& name, const std::string& iconvName) {
  if (auto known = Find(name)) return known;
  Converter c(iconvName);
  if (!c.ok()) return std::nullopt;
  auto m = std::make_unique<Mapping>();
  m->name = name;
  m->title = name + " (two bytes, row and cell)";
  m->twoByte = true;
  m->bytes.fill(NoCharacter);
  m->cells.assign(94 * 94, NoCharacter);
  for (unsigned row = 0; row < 94; ++row) {
    for (unsigned cell = 0; cell < 94; ++cell) {
      const char pair[2] = {static_cast<char>(0xA1 + row), static_cast<char>(0xA1 + cell)};
      m->cells[row * 94 + cell] = c.One(pair, 2).value_or(NoCharacter);
    }
  }
  return Add(std::move(m));
}

// A byte mapping from a table of the charset's published mapping: the
// characters of codes from..from + count - 1 (0 for none), ASCII for the
// codes below `asciiTo` that the table leaves out.
std::optional<Encoding> ByTable(const std::string& name, const std::string& title,
                                std::initializer_list<charsets::Span> spans, unsigned asciiFrom,
                                unsigned asciiTo) {
  if (auto known = Find(name)) return known;
  auto m = std::make_unique<Mapping>();
  m->name = name;
  m->title = title;
  m->bytes.fill(NoCharacter);
  for (unsigned code = asciiFrom; code < asciiTo; ++code) m->bytes[code] = static_cast<char32_t>(code);
  for (const charsets::Span& s : spans) {
    for (std::size_t i = 0; i < s.characters.size(); ++i) {
      if (s.characters[i] != 0) m->bytes[s.from + i] = s.characters[i];
    }
  }
  m->MakeReverse();
  return Add(std::move(m));
}

std::optional<Encoding> TableByName(const std::string& name) {
  if (name == "adobe-symbol") {
    return ByTable(name, "adobe-symbol (Adobe's Symbol encoding)", {{0x20, charsets::AdobeSymbol}}, 0, 0);
  }
  if (name == "dec-special") {
    return ByTable(name, "dec-special (ASCII with DEC's special graphics from 0x5F)",
                   {{0x5F, charsets::DecSpecialGraphics}}, 0x20, 0x5F);
  }
  if (name == "dec-tech") {
    // An X11 terminal font of the DEC technical set holds ASCII, the
    // special graphics from 0x5F and the technical set in the upper half.
    return ByTable(name, "dec-tech (ASCII, DEC's special graphics from 0x5F, its technical set from 0xA1)",
                   {{0x5F, charsets::DecSpecialGraphics}, {0xA1, charsets::DecTechnical}}, 0x20, 0x5F);
  }
  return std::nullopt;
}

bool IsDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::optional<Encoding> EncodingByName(std::string_view text) {
  const std::string name = Lower(text);
  if (name.empty()) return std::nullopt;
  if (auto known = Find(name)) return known;
  if (auto table = TableByName(name)) return table;
  // An X11 charset's name, registry and encoding: "iso8859-2", "koi8-r".
  const std::size_t dash = name.find_last_of('-');
  if (dash != std::string::npos && dash > 0) {
    if (auto e = EncodingOfCharset(std::string_view(name).substr(0, dash), std::string_view(name).substr(dash + 1),
                                   "")) {
      return e;
    }
  }
  if (name.find_first_of(" ,/") != std::string::npos) return std::nullopt;
  return ByIconv(name, name);
}

const char* EncodingName(Encoding e) { return MappingOf(e).name.c_str(); }

const char* EncodingNames() {
  return "auto (the default), cp865, loadable, iso646-dk, cp437, latin1, none, adobe-symbol, dec-special, "
         "dec-tech, or any charset of single bytes that iconv knows (koi8-r, cp1251, iso-8859-2 ...)";
}

bool IsByteEncoding(Encoding e) { return !MappingOf(e).twoByte; }

Encoding AutoEncoding(int width, int height, int first, int last) {
  // All four conditions must hold: an 8 x 8 font with codes 32 to 126 counts as loadable.
  return width == 8 && height == 8 && first == 0 && last == 255 ? Encoding::Cp865 : Encoding::Loadable;
}

std::optional<char32_t> ToUnicode(Encoding e, uint8_t code) {
  const char32_t u = MappingOf(e).bytes[code];
  if (u == NoCharacter) return std::nullopt;
  return u;
}

std::optional<char32_t> CharacterOf(Encoding e, uint32_t code) {
  const Mapping& m = MappingOf(e);
  if (!m.twoByte) return code <= 255 ? ToUnicode(e, static_cast<uint8_t>(code)) : std::nullopt;
  const uint32_t row = code >> 8, cell = code & 0xFF;
  if (row < 0x21 || row > 0x7E || cell < 0x21 || cell > 0x7E) return std::nullopt;
  const char32_t u = m.cells[(row - 0x21) * 94 + (cell - 0x21)];
  if (u == NoCharacter) return std::nullopt;
  return u;
}

std::vector<uint8_t> BytesOf(Encoding e, char32_t u) {
  const auto& r = MappingOf(e).reverse;
  std::vector<uint8_t> bytes;
  for (auto it = std::lower_bound(r.begin(), r.end(), std::make_pair(u, uint8_t{0})); it != r.end() && it->first == u;
       ++it) {
    bytes.push_back(it->second);
  }
  return bytes;
}

std::optional<uint8_t> FromUnicode(Encoding e, char32_t u) {
  const auto& r = MappingOf(e).reverse;
  auto it = std::lower_bound(r.begin(), r.end(), std::make_pair(u, uint8_t{0}));
  if (it == r.end() || it->first != u) return std::nullopt;
  return it->second;
}

std::string EncodingTitle(Encoding e) { return MappingOf(e).title; }

std::optional<Encoding> EncodingOfCharset(std::string_view registryText, std::string_view encodingText,
                                          std::string_view family) {
  const std::string r = Lower(registryText), e = Lower(encodingText);
  // Adobe's font-specific charset is the Symbol font's own encoding.
  if (r == "adobe" && e == "fontspecific" && Lower(family) == "symbol") return TableByName("adobe-symbol");
  if (r == "iso8859" && e == "1") return Encoding::Latin1;
  if (r == "iso8859" && IsDigits(e)) return ByIconv("iso-8859-" + e, "ISO-8859-" + e);
  if (r == "iso646.1991" && e == "irv") return ByIconv("ascii", "ANSI_X3.4-1968");
  if ((r == "ibm" && e == "cp437") || r == "ibm-cp437" || r == "cp437") return Encoding::Cp437;
  if ((r == "ibm" && e == "cp865") || r == "ibm-cp865" || r == "cp865") return Encoding::Cp865;
  if (r == "iso646-dk" || (r == "iso646" && e == "dk")) return Encoding::Iso646Dk;
  if (r == "koi8") return ByIconv("koi8-" + e, "KOI8-" + Upper(e));
  if ((r == "microsoft" || r == "ibm") && e.size() > 2 && e.substr(0, 2) == "cp" && IsDigits(e.substr(2))) {
    return ByIconv(e, Upper(e));
  }
  if (r == "paratype" && e == "pt154") return ByIconv("pt154", "PT154");
  if (r == "adobe" && e == "symbol") return TableByName("adobe-symbol");
  if (r == "dec" && e == "dectech") return TableByName("dec-tech");
  if (r == "dec" && (e == "decspecial" || e == "special")) return TableByName("dec-special");
  if (r == "jisx0201.1976" && e == "0") return ByIconv("jis-x0201", "SHIFT_JIS", true);
  if ((r == "jisx0208.1983" || r == "jisx0208.1990" || r == "jisx0208.1978") && e == "0") {
    return TwoByteByIconv("jis-x0208", "EUC-JP");
  }
  if (r == "ksc5601.1987" && e == "0") return TwoByteByIconv("ks-c-5601", "EUC-KR");
  if (r == "gb2312.1980" && e == "0") return TwoByteByIconv("gb2312", "EUC-CN");
  // Any other charset that iconv knows by the font's own name for it.
  const std::string whole = r + "-" + e;
  if (r.empty() || e.empty() || whole.find_first_of(" ,/") != std::string::npos) return std::nullopt;
  if (auto known = Find(whole)) return known;
  return ByIconv(whole, whole);
}

}  // namespace convert
