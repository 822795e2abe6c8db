// How the byte codes of a .set font, a sheet or a table-less PSF font map to
// Unicode: the --encoding names one of these.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace convert {

enum class Encoding : uint8_t {
  Cp865,     // the machine's own code page (Danish DOS): the system font's
  Loadable,  // the loadable fonts': Æ Ø Å æ ø å at [ \ ] { | }, ASCII for
             // the rest below 128, code page 865 from 128 up
  Iso646Dk,  // 7-bit Danish: Æ Ø Å æ ø å at [ \ ] { | }
  Cp437,     // the IBM PC's code page
  Latin1,    // ISO 8859-1
  None,      // codes without characters
  Auto,      // a .set font's own: cp865 for the system font's shape (8 x 8,
             // codes 0 to 255), the loadable fonts' for any other
};

// The encoding auto stands for, by a .set font's shape.
Encoding AutoEncoding(int width, int height, int first, int last);

std::optional<Encoding> EncodingByName(std::string_view name);
const char* EncodingName(Encoding e);
// The names --encoding takes, for a usage message.
const char* EncodingNames();

std::optional<char32_t> ToUnicode(Encoding e, uint8_t code);
std::optional<uint8_t> FromUnicode(Encoding e, char32_t u);
// Every byte that has the character: the loadable fonts' Danish letters
// have two, the 7-bit place first.
std::vector<uint8_t> BytesOf(Encoding e, char32_t u);
// What --info says of the encoding.
std::string EncodingTitle(Encoding e);

// The encoding that a BDF CHARSET_REGISTRY and CHARSET_ENCODING name, when
// it is one of these (ISO10646 is Unicode itself and none of them).
std::optional<Encoding> EncodingOfCharset(std::string_view registry, std::string_view encoding);

}  // namespace convert
