// Reading a text format line by line, with the line numbers for messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "tools/convert/errors.h"
#include "tools/convert/words.h"

namespace convert {

struct Lines {
  const Source* src = nullptr;
  std::size_t pos = 0;
  std::size_t number = 0;  // of the line last read
  std::string_view line;
};

inline Lines LinesOf(const Source& src) { return Lines{&src, 0, 0, {}}; }

// The next line without its line end ("\n" or "\r\n"); false at the end.
inline bool NextLine(Lines& in) {
  const std::string& b = in.src->bytes;
  if (in.pos >= b.size()) return false;
  const char* start = b.data() + in.pos;
  const void* nl = std::memchr(start, '\n', b.size() - in.pos);
  std::size_t len = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - start) : b.size() - in.pos;
  in.pos += len + (nl ? 1 : 0);
  if (len > 0 && start[len - 1] == '\r') --len;
  in.line = std::string_view(start, len);
  ++in.number;
  return true;
}

inline bool IsSpace(char c) { return c == ' ' || c == '\t'; }

inline std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// Takes the first word off s.
inline std::string_view TakeWord(std::string_view& s) {
  s = Trim(s);
  std::size_t end = 0;
  while (end < s.size() && !IsSpace(s[end])) ++end;
  std::string_view word = s.substr(0, end);
  s.remove_prefix(end);
  return word;
}

}  // namespace convert
