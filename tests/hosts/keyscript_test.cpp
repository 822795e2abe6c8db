/*
 * Checks key script parsing two ways: ParseKeyScript, which takes a whole script from memory, and
 * the reader driven by StartReading and NextItem, which hands out one item at a time from a file
 * or from memory. The first tests pin items, codes, line numbers and error texts on the whole
 * parse. Two later ones write scripts to a temporary file, read them back item by item and compare
 * the two results. They part ways on an error: the whole parse then holds no items, while the
 * reader has already given those before the fault.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "hosts/core/keyscript.h"
#include "machine/keynames.h"
#include "tests/support/rig.h"

namespace {

using hosts::ParseKeyScript;
using hosts::ScriptItemKind;

// One script item reduced to the five fields the tests compare, so that a whole script can be
// checked as one list.
struct Ev {
  ScriptItemKind kind;
  int ch, scan;
  std::string file;
  int line;
};

// Keeps the order of the items, so comparing two results also checks the sequence.
std::vector<Ev> Events(const hosts::KeyScript& s) {
  std::vector<Ev> v;
  for (const auto& i : s.items) v.push_back({i.kind, i.ch, i.scan, i.file, i.line});
  return v;
}

// gtest's EXPECT_EQ on two vectors of Ev needs this; the line takes part, so an item with the
// right key from the wrong line fails.
bool operator==(const Ev& a, const Ev& b) {
  return a.kind == b.kind && a.ch == b.ch && a.scan == b.scan && a.file == b.file && a.line == b.line;
}
// gtest finds this by its name and argument type and uses it when a comparison fails; without it
// an Ev would be shown as raw bytes.
void PrintTo(const Ev& e, std::ostream* os) {
  *os << "{" << static_cast<int>(e.kind) << ", " << e.ch << ", " << e.scan << ", '" << e.file << "', line " << e.line
      << "}";
}

constexpr auto K = ScriptItemKind::Key;

TEST(KeyScript, EveryKindOfToken) {
  auto s = ParseKeyScript(
      "# a comment line\n"
      "\"a\xC3\xA6\\\"\\\\ 1\"  Enter   # text, then a named key\n"
      "Ctrl-A Ctrl-z Ctrl-Break\n"
      "key:65,0x1E key:0x00,59\n"
      "!text screen.txt !graphics \"my dump.PNG\"\n"
      "F10#comment right after a token\n");
  ASSERT_EQ(s.errorLine, 0) << s.error;
  // Quoted text becomes one event per character. The æ is two bytes of UTF-8 but one event, 145 in
  // code page 865, and it has scan code 0 here, as do the quote and the backslash.
  std::vector<Ev> want = {
      {K, 'a', 0x1E, "", 2},  {K, 145, 0, "", 2},    {K, '"', 0, "", 2},    {K, '\\', 0, "", 2},
      {K, ' ', 0x39, "", 2},  {K, '1', 0x02, "", 2}, {K, 13, 0x1C, "", 2},  {K, 1, 0x1E, "", 3},
      {K, 26, 0x2C, "", 3},   {ScriptItemKind::CtrlBreak, 0, 0, "", 3},    {K, 65, 0x1E, "", 4},
      {K, 0, 59, "", 4},      {ScriptItemKind::DumpText, 0, 0, "screen.txt", 5},
      {ScriptItemKind::DumpGraphics, 0, 0, "my dump.PNG", 5},             {K, 0, 0x44, "", 6},
  };
  EXPECT_EQ(Events(s), want);
  // 15 items less the two dumps gives 13, so Ctrl-Break counts as a key event.
  EXPECT_EQ(hosts::CountKeyEvents(s.items), want.size() - 2);
  // Counting from index 12 leaves the two dumps and F10, hence 1.
  EXPECT_EQ(hosts::CountKeyEvents(s.items, 12), 1u);
}

TEST(KeyScript, NamedKeysCarryThePcCodes) {
  // The table the issue fixes, spelled out: a change of the shared table shows here.
  const std::vector<std::tuple<std::string, int, int>> keys = {
      {"Enter", 13, 0x1C}, {"Esc", 27, 0x01},  {"Tab", 9, 0x0F},    {"Backspace", 8, 0x0E}, {"Space", 32, 0x39},
      {"Up", 0, 0x48},     {"Down", 0, 0x50},  {"Left", 0, 0x4B},   {"Right", 0, 0x4D},     {"Home", 0, 0x47},
      {"End", 0, 0x4F},    {"PgUp", 0, 0x49},  {"PgDn", 0, 0x51},   {"Ins", 0, 0x52},       {"Del", 0, 0x53},
      {"F1", 0, 0x3B},     {"F5", 0, 0x3F},    {"F10", 0, 0x44},    {"Ctrl-M", 13, 0x32},   {"Ctrl-C", 3, 0x2E},
  };
  for (const auto& [name, ch, scan] : keys) {
    auto s = ParseKeyScript(name);
    ASSERT_EQ(s.errorLine, 0) << name << ": " << s.error;
    // Stops the test here when the list is empty, since the lines below index item 0.
    ASSERT_EQ(s.items.size(), 1u) << name;
    EXPECT_EQ(s.items[0].ch, ch) << name;
    EXPECT_EQ(s.items[0].scan, scan) << name;
  }
  // The shared table is checked just for names that parse to one item; the codes are pinned by the
  // list above.
  for (const auto& k : machine::NamedKeys) EXPECT_EQ(ParseKeyScript(k.name).items.size(), 1u) << k.name;
}

TEST(KeyScript, BadTokensNameTheirLine) {
  // Script, line of the fault, and a part of the message. Naming a part leaves the rest of the
  // wording free to change.
  const std::vector<std::tuple<std::string, int, std::string>> cases = {
      {"Enter\n\nFoo", 3, "unknown key 'Foo'"},
      {"enter", 1, "'Enter'"},
      {"abc", 1, "double quotes"},
      {"Up\n\"abc\nDown", 2, "no closing \""},
      {"\"a\\n\"", 1, "escapes"},
      {"\"\xE2\x82\xAC\"", 1, "'\xE2\x82\xAC' is not a character of code page 865"},
      {"\"\xC3\"", 1, "not valid UTF-8"},
      {"\"a\tb\"", 1, "control character"},
      {"\"a\"Enter", 1, "white space"},
      {"Tab\nkey:256,0", 2, "key:C,S"},
      {"key:1", 1, "key:C,S"},
      {"key:x,1", 1, "key:C,S"},
      {"key:1,", 1, "key:C,S"},
      {"Ctrl-1", 1, "Ctrl-A to Ctrl-Z"},
      {"Ctrl-AB", 1, "Ctrl-A to Ctrl-Z"},
      {"\n!dump x.txt", 2, "unknown directive '!dump'"},
      {"!text\nEnter", 1, "needs a file name"},
      {"!text # comment", 1, "needs a file name"},
      {"!graphics shot.gif", 1, ".pbm or .png"},
      {"F11", 1, "no such key 'F11' (the function keys are F1 to F10)"},
      {"Up\nF0", 2, "no such key 'F0'"},
      {"f12", 1, "no such key 'f12'"},
      {"\xEF\xBB\xBF\xEF\xBB\xBF", 1, "unknown key"},  // only the first mark is skipped
  };
  for (const auto& [text, line, part] : cases) {
    auto s = ParseKeyScript(text);
    EXPECT_EQ(s.errorLine, line) << text;
    EXPECT_NE(s.error.find(part), std::string::npos) << text << " gave: " << s.error;
    EXPECT_TRUE(s.items.empty()) << text;
  }
}

TEST(KeyScript, AByteOrderMarkAtTheStartIsSkipped) {
  auto s = ParseKeyScript("\xEF\xBB\xBF\"a\" Enter\nEsc");
  EXPECT_EQ(s.errorLine, 0) << s.error;
  ASSERT_EQ(s.items.size(), 3u);
  EXPECT_EQ(s.items[0].ch, 'a');
  EXPECT_EQ(s.items[2].line, 2);
  EXPECT_EQ(ParseKeyScript("\xEF\xBB\xBF").items.size(), 0u);
  EXPECT_EQ(ParseKeyScript("\xEF\xBB\xBF").errorLine, 0);
}

TEST(KeyScript, EmptyAndCommentOnlyScriptsHaveNoItems) {
  // The last script is a pair of quotes with nothing between them, which is valid and types
  // nothing.
  for (const char* text : {"", "   \n\t\n", "# only\n# comments", "\"\""}) {
    auto s = ParseKeyScript(text);
    EXPECT_EQ(s.errorLine, 0) << text;
    EXPECT_TRUE(s.items.empty()) << text;
  }
}

}  // namespace

namespace {

// The items a reader gives from a file, with the error it stops at.
hosts::KeyScript ReadFromFile(const std::filesystem::path& p) {
  hosts::KeyScript out;
  // Binary mode hands the reader the file's own bytes, CR LF line ends included.
  std::FILE* f = std::fopen(p.c_str(), "rb");
  if (!f) return out;
  hosts::ScriptReader r;
  hosts::StartReading(r, f);
  hosts::ScriptItem item;
  while (hosts::NextItem(r, item)) out.items.push_back(item);
  out.errorLine = r.errorLine;
  out.error = r.error;
  std::fclose(f);
  return out;
}

TEST(KeyScript, ReadFromAFileAsUsedGivesWhatTheWholeParseGives) {
  testsupport::TempDir dir;
  // 5002 items a line: the 5000 x's, the æ and Enter. Two such lines make the file reader cope
  // with text far longer than the other scripts here.
  const std::string longLine = "\"" + std::string(5000, 'x') + "\xC3\xA6\" Enter\n";
  const std::vector<std::string> scripts = {
      "",
      "\xEF\xBB\xBF\"ab\" Enter",  // no line end after the last line
      "# only a comment\n\n  \t\r\n",
      "Up\r\nDown # CR LF lines\r\n\"x y\"\r\n!text \"a b.txt\"\n",
      longLine + longLine,
      "Enter\n\"ok\"\n  Entr Enter\nUp\n",       // an error on line 3
      "\"ab\" \"c\n",                            // an unclosed string
      "Enter !graphics\nscreen.png\n",           // a directive without its file
  };
  for (const std::string& text : scripts) {
    testsupport::WriteFile(dir.path / "keys", text);
    const hosts::KeyScript whole = ParseKeyScript(text);
    const hosts::KeyScript read = ReadFromFile(dir.path / "keys");
    EXPECT_EQ(read.errorLine, whole.errorLine) << text;
    EXPECT_EQ(read.error, whole.error) << text;
    // Up to an error the reader has given the items before it.
    if (whole.errorLine == 0) {
      EXPECT_EQ(Events(read), Events(whole)) << text;
    } else {
      // The whole parse has no items to compare with after an error, so this checks just that
      // nothing came from beyond the faulty line.
      for (const auto& i : read.items) EXPECT_LE(i.line, whole.errorLine) << text;
    }
  }
}

TEST(KeyScript, ALineLongerThanAMebibyteIsAFaultAtItsLine) {
  // From a file and from memory alike; a line of exactly the limit is read.
  testsupport::TempDir dir;
  // The two quotes count towards the limit and the line end does not: MaxScriptLine - 2 characters
  // plus 2 quotes is exactly MaxScriptLine.
  const std::string atLimit = "\"" + std::string(hosts::MaxScriptLine - 2, 'x') + "\"";
  const std::string over = "Up " + std::string(hosts::MaxScriptLine, ' ') + "Down";
  struct Case {
    const char* name;
    std::string text;
    int errorLine;
    std::size_t items;  // given before the fault (from the file)
  };
  // At the limit the items are Up, Down and the MaxScriptLine - 2 x's. In the other two cases the
  // count is of the keys on the lines before the long one: Up and Enter, or Up alone.
  const Case cases[] = {
      {"AtTheLimit", "Up\n" + atLimit + "\nDown\n", 0, 2 + hosts::MaxScriptLine - 2},
      {"OneOver", "Up\nEnter\n" + over + "\nDown\n", 3, 2},
      {"NoLineEnd", "Up\n" + std::string(3 * hosts::MaxScriptLine, '\0'), 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::WriteFile(dir.path / "keys", c.text);
    const hosts::KeyScript whole = ParseKeyScript(c.text);
    const hosts::KeyScript read = ReadFromFile(dir.path / "keys");
    EXPECT_EQ(whole.errorLine, c.errorLine);
    EXPECT_EQ(read.errorLine, c.errorLine);
    EXPECT_EQ(read.items.size(), c.items);
    if (c.errorLine) {
      EXPECT_EQ(whole.error, "the line is longer than 1 MiB");
      EXPECT_EQ(read.error, whole.error);
    }
  }
}

TEST(KeyScript, AReaderHoldsOneLineNotTheScript) {
  // 20 000 lines of keys: the reader's own memory stays the size of a line.
  std::string text;
  // Four items a line (a, b, Enter, Up), so 20000 lines give the 80000 expected below.
  for (int i = 0; i < 20000; ++i) text += "\"ab\" Enter Up  # line\n";
  hosts::ScriptReader r;
  hosts::StartReading(r, text);
  hosts::ScriptItem item;
  std::size_t n = 0, most = 0;
  while (hosts::NextItem(r, item)) {
    ++n;
    // Capacity, not size, because a buffer that had grown and was then emptied would still hold
    // its memory.
    most = std::max(most, r.text.capacity() + r.typing.capacity());
  }
  EXPECT_EQ(n, 80000u);
  EXPECT_EQ(r.errorLine, 0);
  EXPECT_LT(most, 200u);
  // And the count of what is left reads on from where the reader stands.
  hosts::StartReading(r, text);
  // Takes the four items of the first line and the a of the second, so the count starts in the
  // middle of a quoted text: 80000 - 5 = 79995.
  for (int i = 0; i < 5; ++i) hosts::NextItem(r, item);
  EXPECT_EQ(hosts::CountKeyEventsLeft(r), 79995u);
}

}  // namespace
