#include "hosts/termkeys.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "machine/codepage.h"
#include "machine/keynames.h"

namespace hosts {
namespace {

TermKey Named(std::string_view name) {
  auto k = machine::FindNamedKey(name);
  return k ? TermKey{false, k->ch, k->scan, ViewKey::None} : TermKey{};
}

TermKey Rewind(int8_t direction) {
  TermKey k;
  k.rewind = direction;
  return k;
}

TermKey Function(int n) { return TermKey{false, 0, static_cast<uint8_t>(0x3B + n - 1), ViewKey::None}; }

// The key of a CSI sequence's final byte and first parameter.
std::optional<TermKey> CsiKey(char final, int param, int modifier) {
  // xterm's modifier parameter is 1 + Shift (1) + Alt (2) + Ctrl (4).
  const bool alt = modifier >= 1 && ((modifier - 1) & 2);
  if (alt && final >= 'A' && final <= 'D') {
    constexpr ViewKey moves[] = {ViewKey::Up, ViewKey::Down, ViewKey::Right, ViewKey::Left};
    TermKey k;
    k.view = moves[final - 'A'];
    return k;
  }
  // Backspace reported with its modifiers (CSI 127;m u, CSI 8;m u): with
  // Alt it undoes, with Alt and Shift it redoes.
  if (final == 'u' && (param == 127 || param == 8)) {
    if (alt) return Rewind((modifier - 1) & 1 ? 1 : -1);
    return Named("Backspace");
  }
  switch (final) {
    case 'A': return Named("Up");
    case 'B': return Named("Down");
    case 'C': return Named("Right");
    case 'D': return Named("Left");
    case 'H': return Named("Home");
    case 'F': return Named("End");
    case 'P': return Function(1);
    case 'Q': return Function(2);
    case 'R': return Function(3);
    case 'S': return Function(4);
    case '~': break;
    default: return std::nullopt;
  }
  switch (param) {
    case 1: case 7: return Named("Home");
    case 2: return Named("Ins");
    case 3: return Named("Del");
    case 4: case 8: return Named("End");
    case 5: return Named("PgUp");
    case 6: return Named("PgDn");
    case 11: case 12: case 13: case 14: case 15: return Function(param - 10);
    case 17: case 18: case 19: case 20: case 21: return Function(param - 11);
    case 23: {  // F11: the terminal host's overview
      TermKey k;
      k.view = ViewKey::Overview;
      return k;
    }
    case 24:  // F12: with Ctrl the break key, as in the window
      if (modifier >= 1 && ((modifier - 1) & 4)) return TermKey{true, 0, 0, ViewKey::None};
      return Rewind(1);  // F12 alone: redo
    default: return std::nullopt;
  }
}

TermKey Byte(uint8_t b) {
  switch (b) {
    case 13: return Named("Enter");
    case 9: return Named("Tab");
    case 8: case 127: return Named("Backspace");
    case 0x1C: return TermKey{true, 0, 0, ViewKey::None};  // Ctrl+\ is the break key
    default: break;
  }
  if (b >= 1 && b <= 26) return TermKey{false, b, machine::LetterScans[b - 1], ViewKey::None};
  return TermKey{false, b, machine::ScanForChar(b), ViewKey::None};
}

}  // namespace

std::vector<TermKey> DecodeTerminalInput(std::string& pending, bool flush) {
  std::vector<TermKey> keys;
  std::string_view in = pending;
  std::size_t i = 0;
  while (i < in.size()) {
    auto b = static_cast<uint8_t>(in[i]);
    if (b == 0x1B) {
      if (i + 1 >= in.size()) {
        if (!flush) break;
        keys.push_back(Named("Esc"));
        ++i;
        continue;
      }
      char kind = in[i + 1];
      if (kind == 0x7F || kind == 0x08) {  // Alt+Backspace: undo
        keys.push_back(Rewind(-1));
        i += 2;
        continue;
      }
      if (kind != '[' && kind != 'O') {
        keys.push_back(Named("Esc"));  // Esc, then whatever followed it
        ++i;
        continue;
      }
      // CSI: ESC [ parameters final; SS3: ESC O final. The Linux console
      // sends its F1 to F5 as ESC [ [ A to E.
      std::size_t j = i + 2;
      if (kind == '[' && j < in.size() && in[j] == '[') {
        if (j + 1 >= in.size()) {
          if (!flush) break;
          i = j + 1;
          continue;
        }
        char f = in[j + 1];
        if (f >= 'A' && f <= 'E') keys.push_back(Function(f - 'A' + 1));
        i = j + 2;
        continue;
      }
      int params[2] = {0, 0};
      int count = 0;
      // Parameter and intermediate bytes (0x20 to 0x3F), then the final byte.
      while (j < in.size() && in[j] >= 0x20 && in[j] <= 0x3F) {
        if (in[j] == ';') ++count;
        else if (in[j] >= '0' && in[j] <= '9' && count < 2)
          params[count] = std::min(params[count] * 10 + (in[j] - '0'), 9999);
        ++j;
      }
      if (j >= in.size()) {
        if (!flush) break;
        i = j;  // a sequence cut off for good: dropped
        continue;
      }
      char final = in[j];
      if (final < 0x40 || final > 0x7E) {
        i = j;  // not a sequence after all: dropped up to the byte that broke it
        continue;
      }
      if (kind == 'O' && final == 'M') keys.push_back(Named("Enter"));  // the keypad's Enter
      else if (auto k = CsiKey(final, params[0], params[1])) keys.push_back(*k);
      i = j + 1;
      continue;
    }
    if (b < 0x80) {
      if (b != 0 && !(b >= 0x1D && b <= 0x1F)) keys.push_back(Byte(b));
      ++i;
      continue;
    }
    // UTF-8: a character of code page 865 is typed as that character.
    std::size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    if (i + need > in.size() && !flush) break;
    std::size_t k = i;
    if (auto u = machine::DecodeUtf8(in, k)) {
      if (auto c = machine::UnicodeToCp865(*u); c && *c >= 0x80) keys.push_back(TermKey{false, *c, 0, ViewKey::None});
      i = k;
    } else {
      ++i;  // not UTF-8: dropped
    }
  }
  pending.erase(0, i);
  return keys;
}

}  // namespace hosts
