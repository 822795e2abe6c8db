/*
 * Turns the text of a key script into a flat list of items, or into one error with its line.
 * ParseKeyScript hands the text to a Parser, whose Run skips blanks and picks a reader by the
 * first character of each token: a quote, an exclamation mark or anything else. The readers share
 * the position, the line count and the result, and the first failure ends the run. CountKeyEvents
 * works on finished items alone.
 */
#include "hosts/keyscript.h"

#include <cctype>
#include <charconv>
#include <optional>

#include "hosts/options.h"
#include "machine/codepage.h"
#include "machine/keynames.h"

namespace hosts {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// A token as it may be shown in a message: printable, and not too long.
std::string Shown(std::string_view token) {
  std::string s;
  for (char c : token.substr(0, 40)) {
    auto b = static_cast<unsigned char>(c);
    // Bytes from 128 up pass unchanged, so UTF-8 letters in a token stay readable in the message.
    s += (b >= 32 && b != 127) ? c : '?';
  }
  if (token.size() > 40) s += "...";
  return s;
}

// A number from 0 to 255, decimal or with 0x before it: "0x1B" gives 27. A lone "0x" is too short
// for the prefix, is read as decimal and refused at the x. The test of the end pointer refuses
// anything after the digits, as in "12a".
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

// Used for hints only; a key name in the wrong case is still an error.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// The position i is the next unread byte. No token runs across a line feed, so the line count,
// which moves only in SkipBlank, is right for every item and error.
struct Parser {
  std::string_view text;
  std::size_t i = 0;
  int line = 1;
  KeyScript out;

  // Keeps the first error and drops the items gathered so far, so a bad script never gives half a
  // run. It returns false so that a reader can fail in one statement.
  bool Fail(std::string message) {
    if (out.errorLine == 0) {
      out.errorLine = line;
      out.error = std::move(message);
      out.items.clear();
    }
    return false;
  }

  void Add(ScriptItemKind kind, uint8_t ch, uint8_t scan, std::string file = {}) {
    out.items.push_back(ScriptItem{kind, ch, scan, std::move(file), line});
  }

  // Skips white space and comments; false at the end of the text.
  bool SkipBlank(bool acrossLines = true) {
    while (i < text.size()) {
      char c = text[i];
      if (c == '\n') {
        // The line feed stays unread, and true is returned, so the caller must test for it.
        if (!acrossLines) return true;
        ++line;
        ++i;
      } else if (IsSpace(c)) {
        ++i;
      } else if (c == '#') {
        while (i < text.size() && text[i] != '\n') ++i;
      } else {
        return true;
      }
    }
    return false;
  }

  // A # ends a token even without a space before it: Enter#x is the key Enter and a comment.
  bool AtTokenEnd() const { return i >= text.size() || IsSpace(text[i]) || text[i] == '#'; }

  std::string_view Bare() {
    std::size_t start = i;
    while (!AtTokenEnd()) ++i;
    return text.substr(start, i - start);
  }

  // A quoted string from its opening quote: its UTF-8 content without escapes.
  std::optional<std::string> Quoted() {
    ++i;  // the opening quote
    std::string s;
    for (;;) {
      // The line feed is not consumed, so the error carries the line where the string began.
      if (i >= text.size() || text[i] == '\n') {
        Fail("the string has no closing \" on this line");
        return std::nullopt;
      }
      char c = text[i];
      if (c == '"') {
        ++i;
        break;
      }
      if (c == '\\') {
        if (i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\')) {
          s += text[i + 1];
          i += 2;
          continue;
        }
        Fail("inside a string only \\\" and \\\\ are escapes; name other keys outside the string");
        return std::nullopt;
      }
      auto b = static_cast<unsigned char>(c);
      // This covers the tab too; a line feed was caught above.
      if (b < 32 || b == 127) {
        Fail("a control character inside a string; name the key outside the string instead");
        return std::nullopt;
      }
      s += c;
      ++i;
    }
    if (!AtTokenEnd()) {
      Fail("white space must follow the closing \" of a string");
      return std::nullopt;
    }
    return s;
  }

  // One item for each character, not each byte: é is two bytes in the script but one key. An empty
  // string adds nothing and is no error. Keys added before a bad character are dropped by Fail.
  bool Text() {
    auto s = Quoted();
    if (!s) return false;
    std::size_t k = 0;
    while (k < s->size()) {
      auto u = machine::DecodeUtf8(*s, k);
      if (!u) return Fail("the string is not valid UTF-8");
      auto b = machine::UnicodeToCp865(*u);
      if (!b) {
        std::string shown;
        machine::AppendUtf8(shown, *u);
        return Fail("'" + shown + "' is not a character of code page 865");
      }
      Add(ScriptItemKind::Key, *b, machine::ScanForChar(*b));
    }
    return true;
  }

