// The key-script parser: any bytes give either items or one error with its
// line, and every item is one the keyboard can deliver. The same bytes read
// as a stream (a file, as a script comes from a pipe) give the same items
// and the same error, and the key events counted while reading are the
// items' key events.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "hosts/core/keyscript.h"

namespace {

bool SameItem(const hosts::ScriptItem& a, const hosts::ScriptItem& b) {
  return a.kind == b.kind && a.ch == b.ch && a.scan == b.scan && a.file == b.file && a.line == b.line;
}

void CheckStream(const uint8_t* data, size_t size, const hosts::KeyScript& whole) {
  // fmemopen takes no empty buffer in every C library: an empty script is
  // read from memory only.
  if (size == 0) return;
  std::vector<char> bytes(data, data + size);
  std::FILE* file = fmemopen(bytes.data(), bytes.size(), "r");
  if (!file) return;
  hosts::ScriptReader r;
  hosts::StartReading(r, file);
  std::vector<hosts::ScriptItem> items;
  hosts::ScriptItem item;
  while (hosts::NextItem(r, item)) items.push_back(item);
  std::fclose(file);
  if (r.errorLine != whole.errorLine || r.error != whole.error) std::abort();
  if (whole.errorLine != 0) return;
  if (items.size() != whole.items.size()) std::abort();
  for (size_t k = 0; k < items.size(); ++k)
    if (!SameItem(items[k], whole.items[k])) std::abort();

  // Counting what is left after the first item, from memory.
  hosts::ScriptReader counted;
  hosts::StartReading(counted, std::string_view(reinterpret_cast<const char*>(data), size));
  size_t first = 0;
  if (hosts::NextItem(counted, item)) first = 1;
  if (hosts::CountKeyEventsLeft(counted) != hosts::CountKeyEvents(whole.items, first)) std::abort();
}

}  // namespace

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
  CheckStream(data, size, s);
  return 0;
}
