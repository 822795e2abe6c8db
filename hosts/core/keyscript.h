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
#include <cstdio>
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

// The longest line a script may have, in bytes: a longer one is a fault at
// its line.
constexpr std::size_t MaxScriptLine = std::size_t{1} << 20;

struct KeyScript {
  std::vector<ScriptItem> items;
  int errorLine = 0;  // the line of the first error, 0 when the script is good
  std::string error;  // what is wrong there
};

// A key script read as it is used, from a file or from text in memory: it
// holds the line being read (and what is left of a string being typed),
// however long the script is; a line holds at most MaxScriptLine bytes.
struct ScriptReader {
  std::FILE* file = nullptr;    // read from here when set (not closed here)
  std::string_view memory;      // else from this text
  std::size_t memoryAt = 0;
  std::string text;             // the line being read, without its line end
  std::size_t at = 0;           // where in it
  int line = 0;                 // its number, from 1
  bool ended = false;           // every line has been read
  std::string typing;           // a string being typed (checked UTF-8)
  std::size_t typed = 0;        // how much of it has been given
  int typingLine = 0;
  int errorLine = 0;            // the line of the first error, 0 while there is none
  std::string error;            // what is wrong there
  bool waitingOnly = false;     // read only what has come already (see CountKeyEventsWaiting)
  std::size_t budget = 0;       // ... and at most this many bytes more
};

// Starts reading a script from its beginning.
void StartReading(ScriptReader& r, std::FILE* file);
void StartReading(ScriptReader& r, std::string_view text);

// The script's next item: false at its end, or at its first error
// (errorLine and error set; nothing after an error is read).
bool NextItem(ScriptReader& r, ScriptItem& item);

// Reads the rest of the script: its key events (up to an error, if any).
std::size_t CountKeyEventsLeft(ScriptReader& r);
// The same for a script from a pipe or a device, read on only as far as it
// has come (and at most `most` bytes more): a writer that goes on, or never
// ends, does not hold up the end of the run. What has not come is not read.
std::size_t CountKeyEventsWaiting(ScriptReader& r, std::size_t most = MaxScriptLine);

// Parses a whole script. Pure and total: any bytes give either the items or
// one error with its line.
KeyScript ParseKeyScript(std::string_view text);

// The key events (keys and Ctrl-Breaks) among the items from index `from`.
std::size_t CountKeyEvents(const std::vector<ScriptItem>& items, std::size_t from = 0);

}  // namespace hosts
