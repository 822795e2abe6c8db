// The window host on a virtual X display: keys from the X test extension
// (xdotool), the window's pixels read back from its renderer.
#ifdef TEGN_WINDOW_HOST
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <filesystem>
#include <thread>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "editor/program.h"
#include "hosts/core/app.h"
#include "hosts/core/journal.h"
#include "hosts/core/screenimage.h"
#include "hosts/core/systemfont.h"
#include "hosts/window/notestrip.h"
#include "hosts/window/window.h"
#include "machine/registers.h"
#include "machine/runtime.h"
#include "screen/console.h"
#include "tests/hosts/programs.h"
#include "tests/support/rig.h"

namespace {

using testsupport::TempDir;

bool Have(const char* tool) { return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0; }

// An X server of its own for the test, on a display it picks itself.
struct VirtualDisplay {
  pid_t pid = -1;
  std::string name;
  VirtualDisplay() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid = ::fork();
    if (pid == 0) {
      ::close(fds[0]);
      std::string fd = std::to_string(fds[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x900x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    pollfd pf{fds[0], POLLIN, 0};
    char c;
    while (::poll(&pf, 1, 10000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (number.empty()) return;
    name = ":" + number;
    // The test's windows open on it while it lives.
    if (const char* d = std::getenv("DISPLAY")) before = d;
    ::setenv("DISPLAY", name.c_str(), 1);
  }
  ~VirtualDisplay() {
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
    if (name.empty()) return;
    if (before) ::setenv("DISPLAY", before->c_str(), 1);
    else ::unsetenv("DISPLAY");
  }
  std::optional<std::string> before;  // DISPLAY before it
};

// The window tests: each on a virtual display of its own.
struct WindowHost : ::testing::Test {
  VirtualDisplay display;
  void SetUp() override {
    if (!Have("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (tools/deps.sh installs it)";
    ASSERT_FALSE(display.name.empty()) << "Xvfb did not start";
  }
};

// tegn with the window host and these arguments.
int RunInWindow(const std::vector<std::string>& args, const std::function<void()>& program, hosts::HostIo io) {
  hosts::Hosts h;
  h.window = hosts::OpenWindow;
#if defined(__SANITIZE_ADDRESS__)
  // SDL's system libraries (D-Bus, the X libraries it loads and unloads)
  // keep blocks to the end; they are not this program's to free.
  __lsan_disable();
#endif
  int status = hosts::Main(args, program, h, io);
#if defined(__SANITIZE_ADDRESS__)
  __lsan_enable();
#endif
  return status;
}

struct WindowRun {
  int status = -1;
  std::string out, err;
};

// tegn in a window at the scale, in the folder; after it the wait hook is
// cleared and the typist, when one was started, joined.
WindowRun RunWindow(const std::string& scale, const std::filesystem::path& dir, const std::function<void()>& program,
                    std::thread* typist = nullptr) {
  WindowRun r;
  hosts::HostIo io{[&](std::string_view t) { r.out += t; }, [&](std::string_view t) { r.err += t; }};
  r.status = RunInWindow({"--host", "window", "--scale", scale, "--dir", dir.string()}, program, io);
  hosts::windowWaitHook = nullptr;
  if (typist && typist->joinable()) typist->join();
  return r;
}

struct Shot {
  int width = 0, height = 0;
  std::vector<uint32_t> px;
  uint32_t At(int x, int y) const { return px[static_cast<std::size_t>(y * width + x)]; }
};

TEST_F(WindowHost, ShowsTheScreenPixelForPixelAndTakesTheRealKeyboard) {
  if (!Have("xdotool")) GTEST_SKIP() << "xdotool is not installed (tools/deps.sh installs it)";

  TempDir dir;
  Shot text, graphics;
  int scale = 0;
  bool typed = false;
  bool breakSeen = false;
  std::thread typist;
  int typistStatus = -1;
  bool direct = false;
  hosts::windowWaitHook = [&](hosts::WindowHost& w) {
    machine::Machine& m = machine::M();
    if (m.textShown && !typed) {
      text.px = hosts::ReadWindowPixels(w, text.width, text.height);
      scale = hosts::WindowScale(w);
      direct = hosts::WindowDrawsDirectly(w);
      hosts::FocusWindow(w);
      typed = true;
      // The display has a US layout: xdotool lends a spare key the Danish
      // letters, and takes it back after each, so the window must read its
      // events while xdotool types.
      std::string keys =
          "xdotool key --delay 40 a aring shift+ae Return Escape Tab BackSpace space Up Down Left Right Home End "
          "Prior Next Insert Delete F1 F10 ctrl+a ctrl+c ctrl+z KP_Enter "
          "&& xdotool keydown alt key KP_End KP_Begin KP_Begin keyup alt "  // Alt with 1 5 5 on the keypad
          "&& xdotool key ctrl+F12";
      typist = std::thread([&typistStatus, keys, name = display.name] {
        typistStatus = std::system(("DISPLAY=" + name + " " + keys).c_str());
      });
    } else if (!m.textShown) {
      graphics.px = hosts::ReadWindowPixels(w, graphics.width, graphics.height);
      breakSeen = screen::C.BreakPending;
      hosts::RequestClose(w);
    }
  };
  auto [status, out, err] = RunWindow("2", dir.path, hoststest::KeyProgram, &typist);
  EXPECT_EQ(typistStatus, 0);

  // Closing the window switched the machine off.
  EXPECT_EQ(status, 0) << err;
  EXPECT_EQ(out, "klar \xE2\x96\x88\ntegn: the window was closed; the machine was switched off\n");
  const std::vector<std::pair<uint8_t, uint8_t>> keys = {
      {'a', 0x1E}, {134, 0}, {146, 0}, {13, 0x1C}, {27, 0x01}, {9, 0x0F}, {8, 0x0E}, {32, 0x39},
      {0, 0x48}, {0, 0x50}, {0, 0x4B}, {0, 0x4D}, {0, 0x47}, {0, 0x4F}, {0, 0x49}, {0, 0x51}, {0, 0x52}, {0, 0x53},
      {0, 0x3B}, {0, 0x44}, {1, 0x1E}, {3, 0x2E}, {26, 0x2C}, {13, 0x1C}, {155, 0}, {0, 0}};
  EXPECT_EQ(hoststest::keyPairs, keys);
  EXPECT_TRUE(breakSeen);  // Ctrl+F12 ran the program's break handler

  ASSERT_EQ(scale, 2);
  EXPECT_TRUE(direct) << "a display of 32-bit pixels is drawn without a renderer";
  hosts::ImageLayout l = hosts::LayoutFor(720, 344);
  ASSERT_EQ(graphics.width, 720 * 2);
  ASSERT_EQ(graphics.height, (344 + hosts::NoteStripHeight) * 2);  // the screen, and the note strip below it
  // Every pixel of the frame buffer as a 2 x 2 block, light on dark.
  int wrong = 0;
  for (int r = 0; r < 344; ++r)
    for (int x = 0; x < 720; ++x) {
      uint32_t want = hoststest::PatternPixel(x, 343 - r, 720, 344) ? hosts::PixelOn : hosts::PixelOff;
      for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) wrong += graphics.At((l.graphicsX + x) * 2 + i, (l.graphicsY + r) * 2 + j) != want;
    }
  EXPECT_EQ(wrong, 0);

  // The text screen: "klar █" in the first row, drawn with the system's glyphs
  // in the start-up attribute; the block is solid, a space is background only.
  ASSERT_EQ(text.width, 720 * 2);
  auto cellPixels = [&](int col, int row, uint32_t colour) {
    int n = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) n += text.At((l.textX + col * 8) * 2 + x, (l.textY + row * 8) * 2 + y) == colour;
    return n;
  };
  uint32_t fg = text.At((l.textX + 5 * 8) * 2, l.textY * 2);  // inside the block
  uint32_t bg = text.At((l.textX + 4 * 8) * 2, l.textY * 2);  // the space before it
  EXPECT_NE(fg, bg);
  EXPECT_EQ(cellPixels(5, 0, fg), 256);
  EXPECT_EQ(cellPixels(4, 0, bg), 256);
  const hosts::Glyph8& k = hosts::SystemGlyphs()['k'];
  int kPixels = 0;
  for (uint8_t row : k) kPixels += __builtin_popcount(row);
  EXPECT_GT(kPixels, 0);
  EXPECT_EQ(cellPixels(0, 0, fg), kPixels * 4);
}

// Rings the bell, then waits for a key.
void BellProgram() {
  screen::InitConsole();
  machine::Write(machine::Output(), "\x07");
  machine::RegisterBlock r;
  r.AX = 0x0000;
  machine::Intr(0x16, r);
}

TEST_F(WindowHost, HoldsTooLargeAScaleToTheDisplayAndBeepsForTheBell) {
  // SDL's silent audio driver where it can open one; an unknown driver
  // where no device opens: the bell is then counted and silent.
  struct Case {
    const char* audioDriver;
    bool audio;
  };
  for (const Case& c : {Case{"dummy", true}, Case{"tegn-no-such-driver", false}}) {
    ::setenv("SDL_AUDIODRIVER", c.audioDriver, 1);
    TempDir dir;
    int scale = 0, width = 0, height = 0;
    bool audio = !c.audio;
    uint32_t beeps = 99, bells = 0;
    hosts::windowWaitHook = [&](hosts::WindowHost& w) {
      scale = hosts::WindowScale(w);
      hosts::ReadWindowPixels(w, width, height);
      audio = hosts::WindowHasAudio(w);
      beeps = hosts::WindowBeeps(w);
      bells = machine::M().bells;
      hosts::RequestClose(w);
    };
    auto [status, out, err] = RunWindow("16", dir.path, BellProgram);
    EXPECT_EQ(status, 0) << err;
    // 720 x 356 (the screen and the note strip) at 16 is 11 520 x 5 696; the
  // display of 1600 x 900 holds 2.
    EXPECT_EQ(scale, 2) << c.audioDriver;
    EXPECT_EQ(width, 1440);
    EXPECT_EQ(height, 712);  // 344 and the note strip's 12, twice
    EXPECT_NE(err.find("tegn: --scale 16 makes a window of 11520 x 5696, larger than the display's 1600 x 900; "
                       "using --scale 2\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(bells, 1u);
    EXPECT_EQ(audio, c.audio) << c.audioDriver;
    EXPECT_EQ(beeps, c.audio ? 1u : 0u) << c.audioDriver;
  }
  ::unsetenv("SDL_AUDIODRIVER");
}

// The frame buffer of a headless run of the editor with a key script.
std::vector<bool> HeadlessFrame(const std::string& dir, const std::string& script) {
  testsupport::WriteFile(dir + "/keys", script);
  std::string pbm = dir + "/frame.pbm";
  hosts::HostIo quiet{[](std::string_view) {}, [](std::string_view) {}};
  hosts::Main({"--dir", dir, "--keys", dir + "/keys", "--dump-graphics", pbm}, &editor::Program, hosts::Hosts{}, quiet);
  std::string bytes = testsupport::ReadFile(pbm);
  std::vector<bool> px;
  if (bytes.rfind("P4\n720 344\n", 0) != 0) return px;
  for (int y = 0; y < 344; ++y)
    for (int x = 0; x < 720; ++x) px.push_back((static_cast<uint8_t>(bytes[11 + y * 90 + x / 8]) >> (7 - x % 8)) & 1);
  return px;
}

TEST_F(WindowHost, AltBackspaceUndoesAnF2AndTheRowComesBack) {
  if (!Have("xdotool")) GTEST_SKIP() << "xdotool is not installed (tools/deps.sh installs it)";

  TempDir dir, reference;
  for (const TempDir* d : {&dir, &reference})
    for (const char* name : {"8x8font.SET", "normal.set"})
      std::filesystem::copy_file(testsupport::FontsDir() / name, d->path / name);
  // In the glyph editor of "A": a pixel set, its row deleted with F2, the F2 undone.
  std::vector<bool> want = HeadlessFrame(reference.path.string(), "\"rt\" Enter");
  ASSERT_EQ(want.size(), 720u * 344u);

  Shot shot;
  std::vector<bool> frame;
  std::string note;
  bool typed = false;
  std::atomic<bool> done{false};
  std::thread typist;
  int typistStatus = -1;
  hosts::windowWaitHook = [&](hosts::WindowHost& w) {
    const hosts::Session& s = hosts::WindowSession(w);
    if (!typed) {
      hosts::FocusWindow(w);
      typed = true;
      typist = std::thread([&typistStatus, &done, name = display.name] {
        typistStatus = std::system(("DISPLAY=" + name + " xdotool key --delay 60 r t Return F2 alt+BackSpace").c_str());
        // Should the undo never come, Ctrl-Break ends the program.
        for (int i = 0; i < 100 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!done) std::system(("DISPLAY=" + name + " xdotool key ctrl+F12").c_str());
      });
    } else if (!s.rewind.note.empty()) {
      note = s.rewind.note;
      machine::Machine& m = machine::M();
      for (int y = 343; y >= 0; --y)
        for (int x = 0; x < 720; ++x) frame.push_back(machine::FramePixel(m, x, y));
      shot.px = hosts::ReadWindowPixels(w, shot.width, shot.height);
      done = true;
      hosts::RequestClose(w);
    }
  };
  auto [status, out, err] = RunWindow("1", dir.path, &editor::Program, &typist);
  EXPECT_EQ(typistStatus, 0);
  EXPECT_EQ(status, 0) << err;
  EXPECT_EQ(note, "1 key undone");
  // The machine's screen is the one without the F2, and the window shows it.
  ASSERT_EQ(frame.size(), want.size());
  EXPECT_TRUE(frame == want);
  hosts::ImageLayout l = hosts::LayoutFor(720, 344);
  ASSERT_EQ(shot.width, l.width);
  int wrong = 0;
  for (int y = 0; y < 344; ++y)
    for (int x = 0; x < 720; ++x)
      wrong += shot.At(l.graphicsX + x, l.graphicsY + y) != (want[static_cast<std::size_t>(y * 720 + x)] ? hosts::PixelOn : hosts::PixelOff);
  EXPECT_EQ(wrong, 0);
  // The note in the strip below the screen, in the system's glyphs.
  ASSERT_EQ(shot.height, l.height + hosts::NoteStripHeight);
  const std::string shown = "1 key undone";
  int glyphWrong = 0, lit = 0;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const hosts::Glyph8& g = hosts::SystemGlyphs()[static_cast<uint8_t>(shown[i])];
    for (int row = 0; row < 8; ++row)
      for (int col = 0; col < 8; ++col) {
        const bool on = (g[static_cast<std::size_t>(row)] >> (7 - col)) & 1;
        const uint32_t got =
            shot.At(hosts::NoteTextX + static_cast<int>(i) * 8 + col, l.height + hosts::NoteTextY + row);
        glyphWrong += got != (on ? hosts::PixelOn : hosts::PixelOff);
        lit += got == hosts::PixelOn;
      }
  }
  EXPECT_EQ(glyphWrong, 0);
  EXPECT_GT(lit, 40);
}

// An unsaved run in the folder is announced in the window's title, as the
// window manager shows it, and nothing else changes; the first key takes the
// notice away again.
TEST_F(WindowHost, AnUnsavedRunIsAnnouncedInTheTitleUntilTheFirstKey) {
  if (!Have("xdotool")) GTEST_SKIP() << "xdotool is not installed (tools/deps.sh installs it)";
  TempDir dir;
  for (const char* name : {"8x8font.SET", "normal.set"})
    std::filesystem::copy_file(testsupport::FontsDir() / name, dir.path / name);
  // A pixel set, then "Afslut" without "Gem font".
  testsupport::WriteFile(dir.path / "keys", "\"rt\"\nEnter\nEsc\n\"fa\"\n");
  hosts::HostIo quiet{[](std::string_view) {}, [](std::string_view) {}};
  ASSERT_EQ(hosts::Main({"--dir", dir.path.string(), "--keys", (dir.path / "keys").string(), "--journal"},
                        &editor::Program, hosts::Hosts{}, quiet),
            0);
  ASSERT_EQ(hosts::ListJournals(dir.path).size(), 1u);
  std::filesystem::remove(dir.path / "keys");
  const std::string fontBefore = testsupport::ReadFile(dir.path / "normal.set");

  // The window's name as X has it: xdotool finds the window by it.
  const auto titled = [&](const std::string& pattern) {
    return std::system(("DISPLAY=" + display.name + " xdotool search --name '" + pattern + "' >/dev/null 2>&1")
                           .c_str()) == 0;
  };
  bool announced = false, plainBefore = true, plainAfter = false;
  bool typed = false;
  std::thread typist;
  hosts::windowWaitHook = [&](hosts::WindowHost& w) {
    if (!typed) {
      typed = true;
      announced = titled("an unsaved run can be resumed here: tegn --resume$");
      plainBefore = titled("^tegn$");
      hosts::FocusWindow(w);
      typist = std::thread([name = display.name] {
        std::system(("DISPLAY=" + name + " xdotool key --delay 40 Right").c_str());
      });
    } else if (hosts::WindowSession(w).rewind.steps > 0) {
      plainAfter = titled("^tegn$");
      hosts::RequestClose(w);
    }
  };
  auto [status, out, err] = RunWindow("1", dir.path, &editor::Program, &typist);
  EXPECT_EQ(status, 0) << err;
  EXPECT_TRUE(announced) << "the title does not announce the unsaved run";
  EXPECT_FALSE(plainBefore);
  EXPECT_TRUE(plainAfter) << "the notice stayed in the title after a key";
  EXPECT_EQ(err, "") << "the window says it in its title, not on standard error";
  // The journal is still there to resume, and nothing was written.
  EXPECT_FALSE(hosts::ListJournals(dir.path).empty());
  EXPECT_EQ(testsupport::ReadFile(dir.path / "normal.set"), fontBefore);
}

// Without a sound card or sound server the bell is counted and silent, and
// nothing but tegn's own words reaches standard error (no audio library
// complaining that it found no card).
TEST_F(WindowHost, WithoutASoundDeviceTheBellIsCountedAndStandardErrorQuiet) {
  TempDir dir, run;
  for (const char* name : {"8x8font.SET", "normal.set"})
    std::filesystem::copy_file(testsupport::FontsDir() / name, dir.path / name);
  // A new font of width 40 is refused with the bell; then "Afslut".
  testsupport::WriteFile(dir.path / "keys", "\"ff\" Enter Ctrl-Y \"40\" Enter Enter Enter Enter Enter Esc \"fa\"\n");
  const std::string d = dir.path.string();
  // No sound server in this runtime folder; the child's leak check is off,
  // as for the window tests in this process (SDL's libraries keep blocks).
  const std::string command = "env -u SDL_AUDIODRIVER -u PULSE_SERVER -u PIPEWIRE_REMOTE XDG_RUNTIME_DIR='" +
                              run.path.string() + "' ASAN_OPTIONS=detect_leaks=0 DISPLAY=" + display.name +
                              " timeout 60 " + TEGN_PROGRAM + " --host window --dir '" + d + "' --keys '" + d +
                              "/keys' --report '" + d + "/report.json' >'" + d + "/out' 2>'" + d + "/err'";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status)) << command;
  EXPECT_EQ(WEXITSTATUS(status), 0) << testsupport::ReadFile(dir.path / "err");
  EXPECT_EQ(testsupport::ReadFile(dir.path / "err"), "");
  EXPECT_NE(testsupport::ReadFile(dir.path / "report.json").find("\"bells\": 1,"), std::string::npos)
      << testsupport::ReadFile(dir.path / "report.json");
}

}  // namespace
#endif
