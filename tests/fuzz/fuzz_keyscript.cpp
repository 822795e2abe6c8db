// The key-script parser: any bytes give either items or one error with its
// line, and every item is one the keyboard can deliver.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "hosts/keyscript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  hosts::KeyScript s = hosts::ParseKeyScript(text);
  int lines = 1;
  for (char c : text) lines += c == '\n';
  if (s.errorLine != 0) {
    if (s.error.empty() || s.errorLine < 1 || s.errorLine > lines) std::abort();
    return 0;
  }
  if (!s.error.empty()) std::abort();
  for (const auto& item : s.items) {
    if (item.line < 1 || item.line > lines) std::abort();
    bool dump = item.kind == hosts::ScriptItemKind::DumpText ||
                item.kind == hosts::ScriptItemKind::DumpGraphics;
    if (dump && item.file.empty()) std::abort();
  }
  if (hosts::CountKeyEvents(s.items) > s.items.size()) std::abort();
  return 0;
}
