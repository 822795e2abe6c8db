#include "hosts/terminal/termkeys.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "machine/codepage.h"
#include "machine/keynames.h"

namespace hosts {
namespace {

using machine::KeyId;

TermKey Named(KeyId id) {
  const machine::NamedKey& k = machine::Key(id);
  return TermKey{false, k.ch, k.scan, ViewKey::None};
}

TermKey Rewind(int8_t direction) {
  TermKey k;
  k.rewind = direction;
  return k;
}

TermKey View(ViewKey v) {
  TermKey k;
  k.view = v;
  return k;
}

TermKey Function(int n) { return Named(static_cast<KeyId>(static_cast<int>(KeyId::F1) + n - 1)); }
static_assert(static_cast<int>(KeyId::F10) - static_cast<int>(KeyId::F1) == 9, "F1 to F10 in order");

// clang-format off
// The keys of a CSI or SS3 sequence by its final byte (F1 to F4 are
// functions 1 to 4), and of a CSI ... ~ sequence by its first parameter.
struct FinalKey { char final; KeyId key; };
constexpr FinalKey FinalKeys[] = {
    {'A', KeyId::Up},   {'B', KeyId::Down}, {'C', KeyId::Right}, {'D', KeyId::Left},
    {'H', KeyId::Home}, {'F', KeyId::End},  {'P', KeyId::F1},    {'Q', KeyId::F2},
    {'R', KeyId::F3},   {'S', KeyId::F4},
};
struct TildeKey { int param; KeyId key; };
constexpr TildeKey TildeKeys[] = {
    {1, KeyId::Home}, {7, KeyId::Home}, {2, KeyId::Ins},  {3, KeyId::Del},  {4, KeyId::End},
    {8, KeyId::End},  {5, KeyId::PgUp}, {6, KeyId::PgDn},
    {11, KeyId::F1},  {12, KeyId::F2},  {13, KeyId::F3},  {14, KeyId::F4},  {15, KeyId::F5},
    {17, KeyId::F6},  {18, KeyId::F7},  {19, KeyId::F8},  {20, KeyId::F9},  {21, KeyId::F10},
};
// clang-format on

// The key of a CSI sequence's final byte and first parameter.
std::optional<TermKey> CsiKey(char final, int param, int modifier) {
  // xterm's modifier parameter is 1 + Shift (1) + Alt (2) + Ctrl (4).
  const bool alt = modifier >= 1 && ((modifier - 1) & 2);
  if (alt && final >= 'A' && final <= 'D') {
    constexpr ViewKey moves[] = {ViewKey::Up, ViewKey::Down, ViewKey::Right, ViewKey::Left};
    return View(moves[final - 'A']);
  }
  // Backspace reported with its modifiers (CSI 127;m u, CSI 8;m u): with
  // Alt it undoes, with Alt and Shift it redoes.
  if (final == 'u' && (param == 127 || param == 8)) {
    if (alt) return Rewind((modifier - 1) & 1 ? 1 : -1);
    return Named(KeyId::Backspace);
  }
  if (final != '~') {
    for (const FinalKey& f : FinalKeys)
      if (f.final == final) return Named(f.key);
    return std::nullopt;
  }
  for (const TildeKey& t : TildeKeys)
    if (t.param == param) return Named(t.key);
  if (param == 23) return View(ViewKey::Overview);  // F11: the terminal host's overview
  if (param == 24) {  // F12: with Ctrl the break key, as in the window
    if (modifier >= 1 && ((modifier - 1) & 4)) return TermKey{true, 0, 0, ViewKey::None};
    return Rewind(1);  // F12 alone: redo
  }
  return std::nullopt;
}

TermKey Byte(uint8_t b) {
  switch (b) {
    case 13: return Named(KeyId::Enter);
    case 9: return Named(KeyId::Tab);
    case 8: case 127: return Named(KeyId::Backspace);
    case 0x1C: return TermKey{true, 0, 0, ViewKey::None};  // Ctrl+\ is the break key
    default: break;
  }
  if (b >= 1 && b <= 26) return TermKey{false, b, machine::LetterScans[b - 1], ViewKey::None};
  return TermKey{false, b, machine::ScanForChar(b), ViewKey::None};
}

// An escape sequence at in[i] (in[i] is ESC): its key, if any, goes to keys.
// Returns where the next input starts, or nothing when the sequence is not
// all there yet and more may come (not `flush`).
std::optional<std::size_t> Escape(std::string_view in, std::size_t i, bool flush, std::vector<TermKey>& keys) {
  if (i + 1 >= in.size()) {
    if (!flush) return std::nullopt;
    keys.push_back(Named(KeyId::Esc));
    return i + 1;
  }
  const char kind = in[i + 1];
  if (kind == 0x7F || kind == 0x08) {  // Alt+Backspace: undo
    keys.push_back(Rewind(-1));
    return i + 2;
  }
  if (kind != '[' && kind != 'O') {
    keys.push_back(Named(KeyId::Esc));  // Esc, then whatever followed it
    return i + 1;
  }
  // CSI: ESC [ parameters final; SS3: ESC O final. The Linux console
  // sends its F1 to F5 as ESC [ [ A to E.
  std::size_t j = i + 2;
  if (kind == '[' && j < in.size() && in[j] == '[') {
    if (j + 1 >= in.size()) return flush ? std::optional<std::size_t>(j + 1) : std::nullopt;
    const char f = in[j + 1];
    if (f >= 'A' && f <= 'E') keys.push_back(Function(f - 'A' + 1));
    return j + 2;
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
  if (j >= in.size()) return flush ? std::optional<std::size_t>(j) : std::nullopt;  // cut off for good: dropped
  const char final = in[j];
  if (final < 0x40 || final > 0x7E) return j;  // not a sequence after all: dropped up to the byte that broke it
  if (kind == 'O' && final == 'M') keys.push_back(Named(KeyId::Enter));  // the keypad's Enter
  else if (auto k = CsiKey(final, params[0], params[1])) keys.push_back(*k);
  return j + 1;
}

// A UTF-8 character at in[i]: a character of code page 865 is typed as that
// character. Returns where the next input starts, or nothing when the
// character is not all there yet and more may come.
std::optional<std::size_t> Utf8Char(std::string_view in, std::size_t i, bool flush, std::vector<TermKey>& keys) {
  const auto b = static_cast<uint8_t>(in[i]);
  const std::size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
  if (i + need > in.size() && !flush) return std::nullopt;
  std::size_t k = i;
  if (auto u = machine::DecodeUtf8(in, k)) {
    if (auto c = machine::UnicodeToCp865(*u); c && *c >= 0x80) keys.push_back(TermKey{false, *c, 0, ViewKey::None});
    return k;
  }
  return i + 1;  // not UTF-8: dropped
}

}  // namespace

std::vector<TermKey> DecodeTerminalInput(std::string& pending, bool flush) {
  std::vector<TermKey> keys;
  const std::string_view in = pending;
  std::size_t i = 0;
  while (i < in.size()) {
    const auto b = static_cast<uint8_t>(in[i]);
    std::optional<std::size_t> next;
    if (b == 0x1B) {
      next = Escape(in, i, flush, keys);
    } else if (b < 0x80) {
      if (b != 0 && !(b >= 0x1D && b <= 0x1F)) keys.push_back(Byte(b));
      next = i + 1;
    } else {
      next = Utf8Char(in, i, flush, keys);
    }
    if (!next) break;  // the rest waits for more input
    i = *next;
  }
  pending.erase(0, i);
  return keys;
}

}  // namespace hosts
