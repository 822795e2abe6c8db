// The mapping of the Danish letters between their code page places and the
// places "{|}[\]" where the loadable fonts keep them.
#include "graf/charmapping.h"

#include <array>

namespace graf {
namespace {

// The n-th letter of one list corresponds to the n-th of the other.
constexpr std::array<uint8_t, 6> Danish = {145, 155, 134, 146, 157, 143};  // æ ø å Æ Ø Å
constexpr std::array<uint8_t, 6> Ascii = {'{', '|', '}', '[', '\\', ']'};

// Every code's image one way: the code itself unless it is in `from`. The
// two lists share no code, so a text is mapped a character at a time.
constexpr std::array<uint8_t, 256> Table(const std::array<uint8_t, 6>& from, const std::array<uint8_t, 6>& to) {
  std::array<uint8_t, 256> t{};
  for (std::size_t c = 0; c < t.size(); ++c) t[c] = static_cast<uint8_t>(c);
  for (std::size_t n = 0; n < from.size(); ++n) t[from[n]] = to[n];
  return t;
}

constexpr std::array<uint8_t, 256> ToAscii = Table(Danish, Ascii);
constexpr std::array<uint8_t, 256> ToDanish = Table(Ascii, Danish);

}  // namespace

void ApplyCharMapping(machine::Str& t, uint8_t direction) {
  if (direction == 0) return;
  const auto& table = direction == 1 ? ToAscii : ToDanish;
  for (std::size_t i = 0; i < t.size(); ++i) t[i] = table[t[i]];
}

}  // namespace graf
