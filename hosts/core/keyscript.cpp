/*
 * Turns a key script, read from a stdio file or from text in memory, into key events, undo and
 * redo marks and screen dump requests, one item a call. NextItem pulls lines through ReadLine into
 * r.text, where r.at is the cursor the token functions share, and hands each token to Text,
 * Directive or Key. A quoted string is checked whole, then given out from r.typing before the
 * cursor is used again. The first error stays in the reader and stops it until StartReading resets
 * it.
 */
#include "hosts/core/keyscript.h"

#include <fcntl.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <optional>

#include "hosts/core/options.h"
#include "machine/codepage.h"
#include "machine/keynames.h"

namespace hosts {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// A token as it may be shown in a message: printable, and not too long.
std::string Shown(std::string_view token) {
  // Works on bytes: those above 127 pass unchanged, so that UTF-8 letters stay readable in the
  // message.
  std::string s;
  for (char c : token.substr(0, 40)) {
    auto b = static_cast<unsigned char>(c);
    s += (b >= 32 && b != 127) ? c : '?';
  }
  if (token.size() > 40) s += "...";
  return s;
}

// The whole token must be used up: "0x1B" gives 27, while "256", "12a" and "-1" give nothing. A
// bare "0x" is read as decimal and fails at the x.
std::optional<uint8_t> ParseByte(std::string_view v) {
  int base = 10;
  if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
    v.remove_prefix(2);
    base = 16;
  }
  if (v.empty()) return std::nullopt;
  unsigned n = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n, base);
  if (ec != std::errc{} || end != v.data() + v.size() || n > 255) return std::nullopt;
  return static_cast<uint8_t>(n);
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // std::tolower is undefined for negative values, so each char goes through unsigned char first.
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

bool IsKeyEvent(const ScriptItem& item) {
  return item.kind == ScriptItemKind::Key || item.kind == ScriptItemKind::CtrlBreak;
}

// Returns false so that a caller can fail and return in one statement. An errorLine of 0 means no
// error, which works because lines are counted from 1.
bool Fail(ScriptReader& r, std::string message) {
  if (r.errorLine == 0) {
    r.errorLine = r.line;
    r.error = std::move(message);
  }
  return false;
}

// A line past the longest a script may have: the rest of it is not read
// (a device that never ends a line would fill the memory).
bool LineTooLong(ScriptReader& r) {
  // The unfinished line is counted first, so that the error names it and not the line before.
  ++r.line;
  r.ended = true;
  r.text.clear();
  r.text.shrink_to_fit();
  r.at = 0;
  return Fail(r, "the line is longer than 1 MiB");
}

// The next line into r.text; false when there is none. A script's lines end
// with LF (a CR before it is white space).
bool ReadLine(ScriptReader& r) {
  if (r.ended) return false;
  r.text.clear();
  r.at = 0;
  if (r.file) {
    // The reader is the file's only user: no lock a character.
    int c = EOF;
    bool spent = false;
    while ((c = getc_unlocked(r.file)) != EOF && c != '\n') {
      // Tested before the character is added: a line of exactly MaxScriptLine bytes still passes,
      // as it does in the memory branch.
      if (r.text.size() == MaxScriptLine) return LineTooLong(r);
      // Every byte except the newline is charged to the budget; when none is left the line is
      // given up unfinished.
      if (r.waitingOnly) {
        if (r.budget == 0) {
          spent = true;
          break;
        }
        --r.budget;
      }
      r.text += static_cast<char>(c);
    }
    // On a non-blocking descriptor, having no input yet shows up as a read error, so this case
    // must be sorted out before the real errors below.
    if (r.waitingOnly && (spent || (std::ferror(r.file) && (errno == EAGAIN || errno == EWOULDBLOCK)))) {
      // Only what has come is read: the line not yet whole is left.
      std::clearerr(r.file);
      r.ended = true;
      return false;
    }
    if (std::ferror(r.file)) {
      ++r.line;
      r.ended = true;
      return Fail(r, "the key script could not be read here");
    }
    if (c == EOF && r.text.empty()) {
      r.ended = true;
      return false;
    }
    // The last line may lack its newline: it is still given out, and the next call stops.
    if (c == EOF) r.ended = true;
  } else {
    if (r.memoryAt >= r.memory.size()) {
      r.ended = true;
      return false;
    }
    std::size_t end = r.memory.find('\n', r.memoryAt);
    if (end == std::string_view::npos) end = r.memory.size();
    if (end - r.memoryAt > MaxScriptLine) return LineTooLong(r);
    r.text.assign(r.memory.substr(r.memoryAt, end - r.memoryAt));
    // Steps over the newline. Without one this lands one past the size ("ab" leaves 3), hence the
    // >= in the test above.
    r.memoryAt = end + 1;
  }
  ++r.line;
  // A byte-order mark, which some editors put at the start of UTF-8 text.
  if (r.line == 1 && r.text.compare(0, 3, "\xEF\xBB\xBF") == 0) r.at = 3;
  return true;
}

