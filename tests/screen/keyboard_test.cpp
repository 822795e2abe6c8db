/*
 * Feeds queued key events to the console driver: single keys through ReadConsoleKey, whole lines
 * through ReadLn on standard input, and Ctrl-Break. The checks cover what a read returns, the
 * machine's text rows, cursor and transcript, and the driver's global state screen::C. The driver
 * must be started before a key is read; Console does this, while the CtrlBreak cases call
 * InitConsole inside machine::Run, whose result tells how the program ended.
 */
#include <gtest/gtest.h>

#include <vector>

#include "machine/memory.h"
#include "tests/screen/console.h"
#include "tests/support/casename.h"

namespace {

using screen::C;
using screentest::Console;
using screentest::Spaces;

// An extended key takes two reads but one machine event: the first returns 0 and keeps the scan
// code in PendingScan, the second returns it and clears the field. The 'a' behind it must not be
// taken early.
TEST(Keys, FunctionKeyIsZeroThenItsScanCodeWithoutWaiting) {
  Console con;
  con.rig.Key("F1");
  con.rig.Type("a");
  EXPECT_EQ(screen::ReadConsoleKey(), 0);
  uint32_t taken = con.m().keysRead;
  EXPECT_EQ(screen::ReadConsoleKey(), 0x3B);
  EXPECT_EQ(con.m().keysRead, taken) << "the scan code comes from the driver";
  EXPECT_EQ(screen::ReadConsoleKey(), 'a');
  EXPECT_EQ(C.PendingScan, 0);
}

TEST(Keys, EmptyEventReadsAsCtrlC) {
  Console con;
  con.rig.Event(0, 0);
  EXPECT_EQ(screen::ReadConsoleKey(), 3);
  EXPECT_EQ(C.PendingScan, 0);
}

// With an empty queue the read would wait for ever, so the machine stops the run: ended is false,
// unlike a program that finishes by itself.
TEST(Keys, NoKeyEverComingStopsTheMachine) {
  Console con;
  auto r = machine::Run(con.m(), [] { screen::ReadConsoleKey(); });
  EXPECT_FALSE(r.ended);
  EXPECT_EQ(r.status, 124);
}

struct LineCase {
  const char* name;
  std::vector<std::pair<uint8_t, uint8_t>> keys;  // character, scan
  std::string line;   // what a read returns
  // Blanks after the text show that erased characters have also left the screen.
  std::string shown;  // the start of row 0 afterwards
};
// GoogleTest finds this overload through the argument's namespace and prints the case name instead
// of the struct's bytes.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }


constexpr std::pair<uint8_t, uint8_t> K(char c) { return {static_cast<uint8_t>(c), 0}; }
constexpr std::pair<uint8_t, uint8_t> Enter{13, 0x1C};
constexpr std::pair<uint8_t, uint8_t> Bs{8, 0x0E};
constexpr std::pair<uint8_t, uint8_t> Esc{27, 0x01};
// Reads as 0 and then 0x3B, which is also the code of ';'. The line editor must drop both, or
// CtrlZAndExtended would return "a;b".
constexpr std::pair<uint8_t, uint8_t> F1{0, 0x3B};
constexpr std::pair<uint8_t, uint8_t> CtrlD{4, 0x20};
constexpr std::pair<uint8_t, uint8_t> CtrlF{6, 0x21};
constexpr std::pair<uint8_t, uint8_t> CtrlS{0x13, 0x1F};
constexpr std::pair<uint8_t, uint8_t> CtrlZ{0x1A, 0x2C};

// clang-format off
const LineCase lineCases[] = {
    {"Plain",             {K('a'), K('b'), K('c'), Enter},                    "abc", "abc  "},
    {"BackspaceErases",   {K('a'), K('b'), K('c'), Bs, Enter},                "ab",  "ab   "},
    {"CtrlSErases",       {K('a'), K('b'), K('c'), CtrlS, CtrlS, Enter},      "a",   "a    "},
    {"CtrlDRetypes",      {K('a'), K('b'), K('c'), Bs, CtrlD, Enter},         "abc", "abc  "},
    {"CtrlDNotPastHigh",  {K('a'), K('b'), CtrlD, Enter},                     "ab",  "ab   "},
    {"EscapeErasesAll",   {K('a'), K('b'), K('c'), Esc, Enter},               "",    "     "},
    {"CtrlFBringsBack",   {K('a'), K('b'), K('c'), Esc, CtrlF, Enter},        "abc", "abc  "},
    {"CtrlFAfterRetyped", {K('a'), K('b'), K('c'), Bs, Bs, K('X'), CtrlF, Enter}, "aXc", "aXc  "},
    {"CtrlZAndExtended",  {K('a'), CtrlZ, F1, K('b'), Enter},                 "ab",  "ab   "},
    {"BackspaceOnEmpty",  {Bs, K('q'), Enter},                                "q",   "q    "},
};
// clang-format on

class ReadLineKeys : public ::testing::TestWithParam<LineCase> {};

// Erased characters stay in the buffer up to the highest position typed. In CtrlFAfterRetyped two
// backspaces leave "a", 'X' replaces the 'b', and Ctrl-F brings back the 'c' beyond it, giving
// "aXc".
TEST_P(ReadLineKeys, EditsTheLine) {
  const LineCase& t = GetParam();
  Console con;
  for (auto [ch, scan] : t.keys) con.rig.Event(ch, scan);
  EXPECT_EQ(machine::ReadLn(machine::Input()), t.line);
  EXPECT_EQ(con.rig.TextRow(0).substr(0, t.shown.size()), t.shown);
  EXPECT_EQ(con.Cursor(), std::make_pair(0, 1)) << "Return echoes CR LF";
  EXPECT_TRUE(con.m().keys.empty());
}

INSTANTIATE_TEST_SUITE_P(Keys, ReadLineKeys, ::testing::ValuesIn(lineCases), testsupport::CaseName{});

TEST(Keys, ReadLineKeepsToItsLimitAndStillEndsTheLine) {
  // Up to 126 characters are stored and shown; the line end always gets the
  // buffer's two spare bytes and is echoed.
  for (size_t n : {125u, 126u, 130u}) {
    // The sizes lie below, at and above the limit. With 130 keys the last four are dropped, count
    // is 128, and row 1 holds 46 characters and 34 blanks.
    SCOPED_TRACE(n);
    Console con;
    std::string typed;
    for (size_t i = 0; i < n; ++i) typed += static_cast<char>('a' + i % 26);
    con.rig.Type(typed);
    con.rig.Key("Enter");
    machine::TextStream& in = machine::Input();
    std::string kept = typed.substr(0, 126);
    EXPECT_EQ(machine::ReadLn(in), kept);
    ASSERT_EQ(in.count, kept.size() + 2);
    EXPECT_EQ(in.buffer[kept.size()], 13);
    EXPECT_EQ(in.buffer[kept.size() + 1], 10);
    EXPECT_EQ(con.rig.TextRow(0), kept.substr(0, 80));
    EXPECT_EQ(con.rig.TextRow(1), kept.substr(80) + Spaces(160 - kept.size())) << "the 127th is not shown";
    EXPECT_EQ(con.Cursor(), std::make_pair(0, 2));
    EXPECT_EQ(con.m().transcript, kept + "\r\n");
  }
}

// A unit started after the driver, writing at the end as graf does.
machine::Handler savedExit;
// Puts the earlier exit procedure back before writing, so this one is no longer installed when its
// text goes out.
void WritingExitProc() {
  machine::SetExitProc(savedExit);
  machine::Write(machine::Output(), "bye");
}

struct BreakCase {
  const char* name;
  bool byRead;
  std::string transcript;
  std::string row0;
};
void PrintTo(const BreakCase& c, std::ostream* os) { *os << c.name; }


class CtrlBreak : public ::testing::TestWithParam<BreakCase> {};

TEST_P(CtrlBreak, EndsTheProgramWith255AfterCaretC) {
  const BreakCase& t = GetParam();
  testsupport::Rig rig({}, false);
  // Counts returns from the interrupted call. It must stay 0, because the break ends the program
  // inside the read or write; being static, it is reset for each case.
  static int after;
  after = 0;
  auto r = machine::Run(rig.m, [&] {
    screen::InitConsole();
    savedExit = machine::ExitProc();
    machine::SetExitProc(&WritingExitProc);
    machine::PressCtrlBreak(rig.m);
    rig.Type("qr");  // waiting keys are thrown away
    if (t.byRead)
      screen::ReadConsoleKey();
    else
      machine::Write(machine::Output(), "x");
    ++after;
  });
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(after, 0);
  EXPECT_EQ(rig.m.transcript, t.transcript) << "one \"^C\", and the exit procedure's text after it";
  // "^C" goes into the cells without moving the machine's cursor, so the
  // exit procedure's text starts where the last output left that cursor.
  EXPECT_EQ(rig.TextRow(0).substr(0, 4), t.row0);
  EXPECT_EQ(rig.TextRow(1).substr(0, 4), "    ");
  EXPECT_TRUE(rig.m.keys.empty());
  EXPECT_FALSE(C.BreakPending);
  EXPECT_EQ(rig.m.vectors[0x1B], (machine::FarPtr{machine::CodeSegment, 0}));
}

// In OnOutput the 'x' is written before the break is acted on and leaves the cursor in column 1.
// "^C" fills columns 1 and 2, then "bye" overwrites it, giving "xbye".
INSTANTIATE_TEST_SUITE_P(Keys, CtrlBreak,
                         ::testing::Values(BreakCase{"OnKeyRead", true, "^C\r\nbye", "bye "},
                                           BreakCase{"OnOutput", false, "x^C\r\nbye", "xbye"}),
                         testsupport::CaseName{});

TEST(Keys, BreakHandlerOnlyRecordsTheKey) {
  Console con;
  machine::PressCtrlBreak(con.m());
  EXPECT_TRUE(C.BreakPending);
  EXPECT_EQ(con.rig.TextRow(0), Spaces(80)) << "nothing happens at the moment of the key";
  // The key press leaves one event in the queue, still unread because no driver call has acted on
  // the break.
  EXPECT_EQ(con.m().keys.size(), 1u);
  C.BreakPending = false;  // this program does not end here
}

}  // namespace
