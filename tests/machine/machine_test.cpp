/*
 * Checks the machine layer from the outside: bounded texts, the heap, the exit chain, interrupt
 * services, record files and code page conversion. Calls such as GetMem, Intr and OpenRead name no
 * machine, so the tests keep a Rig alive around them. Code expected to end the program runs inside
 * machine::Run, which hands back the exit status instead of ending the test. The file tests
 * compare what the calls report with what lies in the Rig's folder.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "machine/codepage.h"
#include "machine/files.h"
#include "machine/heap.h"
#include "machine/memory.h"
#include "machine/registers.h"
#include "machine/runtime.h"
#include "machine/text.h"
#include "tests/support/rig.h"

namespace {

using machine::FarPtr;
using testsupport::Rig;

TEST(Text, CutOnAssignmentAndEditing) {
  machine::Text<3> t("abcdef");
  EXPECT_EQ(t, std::string_view("abc"));
  t.insert(0, 'x');  // a full text drops its last character
  EXPECT_EQ(t, std::string_view("xab"));
  t.erase(1);
  EXPECT_EQ(t, std::string_view("xb"));
  t.push_back('c');
  t.push_back('d');
  EXPECT_EQ(t, std::string_view("xbc"));
  // Going from a longer text type to a shorter one cuts as well: "AB" becomes "A".
  machine::Text<1> one = machine::Str("AB");
  EXPECT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0], 'A');
}

TEST(Heap, LargestFreeBlockAndRelease) {
  Rig rig(machine::Config{.heapSize = 4096}, false);
  EXPECT_EQ(machine::MaxAvail(), 4096u);
  FarPtr a = machine::GetMem(1000);
  FarPtr b = machine::GetMem(1000);
  // The two blocks take exactly 2000 bytes, with no overhead per block, so 2096 remain. Freeing a
  // adds 1000 to MemAvail, but MaxAvail stays at 2096 because b still separates the two free
  // areas.
  EXPECT_EQ(machine::MaxAvail(), 4096u - 2 * 1000u);
  machine::FreeMem(a, 1000);
  EXPECT_EQ(machine::MaxAvail(), 2096u);  // a's 1000 bytes lie apart
  EXPECT_EQ(machine::MemAvail(), 3096u);
  machine::FreeMem(b, 1000);
  EXPECT_EQ(machine::MaxAvail(), 4096u);  // merged again
  EXPECT_TRUE(machine::IsHeapBlock(machine::GetMem(8)));
}

TEST(Heap, OverflowIsRunTimeError203ThroughTheExitChain) {
  Rig rig(machine::Config{.heapSize = 1024}, false);
  // The exit procedure captures nothing, so it counts in a static, which is reset in case the test
  // is repeated in one process.
  static int calls;
  calls = 0;
  auto r = machine::Run(rig.m, [] {
    machine::SetExitProc([] { ++calls; });
    machine::GetMem(2000);
  });
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.status, 203);
  EXPECT_EQ(calls, 1);
  EXPECT_NE(rig.m.runError.find("203"), std::string::npos);
}

TEST(Heap, ReleasingWithAnotherSizeIsRunTimeError204) {
  Rig rig(machine::Config{.heapSize = 1024}, false);
  auto r = machine::Run(rig.m, [] {
    FarPtr p = machine::GetMem(100);
    machine::FreeMem(p, 200);
  });
  EXPECT_EQ(r.status, 204);
}

// The exit chain: each procedure reinstates the one it saved.
namespace chain {
std::string order;
machine::Handler savedA, savedB;
void A() {
  order += "A";
  machine::SetExitProc(savedA);
}
void B() {
  order += "B";
  machine::SetExitProc(savedB);
}
}  // namespace chain

// A saves the handler found at the start, and B saves A. Halt runs B, which puts A back, then A,
// which puts the first handler back, giving "BA". The saving must come before each installation,
// or a procedure would reinstate itself.
TEST(Runtime, ExitChainRunsLastInstalledFirst) {
  Rig rig({}, false);
  chain::order.clear();
  auto r = machine::Run(rig.m, [] {
    chain::savedA = machine::ExitProc();
    machine::SetExitProc(&chain::A);
    chain::savedB = machine::ExitProc();
    machine::SetExitProc(&chain::B);
    machine::Halt(7);
  });
  EXPECT_EQ(chain::order, "BA");
  EXPECT_EQ(r.status, 7);
  EXPECT_TRUE(r.ended);
}

// The second Halt replaces the status, 1 by 9, but does not start the procedure again, although
// the procedure never reinstates a predecessor.
TEST(Runtime, HaltInsideAnExitProcedureDoesNotLoop) {
  Rig rig({}, false);
  static int calls;
  calls = 0;
  auto r = machine::Run(rig.m, [] {
    machine::SetExitProc([] {
      ++calls;
      machine::Halt(9);
    });
    machine::Halt(1);
  });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(r.status, 9);
}

TEST(Services, VideoTablesAndTextLines) {
  machine::Config c;
  c.largeScreen = false;
  c.greyMapping = true;
  c.frameAtD000 = false;
  Rig rig(c, false);
  machine::RegisterBlock r;
  r.AX = 0x0004;
  machine::Intr(0x28, r);
  EXPECT_EQ(machine::Peek(FarPtr{r.ES, r.SI} + 18), 0x01);
  r.AX = 0x0003;
  machine::Intr(0x28, r);
  EXPECT_EQ(machine::Peek(FarPtr{r.ES, r.SI} + 53), 0);
  r.AX = 0x0015;
  machine::Intr(0x28, r);
  EXPECT_EQ(r.DX, 0xC000);
  // The table holds one word for each line, so entry 24 lies 48 bytes in and gives that line's
  // offset, 24 * 256 = 6144.
  EXPECT_EQ(machine::PeekW(FarPtr{r.ES, r.BX} + 2 * 24), 24 * 256);
}

TEST(Services, KeyboardZeroFlagAndQueueOpen) {
  Rig rig({}, false);
  machine::RegisterBlock r;
  r.AX = 0x0100;
  machine::Intr(0x16, r);
  EXPECT_TRUE(r.Flags & machine::ZeroFlag);
  machine::PushKey(rig.m, 'a', 0x1E);
  // AH = 1 only looks at the queue: the zero flag tells whether it is empty, and the key stays
  // there for the AH = 0 call below. AX is loaded afresh because the service returns its result
  // there.
  r.AX = 0x0100;
  machine::Intr(0x16, r);
  EXPECT_FALSE(r.Flags & machine::ZeroFlag);
  r.AX = 0;
  machine::Intr(0x16, r);
  // The scan code is in the high byte and the character in the low one: 0x1E and 'a' = 0x61.
  EXPECT_EQ(r.AX, 0x1E61);
  // The queue "VPC     " opens only where the machine offers it.
  FarPtr block = machine::StaticBlock(16);
  // Eight characters, padded with blanks and copied without a terminator, go 8 bytes into the
  // block; DS:DX points at the start of the block.
  std::memcpy(machine::Ptr(block + 8), "VPC     ", 8);
  r.CX = 0x87;
  r.DS = block.seg;
  r.DX = block.off;
  machine::Intr(0xE0, r);
  EXPECT_NE(r.CX, 0);
}

TEST(Services, CtrlBreakCallsTheInstalledHandlerAndQueuesZeroEvent) {
  Rig rig({}, false);
  static int breaks;
  breaks = 0;
  FarPtr h = machine::CodeAddress([] { ++breaks; });
  machine::RegisterBlock r;
  // AH = 0x25 sets an interrupt vector and AL = 0x1B names it, with the handler's address in
  // DS:DX. CodeAddress gives the lambda a far address that fits those registers.
  r.AX = 0x251B;
  r.DS = h.seg;
  r.DX = h.off;
  machine::Intr(0x21, r);
  machine::PressCtrlBreak(rig.m);
  EXPECT_EQ(breaks, 1);
  // An assertion that ends the test, since front() on an empty queue would be undefined.
  ASSERT_EQ(rig.m.keys.size(), 1u);
  EXPECT_EQ(rig.m.keys.front().ch, 0);
  EXPECT_EQ(rig.m.keys.front().scan, 0);
}

TEST(Files, RecordsAndCaseInsensitiveNames) {
  Rig rig({}, false);
  // 130 bytes make one full record and one of 2 bytes, so buf[2] is the first filled byte. The end
  // of the file is no error: the third read returns 0 with a count of 0.
  testsupport::WriteFile(rig.Path("Abc.SET"), std::string(130, 'x'));
  machine::RecordFile f;
  ASSERT_EQ(machine::OpenRead(f, "abc.set"), 0);
  uint8_t buf[128];
  uint16_t n = 0;
  EXPECT_EQ(machine::ReadRecord(f, buf, &n), 0);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(machine::ReadRecord(f, buf, &n), 0);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(buf[0], 'x');
  EXPECT_EQ(buf[2], 0);  // the short last record is filled up
  EXPECT_EQ(machine::ReadRecord(f, buf, &n), 0);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(machine::Close(f), 0);
  EXPECT_EQ(machine::OpenRead(f, "missing"), 2);
  // A name is one file of the program's folder.
  EXPECT_NE(machine::OpenRead(f, "../Abc.SET"), 0);
  EXPECT_NE(machine::Create(f, "sub/x"), 0);
}

TEST(Files, DanishNamesAreUtf8OnTheHost) {
  Rig rig({}, false);
  machine::RecordFile f;
  ASSERT_EQ(machine::Create(f, "\x91\x9B\x86.set"), 0);
  uint8_t rec[128] = {1};
  EXPECT_EQ(machine::WriteRecord(f, rec), 0);
  EXPECT_EQ(machine::Close(f), 0);
  EXPECT_EQ(testsupport::ReadFile(rig.Path("æøå.set")).size(), 128u);
  // The capital letters find the file made with small ones, so ignoring case covers the Danish
  // letters too.
  EXPECT_EQ(machine::OpenRead(f, "\x92\x9D\x8F.SET"), 0);  // ÆØÅ.SET
  machine::Close(f);
}

// The shared folder is read only for its names, only when the program's
// folder has no file of the name, and never written.
TEST(Files, SharedNamesAreReadFromTheSharedFolderWhenTheFolderHasNone) {
  testsupport::TempDir shared;
  testsupport::WriteFile(shared.path / "normal.set", std::string(128, 's'));
  testsupport::WriteFile(shared.path / "other.set", std::string(128, 'o'));
  machine::Config config;
  config.sharedNames = {"normal.set"};
  config.sharedDir = shared.path;
  Rig rig(config, false);
  machine::RecordFile f;
  uint8_t buf[128];
  uint16_t n = 0;
  ASSERT_EQ(machine::OpenRead(f, "NORMAL.SET"), 0);
  EXPECT_EQ(machine::ReadRecord(f, buf, &n), 0);
  EXPECT_EQ(buf[0], 's');
  machine::Close(f);
  EXPECT_EQ(machine::OpenRead(f, "other.set"), 2);  // not a shared name
  // A save goes to the program's folder, and is what is read from then on.
  ASSERT_EQ(machine::Create(f, "normal.set"), 0);
  const uint8_t rec[128] = {'w'};
  EXPECT_EQ(machine::WriteRecord(f, rec), 0);
  EXPECT_EQ(machine::Close(f), 0);
  EXPECT_EQ(testsupport::ReadFile(rig.Path("normal.set"))[0], 'w');
  // The shared file must still hold its own bytes after the save, which shows that Create did not
  // write through to it.
  EXPECT_EQ(testsupport::ReadFile(shared.path / "normal.set"), std::string(128, 's'));
  ASSERT_EQ(machine::OpenRead(f, "normal.set"), 0);
  EXPECT_EQ(machine::ReadRecord(f, buf, &n), 0);
  EXPECT_EQ(buf[0], 'w');
  machine::Close(f);
}

// A fault plan for one attempt to save; each plan must make some call between Create and Close
// report an error.
struct FaultCase {
  const char* what;
  machine::FaultPlan plan;
};

class SaveFaults : public testing::TestWithParam<FaultCase> {};

TEST_P(SaveFaults, OldFileStaysWholeAndNoTemporaryIsLeft) {
  Rig rig({}, false);
  testsupport::WriteFile(rig.Path("f.set"), "old content");
  rig.m.faults = GetParam().plan;
  machine::RecordFile f;
  uint16_t err = machine::Create(f, "f.set");
  uint8_t rec[128] = {};
  bool failed = err != 0;
  for (int i = 0; i < 3 && !failed; ++i) failed = machine::WriteRecord(f, rec) != 0;
  // Close stands first so that it is called even when a write has already failed; with the
  // operands swapped, || would skip it and its clean-up. It is left out only when Create itself
  // failed.
  if (!err) failed = (machine::Close(f) != 0) || failed;
  EXPECT_TRUE(failed);
  EXPECT_EQ(testsupport::ReadFile(rig.Path("f.set")), "old content");
  // Counting every entry of the folder finds a leftover temporary file whatever its name is; only
  // f.set may remain.
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(rig.dir.path)) ++entries;
  EXPECT_EQ(entries, 1);
}

// failWriteRecord counts from zero, so 1 lets the first record through and fails the second.
INSTANTIATE_TEST_SUITE_P(
    Machine, SaveFaults,
    testing::Values(FaultCase{"second record", {.failWriteRecord = 1}},
                    FaultCase{"close", {.failClose = true}},
                    FaultCase{"disk full", {.diskFull = true}},
                    FaultCase{"read-only folder", {.readOnly = true}}));

// New content becomes visible only at Close, and under the name already in the folder: creating
// normal.set replaces NORMAL.SET and keeps its capitals.
TEST(Files, SuccessfulSaveReplacesTheCaseVariant) {
  Rig rig({}, false);
  testsupport::WriteFile(rig.Path("NORMAL.SET"), "old");
  machine::RecordFile f;
  ASSERT_EQ(machine::Create(f, "normal.set"), 0);
  uint8_t rec[128] = {'n'};
  machine::WriteRecord(f, rec);
  EXPECT_EQ(testsupport::ReadFile(rig.Path("NORMAL.SET")), "old");  // not yet
  EXPECT_EQ(machine::Close(f), 0);
  EXPECT_EQ(testsupport::ReadFile(rig.Path("NORMAL.SET")).size(), 128u);
}

TEST(CodePage, DanishLettersAndGraphicControls) {
  EXPECT_EQ(machine::Cp865ToUtf8("\x91\x9B\x86\x92\x9D\x8F"), "æøåÆØÅ");
  // With true as second argument, bytes below 0x20 become the code page's pictures.
  EXPECT_EQ(machine::Cp865ToUtf8("\x11\x1B", true), "◄←");
  // The literal is split because a hex escape takes every hex digit that follows: "\x91ble" would
  // read the b as part of the number.
  EXPECT_EQ(*machine::Utf8ToCp865("æble"), "\x91" "ble");
  // These are the first two of the three bytes of "€". The next line gives the whole character,
  // which is valid UTF-8 but has no place in code page 865.
  EXPECT_FALSE(machine::Utf8ToCp865("\xE2\x82"));  // cut short
  EXPECT_FALSE(machine::Utf8ToCp865("€"));
}

}  // namespace