// Skips white space and comments; false at the end of the line.
bool SkipBlank(ScriptReader& r) {
  while (r.at < r.text.size()) {
    char c = r.text[r.at];
    // Only # between tokens gets here; one inside quotes is taken by Quoted as text.
    if (c == '#') r.at = r.text.size();
    else if (IsSpace(c)) ++r.at;
    else return true;
  }
  return false;
}

bool AtTokenEnd(const ScriptReader& r) {
  return r.at >= r.text.size() || IsSpace(r.text[r.at]) || r.text[r.at] == '#';
}

// The view points into r.text, so it holds only until the next ReadLine.
std::string_view Bare(ScriptReader& r) {
  std::size_t start = r.at;
  while (!AtTokenEnd(r)) ++r.at;
  return std::string_view(r.text).substr(start, r.at - start);
}

// A quoted string from its opening quote: its UTF-8 content without escapes.
std::optional<std::string> Quoted(ScriptReader& r) {
  const std::string& text = r.text;
  ++r.at;  // the opening quote
  std::string s;
  for (;;) {
    if (r.at >= text.size()) {
      Fail(r, "the string has no closing \" on this line");
      return std::nullopt;
    }
    char c = text[r.at];
    if (c == '"') {
      ++r.at;
      break;
    }
    if (c == '\\') {
      // The length is tested first, so a backslash that ends the line is refused as a bad escape.
      if (r.at + 1 < text.size() && (text[r.at + 1] == '"' || text[r.at + 1] == '\\')) {
        s += text[r.at + 1];
        r.at += 2;
        continue;
      }
      Fail(r, "inside a string only \\\" and \\\\ are escapes; name other keys outside the string");
      return std::nullopt;
    }
    auto b = static_cast<unsigned char>(c);
    if (b < 32 || b == 127) {
      Fail(r, "a control character inside a string; name the key outside the string instead");
      return std::nullopt;
    }
    s += c;
    ++r.at;
  }
  // Keeps "a""b" or a string with a key name stuck to it from being read as two tokens.
  if (!AtTokenEnd(r)) {
    Fail(r, "white space must follow the closing \" of a string");
    return std::nullopt;
  }
  return s;
}

// A string to type: checked whole, then given a character at a time.
bool Text(ScriptReader& r) {
  auto s = Quoted(r);
  if (!s) return false;
  // DecodeUtf8 moves k past each character. As the check covers the whole string, no key of a bad
  // string is given before its error.
  std::size_t k = 0;
  while (k < s->size()) {
    auto u = machine::DecodeUtf8(*s, k);
    if (!u) return Fail(r, "the string is not valid UTF-8");
    if (!machine::UnicodeToCp865(*u)) {
      std::string shown;
      machine::AppendUtf8(shown, *u);
      return Fail(r, "'" + shown + "' is not a character of code page 865");
    }
  }
  r.typing = std::move(*s);
  r.typed = 0;
  r.typingLine = r.line;
  return true;
}

