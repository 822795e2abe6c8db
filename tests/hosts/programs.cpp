/*
 * Programs that run on the simulated machine and leave the keys they read in shared vectors for
 * the tests, with helpers that set pixels straight in its frame buffer. Each program clears its
 * vectors on entry, so one run's results must be read before the next starts. With
 * TEGN_HOSTS_CHILD set, the environment registered at the end runs the terminal host with
 * EchoProgram and exits before any test.
 */
#include "tests/hosts/programs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "hosts/core/app.h"
#include "hosts/terminal/terminal.h"
#include "machine/registers.h"
#include "machine/runtime.h"
#include "screen/console.h"
#include "tests/support/framelayout.h"

namespace hoststest {

std::vector<uint8_t> echoed;
std::vector<std::size_t> waiting;
std::vector<std::pair<uint8_t, uint8_t>> keyPairs;

bool PatternPixel(int x, int y, int width, int height) {
  if (x == 0 || y == 0 || x == width - 1 || y == height - 1) return true;
  if (x == LoneX && y == LoneY) return true;
  // The diagonal moves two columns for each row: y = 0 gives x = 20, y = 139 gives x = 298, and y
  // = 140 would give 300, which is cut off.
  return x < 300 && x == 2 * y + 20;
}

void SetPixel(machine::Machine& m, int x, int y) {
  const testsupport::FrameLayout lay = testsupport::FrameLayoutOf(m);
  m.memory[lay.Byte(x, y)] |= testsupport::FrameLayout::Bit(x);
}

uint32_t TextCell(const machine::Machine& m, int col, int row) {
  return (static_cast<uint32_t>(m.config.textSegment) << 4) +
         static_cast<uint32_t>(row * m.config.textLineStride + col * 2);
}

void ShowPattern(machine::Machine& m) {
  int w = machine::ScreenWidth(m), h = machine::ScreenHeight(m);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (PatternPixel(x, y, w, h)) SetPixel(m, x, y);
  m.textShown = false;  // what ShowGraphicsScreen does
}

void EchoProgram() {
  echoed.clear();
  waiting.clear();
  screen::InitConsole();
  machine::WriteLn(machine::Output(), "klar \x91\x9B\x86 \xDB");
  for (;;) {
    uint8_t k = screen::ReadConsoleKey();
    // Recorded before the key is acted on, so the code of an ending 'q' or 'e' is kept too.
    echoed.push_back(k);
    waiting.push_back(machine::M().keys.size());
    if (k == 'q') machine::Halt(7);
    if (k == 'e') machine::RunError(201, "EchoProgram");
    if (k == 'g') ShowPattern(machine::M());
    if (k == 't') machine::M().textShown = true;
    machine::Write(machine::Output(), std::to_string(k) + " ");
  }
}

void KeyProgram() {
  keyPairs.clear();
  screen::InitConsole();
  machine::WriteLn(machine::Output(), "klar \xDB");
  machine::RegisterBlock r;
  auto take = [&r] {
    // Function 1 looks at the next key and leaves it queued, function 0 takes it; AX is loaded
    // again because the first call's answer comes back in it.
    r.AX = 0x0100;
    machine::Intr(0x16, r);
    r.AX = 0x0000;
    machine::Intr(0x16, r);
    return std::pair<uint8_t, uint8_t>(r.AL(), r.AH());
  };
  for (;;) {
    auto k = take();
    keyPairs.push_back(k);
    if (k == std::pair<uint8_t, uint8_t>(0, 0)) break;
  }
  ShowPattern(machine::M());
  // Holds the pattern on the screen until a key comes, which is not added to keyPairs.
  take();
}

std::string SelfPath() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

namespace {

// A test that needs the terminal host in a terminal of its own runs this
// program again inside tmux with TEGN_HOSTS_CHILD set; then it is not a test
// run but the host with the echo program.
class ChildEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    const char* role = std::getenv("TEGN_HOSTS_CHILD");
    if (!role) return;
    const char* dir = std::getenv("TEGN_CHILD_DIR");
    std::string d = dir ? dir : ".";
    if (FILE* f = std::fopen((d + "/pid").c_str(), "w")) {
      std::fprintf(f, "%d\n", static_cast<int>(::getpid()));
      std::fclose(f);
    }
    hosts::Hosts h;
    h.terminal = hosts::OpenTerminal;
    int status = hosts::Main({"--host", "terminal", "--dir", d}, EchoProgram, h);
    // _Exit runs no destructors and need not flush streams, so buffered output goes out first.
    std::fflush(nullptr);
    std::_Exit(status);
  }
};

// Initialised before main runs the tests; GoogleTest takes ownership of the object.
[[maybe_unused]] auto* const childEnvironment = ::testing::AddGlobalTestEnvironment(new ChildEnvironment);

}  // namespace

}  // namespace hoststest
