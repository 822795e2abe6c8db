// Key scripts: the keys a headless run types, one token at a time.
//
//   "text"        each character an ordinary key (UTF-8 here, code page 865 in
//                 the machine); \" and \\ inside
//   Enter Esc Tab Backspace Space Up Down Left Right Home End PgUp PgDn Ins Del
//   F1 .. F10     the named keys with their PC character and scan codes
//   Ctrl-A .. Ctrl-Z, Ctrl-Break, key:C,S (C and S decimal or 0x hex)
//   Undo, Redo    the host's rewind: the run steps back over the last key
//                 that changed something, or forward again (the program
//                 sees no key)
//   !text FILE, !graphics FILE   dumps, made when the program asks for the
//                 key after everything before them
//   # to the end of the line is a comment; tokens are separated by white space.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hosts {

enum class ScriptItemKind : uint8_t { Key, CtrlBreak, DumpText, DumpGraphics, Undo, Redo };

struct ScriptItem {
  ScriptItemKind kind = ScriptItemKind::Key;
  uint8_t ch = 0;
  uint8_t scan = 0;
  std::string file;  // the dump's file (UTF-8), for the directives
  int line = 0;      // where the item stands in the script, from 1
};

struct KeyScript {
  std::vector<ScriptItem> items;
  int errorLine = 0;  // the line of the first error, 0 when the script is good
  std::string error;  // what is wrong there
};

// Parses a whole script. Pure and total: any bytes give either the items or
// one error with its line.
KeyScript ParseKeyScript(std::string_view text);

// The key events (keys and Ctrl-Breaks) among the items from index `from`.
std::size_t CountKeyEvents(const std::vector<ScriptItem>& items, std::size_t from = 0);

}  // namespace hosts
