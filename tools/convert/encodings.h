// How a font's codes map to Unicode. The editor's own byte mappings (the
// system font's code page, the loadable fonts' Danish set) are built in;
// every other charset a font may declare (KOI8-R, CP1251, ISO 8859-2 ...) is
// mapped through the C library's iconv, and the few that iconv does not know
// (Adobe Symbol, DEC's terminal sets) by a table of their published mapping.
// The --encoding names one of these.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace convert {

// An encoding, by its place in the process's list of them: the built-in
// ones first (the constants below), then each charset the first time a font
// or the command line names it. Copied freely; two are equal when they are
// the same mapping.
struct Encoding {
  uint16_t id = 0;

  static const Encoding Cp865;     // the machine's own code page (Danish DOS): the system font's
  static const Encoding Loadable;  // the loadable fonts': Æ Ø Å æ ø å at [ \ ] { | }, ASCII for
                                   // the rest below 128, code page 865 from 128 up
  static const Encoding Iso646Dk;  // 7-bit Danish: Æ Ø Å æ ø å at [ \ ] { | }
  static const Encoding Cp437;     // the IBM PC's code page
  static const Encoding Latin1;    // ISO 8859-1
  static const Encoding None;      // codes without characters
  static const Encoding Auto;      // a .set font's own: cp865 for the system font's shape (8 x 8,
                                   // codes 0 to 255), the loadable fonts' for any other

  friend bool operator==(Encoding, Encoding) = default;
};

inline constexpr Encoding Encoding::Cp865{0};
inline constexpr Encoding Encoding::Loadable{1};
inline constexpr Encoding Encoding::Iso646Dk{2};
inline constexpr Encoding Encoding::Cp437{3};
inline constexpr Encoding Encoding::Latin1{4};
inline constexpr Encoding Encoding::None{5};
inline constexpr Encoding Encoding::Auto{6};

// The encoding auto stands for, by a .set font's shape.
Encoding AutoEncoding(int width, int height, int first, int last);

// The encoding a name stands for: a built-in one, a table's, an X11 charset
// ("koi8-r", "iso8859-2", "microsoft-cp1251") or any charset iconv knows
// ("cp850", "pt154"), in any case.
std::optional<Encoding> EncodingByName(std::string_view name);
// Its name as --encoding and a yaff file take it back: "cp865", "koi8-r".
const char* EncodingName(Encoding e);
// The names --encoding takes, for a usage message.
const char* EncodingNames();
// True for an encoding of single bytes (codes 0 to 255), which a .set font,
// a PSF 1 font or C source can be written in; false for a two-byte charset
// (JIS X 0208, KS C 5601, GB 2312 ...).
bool IsByteEncoding(Encoding e);

std::optional<char32_t> ToUnicode(Encoding e, uint8_t code);
// The character of any code: a byte, or a two-byte charset's row and cell
// (row * 256 + cell, as X11 fonts number them).
std::optional<char32_t> CharacterOf(Encoding e, uint32_t code);
std::optional<uint8_t> FromUnicode(Encoding e, char32_t u);
// Every byte that has the character: the loadable fonts' Danish letters
// have two, the 7-bit place first.
std::vector<uint8_t> BytesOf(Encoding e, char32_t u);
// What --info says of the encoding.
std::string EncodingTitle(Encoding e);

// The encoding that a BDF or PCF CHARSET_REGISTRY and CHARSET_ENCODING name,
// when one here maps it (ISO10646 is Unicode itself and none of them). The
// family tells Adobe's font-specific Symbol font from other font-specific ones.
std::optional<Encoding> EncodingOfCharset(std::string_view registry, std::string_view encoding,
                                          std::string_view family = {});

}  // namespace convert
