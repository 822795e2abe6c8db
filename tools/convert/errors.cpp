/*
 * Words the tool's failures and throws them. FailAtLine, FailAtByte and FailFont put a place or
 * file name before the text and end in Fail, the one function here that throws, while Printable
 * and Shown turn raw text into something fit for a message.
 */
#include "tools/convert/errors.h"

#include "tools/convert/words.h"

namespace convert {

void Fail(int status, const std::string& message) { throw Failure{status, message}; }

std::string PlaceAtLine(const Source& src, std::size_t line) { return src.name + ":" + std::to_string(line); }

std::string PlaceAtByte(const Source& src, std::uint64_t offset) {
  return src.name + ": byte " + std::to_string(offset) + (src.unpacked ? " of the unpacked data" : "");
}

void FailAtLine(const Source& src, std::size_t line, const std::string& what) {
  Fail(ExitData, PlaceAtLine(src, line) + ": " + what);
}

void FailAtByte(const Source& src, std::uint64_t offset, const std::string& what) {
  Fail(ExitData, PlaceAtByte(src, offset) + ": " + what);
}

std::string Printable(std::string_view message) {
  std::string out(message);
  for (char& c : out) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes from 0x80 up are left alone, so a UTF-8 file name stays readable.
    if (byte < 0x20 || byte == 0x7F) c = '?';
  }
  return out;
}

void FailFont(const std::string& file, const std::string& what) { Fail(ExitData, file + ": " + what); }

std::string Shown(std::string_view text) {
  constexpr std::size_t MaxShown = 40;
  std::string out;
  for (std::size_t i = 0; i < text.size() && i < MaxShown; ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte < 0x7F) {
      out += static_cast<char>(byte);
    } else {
      out += "\\x";
      AppendHexByte(out, byte);
    }
  }
  // The limit counts bytes of the input, not of the result: 40 bytes of 0xFF show as 160
  // characters, and a 41st adds only the dots.
  if (text.size() > MaxShown) out += "...";
  return out;
}

}  // namespace convert
