/*
 * Converts between byte codes and Unicode characters for the encodings a user can name. Decode
 * holds the mappings: ToUnicode calls it directly, while ReverseOf runs it over all 256 codes to
 * build the sorted tables that BytesOf and FromUnicode search, so a change in Decode reaches both
 * directions. The Encoding values serve as indexes into those tables and into Names, which ties
 * the sizes and the order of both to the enum.
 */
#include "tools/convert/encodings.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "machine/codepage.h"
#include "tools/convert/words.h"

namespace convert {

namespace {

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

std::optional<char32_t> Decode(Encoding e, uint8_t code) {
  switch (e) {
    case Encoding::Cp865:
    case Encoding::Cp437:
      if (e == Encoding::Cp437) {
        // No value here means that 437 agrees with 865 at this code, which then goes on to the
        // shared lookup.
        if (auto special = Cp437Special(code)) return special;
      }
      // A font's code 0 is the null character; the screen's graphic set
      // shows it as a space, which code 32 already is.
      if (code == 0) return U'\0';
      return machine::Cp865ToUnicode(code, true);
    case Encoding::Loadable:
      // Two other encodings joined at 0x80: 0x5B goes to the 7-bit set and 0x92 to code page 865,
      // and both give Æ. This is why one character can have two bytes.
      if (code >= 0x80) return Decode(Encoding::Cp865, code);
      return Decode(Encoding::Iso646Dk, code);
    case Encoding::Iso646Dk:
      if (code >= 0x80) return std::nullopt;
      for (auto [at, letter] : DanishLetters) {
        if (at == code) return letter;
      }
      return static_cast<char32_t>(code);
    case Encoding::Latin1:
      // Latin-1 codes equal the first 256 Unicode code points, so no table is needed.
      return static_cast<char32_t>(code);
    case Encoding::None:
    case Encoding::Auto:
      return std::nullopt;
  }
  return std::nullopt;
}

// The reverse of Decode, sorted by character, built once for each encoding.
using Reverse = std::vector<std::pair<char32_t, uint8_t>>;

const Reverse& ReverseOf(Encoding e) {
  // Built on the first call and then shared; C++ makes the initialisation of a local static happen
  // once even with several threads. None and Auto get empty tables, since Decode gives them no
  // characters.
  static const std::array<Reverse, 7> tables = [] {
    std::array<Reverse, 7> all;
    for (std::size_t i = 0; i < all.size(); ++i) {
      for (unsigned code = 0; code < 256; ++code) {
        if (auto u = Decode(static_cast<Encoding>(i), static_cast<uint8_t>(code))) {
          all[i].emplace_back(*u, static_cast<uint8_t>(code));
        }
      }
      // Pairs sort by character, then by byte, so the bytes of one character stand lowest first.
      // BytesOf and FromUnicode rely on this to give 0x5B before 0x92 for a loadable Æ.
      std::sort(all[i].begin(), all[i].end());
    }
    return all;
  }();
  return tables[static_cast<std::size_t>(e)];
}

struct Named {
  const char* name;
  Encoding encoding;
};
// The entries must stand in the order of the enum, because EncodingName indexes them by value. The
// names must be lower case, as EncodingByName lowers only the text it is given.
constexpr std::array<Named, 7> Names = {{
    {"cp865", Encoding::Cp865},
    {"loadable", Encoding::Loadable},
    {"iso646-dk", Encoding::Iso646Dk},
    {"cp437", Encoding::Cp437},
    {"latin1", Encoding::Latin1},
    {"none", Encoding::None},
    {"auto", Encoding::Auto},
}};

}  // namespace

std::optional<Encoding> EncodingByName(std::string_view name) {
  const std::string lower = Lower(name);
  for (const Named& n : Names) {
    if (lower == n.name) return n.encoding;
  }
  return std::nullopt;
}

const char* EncodingName(Encoding e) { return Names[static_cast<std::size_t>(e)].name; }

// This text is kept by hand and not built from Names, so a new encoding has to be added here too.
const char* EncodingNames() { return "auto (the default), cp865, loadable, iso646-dk, cp437, latin1, none"; }

Encoding AutoEncoding(int width, int height, int first, int last) {
  // All four conditions must hold: an 8 x 8 font with codes 32 to 126 counts as loadable.
  return width == 8 && height == 8 && first == 0 && last == 255 ? Encoding::Cp865 : Encoding::Loadable;
}

std::vector<uint8_t> BytesOf(Encoding e, char32_t u) {
  const Reverse& r = ReverseOf(e);
  std::vector<uint8_t> bytes;
  // Byte 0 is the lowest partner a character can have, so the search lands on its first pair. A
  // character the encoding lacks gives an empty list.
  for (auto it = std::lower_bound(r.begin(), r.end(), std::make_pair(u, uint8_t{0})); it != r.end() && it->first == u;
       ++it) {
    bytes.push_back(it->second);
  }
  return bytes;
}

std::string EncodingTitle(Encoding e) {
  switch (e) {
    case Encoding::Cp865:
      return "cp865";
    case Encoding::Loadable:
      return "loadable (\u00C6 \u00D8 \u00C5 \u00E6 \u00F8 \u00E5 at [ \\ ] { | }, ASCII below 128, cp865 from 128)";
    default:
      return EncodingName(e);
  }
}

std::optional<char32_t> ToUnicode(Encoding e, uint8_t code) { return Decode(e, code); }

std::optional<uint8_t> FromUnicode(Encoding e, char32_t u) {
  const Reverse& r = ReverseOf(e);
  auto it = std::lower_bound(r.begin(), r.end(), std::make_pair(u, uint8_t{0}));
  // The search stops at the next higher character when this one is absent, hence the second test.
  if (it == r.end() || it->first != u) return std::nullopt;
  return it->second;
}

std::optional<Encoding> EncodingOfCharset(std::string_view registry, std::string_view encoding) {
  const std::string r = Lower(registry), e = Lower(encoding);
  if (r == "iso8859" && e == "1") return Encoding::Latin1;
  if (r == "iso646.1991" && e == "irv") return Encoding::Latin1;  // ASCII, the lower half of Latin-1
  // For the code pages the registry may hold the whole name, and the encoding is then ignored:
  // "IBM-CP437" with "0" gives Cp437.
  if ((r == "ibm" && e == "cp437") || (r == "ibm-cp437") || (r == "cp437")) return Encoding::Cp437;
  if ((r == "ibm" && e == "cp865") || (r == "ibm-cp865") || (r == "cp865")) return Encoding::Cp865;
  if (r == "iso646-dk" || (r == "iso646" && e == "dk")) return Encoding::Iso646Dk;
  return std::nullopt;
}

}  // namespace convert
