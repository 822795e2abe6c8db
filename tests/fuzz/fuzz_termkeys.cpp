// The terminal's key decoder: any bytes, whole or in two parts, give keys and
// leave only an unfinished tail waiting; the bytes cut anywhere give the same
// keys as the bytes whole.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "hosts/terminal/termkeys.h"

namespace {

bool Same(const hosts::TermKey& a, const hosts::TermKey& b) {
  return a.ctrlBreak == b.ctrlBreak && a.ch == b.ch && a.scan == b.scan && a.view == b.view &&
         a.rewind == b.rewind;
}

bool Same(const std::vector<hosts::TermKey>& a, const std::vector<hosts::TermKey>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!Same(a[i], b[i])) return false;
  return true;
}

bool IsSuffix(const std::string& tail, const std::string& of) {
  return tail.size() <= of.size() && of.compare(of.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte says where the rest is cut in two.
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t cut = bytes.empty() ? 0 : data[0] % (bytes.size() + 1);

  std::string whole = bytes;
  const std::vector<hosts::TermKey> all = hosts::DecodeTerminalInput(whole, true);
  if (!whole.empty()) std::abort();  // a flush leaves nothing waiting

  std::string pending = bytes.substr(0, cut);
  std::vector<hosts::TermKey> parts = hosts::DecodeTerminalInput(pending, false);
  if (!IsSuffix(pending, bytes.substr(0, cut))) std::abort();  // only what was not used waits
  pending += bytes.substr(cut);
  const std::vector<hosts::TermKey> rest = hosts::DecodeTerminalInput(pending, true);
  if (!pending.empty()) std::abort();
  parts.insert(parts.end(), rest.begin(), rest.end());
  if (!Same(parts, all)) std::abort();
  return 0;
}
