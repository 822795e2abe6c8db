// What the page asks of the host, whether the program waits for a key or has
// ended: the rules of "Open…" (openrules.h) and the comparison of file names.
// The page puts a name (UTF-8) and a file's bytes, in that order, into the
// buffer that tegn_bytes gives; the answers are texts valid until the next call.
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/web/fontfiles.h"
#include "hosts/web/openrules.h"
#include "machine/codepage.h"
#include "machine/files.h"

namespace {

std::vector<uint8_t> buffer;
std::string answer;

std::string_view NameIn(uint32_t nameSize) {
  return {reinterpret_cast<const char*>(buffer.data()), std::min<std::size_t>(nameSize, buffer.size())};
}

std::span<const uint8_t> BytesIn(uint32_t nameSize) {
  if (nameSize >= buffer.size()) return {};
  return std::span<const uint8_t>(buffer).subspan(nameSize);
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE uint8_t* tegn_bytes(uint32_t size) {
  buffer.assign(size, 0);
  return buffer.data();
}

EMSCRIPTEN_KEEPALIVE const char* tegn_open_problem(uint32_t nameSize) {
  answer = hosts::web::OpenProblem(NameIn(nameSize), BytesIn(nameSize));
  return answer.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* tegn_start_font_problem(uint32_t nameSize) {
  auto cp = machine::Utf8ToCp865(NameIn(nameSize));
  answer = cp ? hosts::web::StartFontProblem(*cp, BytesIn(nameSize)) : std::string();
  return answer.c_str();
}

// The font in the buffer as a TrueType font (ttf 1) or a BDF: its bytes,
// tegn_made_size of them; none (size 0) with the reason in tegn_made_why.
std::string made, madeWhy;
EMSCRIPTEN_KEEPALIVE const char* tegn_font_as(uint32_t nameSize, int ttf) {
  const auto bytes = BytesIn(nameSize);
  madeWhy.clear();
  made = hosts::web::FontAs(NameIn(nameSize), std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                            ttf != 0, madeWhy);
  return made.data();
}
EMSCRIPTEN_KEEPALIVE uint32_t tegn_made_size() { return static_cast<uint32_t>(made.size()); }
EMSCRIPTEN_KEEPALIVE const char* tegn_made_why() { return madeWhy.c_str(); }

// The buffer holds two names, the first nameSize bytes long.
EMSCRIPTEN_KEEPALIVE int tegn_same_file_name(uint32_t nameSize) {
  std::string_view a = NameIn(nameSize);
  std::string_view b(reinterpret_cast<const char*>(buffer.data()) + a.size(), buffer.size() - a.size());
  auto ca = machine::Utf8ToCp865(a), cb = machine::Utf8ToCp865(b);
  if (!ca || !cb) return a == b;
  return machine::SameFileName(*ca, *cb);
}

}  // extern "C"
