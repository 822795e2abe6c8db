/*
 * Turns one text token into one key press for the machine. The token's form decides the path: a
 * leading apostrophe means a typed character, then come the break key, Ctrl letters and Alt codes,
 * and last the table of named keys. A token that fits none returns false with nothing queued, so
 * the caller can try the next.
 */
#include "hosts/web/webkeys.h"

#include <cstdint>
#include <optional>

#include "machine/codepage.h"
#include "machine/keynames.h"

namespace hosts::web {
namespace {

std::optional<uint8_t> Decimal(std::string_view digits) {
  if (digits.empty() || digits.size() > 3) return std::nullopt;
  unsigned v = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    // Three digits at most keep v within 999; "256" is refused below, not wrapped to 0.
    v = v * 10 + static_cast<unsigned>(c - '0');
  }
  if (v == 0 || v > 255) return std::nullopt;
  return static_cast<uint8_t>(v);
}

// A typed character: ASCII with the scan code of its key, the rest of code
// page 865 with none (as the PC gives characters typed with Alt).
bool PushCharacter(machine::Machine& m, std::string_view utf8) {
  std::size_t i = 0;
  auto u = machine::DecodeUtf8(utf8, i);
  // Exactly one character: after "ab" i stands at 1, not 2, so nothing is queued.
  if (!u || i != utf8.size()) return false;
  if (*u >= 32 && *u < 127) {
    auto c = static_cast<uint8_t>(*u);
    machine::PushKey(m, c, machine::ScanForChar(c));
    return true;
  }
  auto c = machine::UnicodeToCp865(*u);
  // Control characters and DEL get this far and are refused.
  if (!c || *c < 0x80) return false;
  machine::PushKey(m, *c, 0);
  return true;
}

}  // namespace

bool PushToken(machine::Machine& m, std::string_view token) {
  if (token.empty()) return false;
  // Only the first apostrophe is dropped, so '' types an apostrophe.
  if (token.front() == '\'') return PushCharacter(m, token.substr(1));
  if (token == "Ctrl-Break") {
    machine::PressCtrlBreak(m);
    return true;
  }
  // Ctrl-C gives n = 2: code 3 with the scan code of C.
  if (token.size() == 6 && token.substr(0, 5) == "Ctrl-" && token[5] >= 'A' && token[5] <= 'Z') {
    auto n = static_cast<uint8_t>(token[5] - 'A');
    machine::PushKey(m, static_cast<uint8_t>(n + 1), machine::LetterScans[n]);
    return true;
  }
  if (token.substr(0, 4) == "Alt-") {
    auto code = Decimal(token.substr(4));
    if (!code) return false;
    machine::PushKey(m, *code, 0);
    return true;
  }
  if (auto k = machine::FindNamedKey(token)) {
    machine::PushKey(m, k->ch, k->scan);
    return true;
  }
  return false;
}

}  // namespace hosts::web