  bool Directive(std::string_view name) {
    ScriptItemKind kind;
    if (name == "!text") kind = ScriptItemKind::DumpText;
    else if (name == "!graphics") kind = ScriptItemKind::DumpGraphics;
    else return Fail("unknown directive '" + Shown(name) + "' (there are !text FILE and !graphics FILE)");
    // SkipBlank returns false at the end of the text, and the short circuit then keeps text[i]
    // from being read past it. A comment after the name also leaves the file missing.
    if (!SkipBlank(false) || text[i] == '\n')
      return Fail(std::string(name) + " needs a file name on the same line");
    std::string file;
    if (text[i] == '"') {
      auto q = Quoted();
      if (!q) return false;
      file = *q;
    } else {
      file = std::string(Bare());
    }
    if (file.empty()) return Fail(std::string(name) + " needs a file name");
    // This asks whether there is an answer at all, not what it is: .pbm answers false and is
    // accepted.
    if (kind == ScriptItemKind::DumpGraphics && !GraphicsDumpIsPng(file))
      return Fail("!graphics: the file must end in .pbm or .png: '" + Shown(file) + "'");
    Add(kind, 0, 0, std::move(file));
    return true;
  }

  bool Key(std::string_view t) {
    if (auto k = machine::FindNamedKey(t)) {
      Add(ScriptItemKind::Key, k->ch, k->scan);
      return true;
    }
    if (t == "Undo" || t == "Redo") {
      Add(t == "Undo" ? ScriptItemKind::Undo : ScriptItemKind::Redo, 0, 0);
      return true;
    }
    if (t == "Ctrl-Break") {
      Add(ScriptItemKind::CtrlBreak, 0, 0);
      return true;
    }
    if (t.size() == 6 && t.substr(0, 5) == "Ctrl-") {
      char c = t[5];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (c >= 'A' && c <= 'Z') {
        auto n = static_cast<uint8_t>(c - 'A');
        // Ctrl-A is character 1, so Ctrl-C, with n = 2, gives character 3 and the scan code of the
        // letter C.
        Add(ScriptItemKind::Key, static_cast<uint8_t>(n + 1), machine::LetterScans[n]);
        return true;
      }
    }
    if (t.substr(0, 4) == "key:") {
      std::string_view rest = t.substr(4);
      auto comma = rest.find(',');
      std::optional<uint8_t> c, s;
      // Without a comma both stay empty and the message below is given. The split is at the first
      // comma, so in key:1,2,3 the second part is "2,3", which ParseByte refuses.
      if (comma != std::string_view::npos) {
        c = ParseByte(rest.substr(0, comma));
        s = ParseByte(rest.substr(comma + 1));
      }
      if (!c || !s)
        return Fail("bad key '" + Shown(t) +
                    "': write key:C,S with the character and the scan code, each 0 to 255 (decimal or 0x hex)");
      Add(ScriptItemKind::Key, *c, *s);
      return true;
    }
    // Nothing matched, so the rest only chooses the most helpful message; the token is refused in
    // every case.
    std::string hint;
    for (const auto& k : machine::NamedKeys)
      if (SameIgnoringCase(t, k.name)) hint = " (key names are written as '" + std::string(k.name) + "')";
    if (hint.empty() && t.size() > 5 && SameIgnoringCase(t.substr(0, 5), "ctrl-"))
      hint = " (there are Ctrl-A to Ctrl-Z and Ctrl-Break)";
    if (hint.empty() && t.size() >= 2 && (t[0] == 'F' || t[0] == 'f') &&
        t.find_first_not_of("0123456789", 1) == std::string_view::npos)
      return Fail("no such key '" + Shown(t) + "' (the function keys are F1 to F10)");
    if (hint.empty()) hint = " (text to type goes in double quotes)";
    return Fail("unknown key '" + Shown(t) + "'" + hint);
  }

  void Run() {
    // SkipBlank stops at a character that belongs to a token, so each reader consumes at least one
    // byte and the loop comes to an end.
    while (SkipBlank()) {
      bool ok;
      if (text[i] == '"') ok = Text();
      else if (text[i] == '!') ok = Directive(Bare());
      else ok = Key(Bare());
      if (!ok) return;
    }
  }
};

}  // namespace

KeyScript ParseKeyScript(std::string_view text) {
  Parser p;
  // A byte-order mark, which some editors put at the start of UTF-8 text.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  p.text = text;
  p.Run();
  // The result is a member of a local, which a plain return would copy.
  return std::move(p.out);
}

// Dumps, Undo and Redo are not counted, since they put no key into the keyboard. A start at or
// past the end gives 0.
std::size_t CountKeyEvents(const std::vector<ScriptItem>& items, std::size_t from) {
  std::size_t n = 0;
  for (std::size_t k = from; k < items.size(); ++k)
    if (items[k].kind == ScriptItemKind::Key || items[k].kind == ScriptItemKind::CtrlBreak) ++n;
  return n;
}

}  // namespace hosts
