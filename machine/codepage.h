// Code page 865 at the edge: the units keep every text in code page 865; the
// hosts, the dumps and the host's file names use UTF-8, through this one table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace machine {

// The Unicode character of a code page byte. graphic: the bytes 0 to 31 and
// 127 as the code page's graphic characters (for screens), else as controls.
char32_t Cp865ToUnicode(uint8_t c, bool graphic = true);
// The code page byte of a Unicode character, if it has one.
std::optional<uint8_t> UnicodeToCp865(char32_t u);

std::string Cp865ToUtf8(std::string_view bytes, bool graphic = false);
// Converts UTF-8 to code page 865; nullopt for malformed UTF-8 or characters
// that the code page lacks.
std::optional<std::string> Utf8ToCp865(std::string_view utf8);
// Decodes one UTF-8 character from s at i, advancing i; nullopt when malformed.
std::optional<char32_t> DecodeUtf8(std::string_view s, std::size_t& i);
void AppendUtf8(std::string& out, char32_t u);

}  // namespace machine