ScriptItem Item(const ScriptReader& r, ScriptItemKind kind, uint8_t ch = 0, uint8_t scan = 0,
                std::string file = {}) {
  return ScriptItem{kind, ch, scan, std::move(file), r.line};
}

bool Directive(ScriptReader& r, std::string_view name, ScriptItem& item) {
  ScriptItemKind kind;
  if (name == "!text") kind = ScriptItemKind::DumpText;
  else if (name == "!graphics") kind = ScriptItemKind::DumpGraphics;
  else return Fail(r, "unknown directive '" + Shown(name) + "' (there are !text FILE and !graphics FILE)");
  const std::string directive(name);
  // SkipBlank never fetches another line, and a # before the name leaves the directive without
  // one.
  if (!SkipBlank(r)) return Fail(r, directive + " needs a file name on the same line");
  std::string file;
  if (r.text[r.at] == '"') {
    auto q = Quoted(r);
    if (!q) return false;
    file = *q;
  } else {
    file = std::string(Bare(r));
  }
  // Only a quoted "" can be empty here, since Bare starts on a character that is neither blank nor
  // #.
  if (file.empty()) return Fail(r, directive + " needs a file name");
  if (kind == ScriptItemKind::DumpGraphics && !GraphicsDumpIsPng(file))
    return Fail(r, "!graphics: the file must end in .pbm or .png: '" + Shown(file) + "'");
  item = Item(r, kind, 0, 0, std::move(file));
  return true;
}

bool Key(ScriptReader& r, std::string_view t, ScriptItem& item) {
  if (auto k = machine::FindNamedKey(t)) {
    item = Item(r, ScriptItemKind::Key, k->ch, k->scan);
    return true;
  }
  if (t == "Undo" || t == "Redo") {
    item = Item(r, t == "Undo" ? ScriptItemKind::Undo : ScriptItemKind::Redo);
    return true;
  }
  if (t == "Ctrl-Break") {
    item = Item(r, ScriptItemKind::CtrlBreak);
    return true;
  }
  // The letter may be of either case: Ctrl-c becomes C, n is 2, and the key has character 3 and
  // the scan code LetterScans[2]. Ctrl-Break is longer and was taken above.
  if (t.size() == 6 && t.substr(0, 5) == "Ctrl-") {
    char c = t[5];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z') {
      auto n = static_cast<uint8_t>(c - 'A');
      item = Item(r, ScriptItemKind::Key, static_cast<uint8_t>(n + 1), machine::LetterScans[n]);
      return true;
    }
  }
  // key:0x1B,1 gives character 27 and scan code 1. A second comma falls into the scan part, where
  // ParseByte refuses it.
  if (t.substr(0, 4) == "key:") {
    std::string_view rest = t.substr(4);
    auto comma = rest.find(',');
    std::optional<uint8_t> c, s;
    if (comma != std::string_view::npos) {
      c = ParseByte(rest.substr(0, comma));
      s = ParseByte(rest.substr(comma + 1));
    }
    if (!c || !s)
      return Fail(r, "bad key '" + Shown(t) +
                         "': write key:C,S with the character and the scan code, each 0 to 255 (decimal or 0x hex)");
    item = Item(r, ScriptItemKind::Key, *c, *s);
    return true;
  }
  // From here on the token is an error; what follows only picks the most helpful hint, each tried
  // while none was found. F12, say, gets the message about function keys.
  std::string hint;
  for (const auto& k : machine::NamedKeys)
    if (SameIgnoringCase(t, k.name)) hint = " (key names are written as '" + std::string(k.name) + "')";
  if (hint.empty() && t.size() > 5 && SameIgnoringCase(t.substr(0, 5), "ctrl-"))
    hint = " (there are Ctrl-A to Ctrl-Z and Ctrl-Break)";
  if (hint.empty() && t.size() >= 2 && (t[0] == 'F' || t[0] == 'f') &&
      t.find_first_not_of("0123456789", 1) == std::string_view::npos)
    return Fail(r, "no such key '" + Shown(t) + "' (the function keys are F1 to F10)");
  if (hint.empty()) hint = " (text to type goes in double quotes)";
  return Fail(r, "unknown key '" + Shown(t) + "'" + hint);
}

