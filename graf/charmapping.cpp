// The mapping of the Danish letters between their code page places and the
// places "{|}[\]" where the loadable fonts keep them.
#include "graf/charmapping.h"

#include <array>

namespace graf {
namespace {

// The n-th letter of one list corresponds to the n-th of the other.
constexpr std::array<uint8_t, 6> Danish = {145, 155, 134, 146, 157, 143};  // æ ø å Æ Ø Å
constexpr std::array<uint8_t, 6> Ascii = {'{', '|', '}', '[', '\\', ']'};

}  // namespace

void ApplyCharMapping(machine::Str& t, uint8_t direction) {
  if (direction == 0) return;
  const auto& from = direction == 1 ? Danish : Ascii;
  const auto& to = direction == 1 ? Ascii : Danish;
  for (std::size_t i = 0; i < t.size(); ++i)
    for (std::size_t n = 0; n < from.size(); ++n)
      if (t[i] == from[n]) {
        t[i] = to[n];
        break;
      }
}

}  // namespace graf