// Resets the position and the error but does not rewind a file: reading goes on from where the
// stream stands.
void Restart(ScriptReader& r) {
  r.memoryAt = 0;
  r.text.clear();
  r.at = 0;
  r.line = 0;
  r.ended = false;
  r.typing.clear();
  r.typed = 0;
  r.typingLine = 0;
  r.errorLine = 0;
  r.error.clear();
}

}  // namespace

void StartReading(ScriptReader& r, std::FILE* file) {
  r.file = file;
  // Given a null file, ReadLine turns to this empty memory and ends at once without an error.
  r.memory = {};
  Restart(r);
}

void StartReading(ScriptReader& r, std::string_view text) {
  r.file = nullptr;
  r.memory = text;
  Restart(r);
}

// False means the end of the script or an error; errorLine tells which.
bool NextItem(ScriptReader& r, ScriptItem& item) {
  for (;;) {
    if (r.errorLine != 0) return false;
    // A string being typed goes before anything else on the line. DecodeUtf8 moves typed on, so
    // "ab" gives two Key items in two calls.
    if (r.typed < r.typing.size()) {
      auto u = machine::DecodeUtf8(r.typing, r.typed);
      auto b = machine::UnicodeToCp865(u.value_or(0)).value_or(0);  // checked by Text
      item = ScriptItem{ScriptItemKind::Key, b, machine::ScanForChar(b), {}, r.typingLine};
      return true;
    }
    if (!SkipBlank(r)) {
      if (!ReadLine(r)) return false;
      continue;
    }
    if (r.text[r.at] == '"') {
      if (!Text(r)) return false;
      // Goes round again to give the first character; an empty string simply gives no item.
      continue;
    }
    if (r.text[r.at] == '!') return Directive(r, Bare(r), item);
    return Key(r, Bare(r), item);
  }
}

// Uses the reader up: what is counted cannot be read again without a restart. Each typed character
// counts as one, undo, redo and dumps as none, and an error ends the count with what came before
// it.
std::size_t CountKeyEventsLeft(ScriptReader& r) {
  std::size_t n = 0;
  ScriptItem item;
  while (NextItem(r, item))
    if (IsKeyEvent(item)) ++n;
  return n;
}

std::size_t CountKeyEventsWaiting(ScriptReader& r, std::size_t most) {
  // Memory never makes the reader wait, so all of it is counted and the limit is not applied.
  if (!r.file) return CountKeyEventsLeft(r);
  const int fd = ::fileno(r.file);
  const int flags = ::fcntl(fd, F_GETFL);
  // If the descriptor cannot be made non-blocking, the count reads to the end of the file and may
  // wait for input.
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return CountKeyEventsLeft(r);
  r.waitingOnly = true;
  // The limit is in bytes read, not in key events.
  r.budget = most;
  const std::size_t n = CountKeyEventsLeft(r);
  r.waitingOnly = false;
  // The descriptor is shared with whoever gave it (a shell's pipe or
  // terminal): it is given back as it was.
  ::fcntl(fd, F_SETFL, flags);
  return n;
}

KeyScript ParseKeyScript(std::string_view text) {
  ScriptReader r;
  StartReading(r, text);
  KeyScript out;
  ScriptItem item;
  while (NextItem(r, item)) out.items.push_back(std::move(item));
  if (r.errorLine != 0) {
    out.items.clear();
    out.errorLine = r.errorLine;
    out.error = std::move(r.error);
  }
  return out;
}

std::size_t CountKeyEvents(const std::vector<ScriptItem>& items, std::size_t from) {
  std::size_t n = 0;
  // A start at or past the end counts nothing.
  for (std::size_t k = from; k < items.size(); ++k)
    if (IsKeyEvent(items[k])) ++n;
  return n;
}

}  // namespace hosts
