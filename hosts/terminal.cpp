/*
 * Runs the machine's screen and keyboard on /dev/tty, in raw mode and on the alternate screen. The
 * closures that OpenTerminal returns share one TerminalState: peek takes whatever input is already
 * there, wait blocks until a key comes, and both draw first. What is needed to give the terminal
 * back lives in one global, because signal handlers take no arguments, so only one terminal can be
 * open at a time. Resizing or continuing only leaves a flag, which the next Draw turns into a full
 * repaint.
 */
#include "hosts/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "hosts/screenimage.h"
#include "hosts/termkeys.h"
#include "hosts/termscreen.h"
#include "machine/codepage.h"

namespace hosts {
namespace {

constexpr char EnterSequence[] = "\x1b[?1049h\x1b[?7l\x1b[?25l\x1b[0m\x1b[2J";
constexpr char LeaveSequence[] = "\x1b[0m\x1b[?25h\x1b[?7h\x1b[?1049l";
// How long the rest of an escape sequence may take before a lone ESC counts as the Esc key.
constexpr int EscapeWaitMs = 40;

// What the signal handlers need to give the terminal back: plain data only.
struct Saved {
  int fd = -1;
  termios mode{};
  termios raw{};
  // Holds 2 while the process is stopped with the terminal given back, which tells OnContinue to
  // take it over again.
  volatile sig_atomic_t active = 0;  // raw mode and the alternate screen are on
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t continued = 0;
};
Saved saved;

constexpr int FatalSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};

// Carries on after short writes and interrupted calls, and on a full non-blocking terminal waits
// up to 100 ms before each retry. Any other error drops the rest without a report.
void WriteAll(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd pf{fd, POLLOUT, 0};
        ::poll(&pf, 1, 100);
        continue;
      }
      return;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}

// Async-signal-safe: write and tcsetattr only.
void GiveBack() {
  if (!saved.active) return;
  // Cleared before the writes, so that a signal arriving during them, or the exit handler after
  // Close, doesn't give the terminal back twice.
  saved.active = 0;
  WriteAll(saved.fd, LeaveSequence, sizeof LeaveSequence - 1);
  ::tcsetattr(saved.fd, TCSANOW, &saved.mode);
}

void TakeOver() {
  ::tcsetattr(saved.fd, TCSANOW, &saved.raw);
  WriteAll(saved.fd, EnterSequence, sizeof EnterSequence - 1);
  saved.active = 1;
}

extern "C" void OnFatalSignal(int sig) {
  // The handler may interrupt code that has yet to look at errno after a failed call, so the value
  // is put back at the end.
  int e = errno;
  GiveBack();
  // The handler was reset on entry (SA_RESETHAND): raised again, the signal
  // does what it would have done, once this handler returns.
  ::raise(sig);
  errno = e;
}

extern "C" void OnResize(int) { saved.resized = 1; }

extern "C" void OnStop(int) {
  int e = errno;
  // Read first, since GiveBack clears it.
  bool was = saved.active;
  GiveBack();
  saved.active = was ? 2 : 0;  // to be taken over again on SIGCONT
  // With the default action back in place the raised SIGTSTP really stops the process; it is
  // blocked while this handler runs, so the stop comes on return. OnContinue installs OnStop again
  // for the next one.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  ::sigaction(SIGTSTP, &dfl, nullptr);
  ::raise(SIGTSTP);
  errno = e;
}

extern "C" void OnContinue(int) {
  int e = errno;
  if (saved.active == 2) {
    TakeOver();
    saved.continued = 1;
  }
  struct sigaction stop {};
  stop.sa_handler = OnStop;
  ::sigaction(SIGTSTP, &stop, nullptr);
  errno = e;
}

void GiveBackAtExit() { GiveBack(); }

void InstallHandlers() {
  struct sigaction fatal {};
  fatal.sa_handler = OnFatalSignal;
  fatal.sa_flags = SA_RESETHAND;
  sigemptyset(&fatal.sa_mask);
  for (int sig : FatalSignals) ::sigaction(sig, &fatal, nullptr);
  struct sigaction other {};
  sigemptyset(&other.sa_mask);
  other.sa_handler = OnResize;  // no SA_RESTART: a waiting poll wakes up
  ::sigaction(SIGWINCH, &other, nullptr);
  other.sa_handler = OnStop;
  ::sigaction(SIGTSTP, &other, nullptr);
  other.sa_handler = OnContinue;
  ::sigaction(SIGCONT, &other, nullptr);
  // Handlers are installed at each opening but the exit function is registered once; a failed
  // registration is tried again next time.
  static bool atExit = false;
  if (!atExit) atExit = std::atexit(GiveBackAtExit) == 0;
}

void RemoveHandlers() {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  for (int sig : FatalSignals) ::sigaction(sig, &dfl, nullptr);
  for (int sig : {SIGWINCH, SIGTSTP, SIGCONT}) ::sigaction(sig, &dfl, nullptr);
}

struct TerminalState {
  Session* session = nullptr;
  int fd = -1;
  int cols = 80, rows = 25;
  bool haveLast = false;  // `last` and `shown` are on the terminal
  ScreenState last;
  TermPicture shown;
  std::string input;  // bytes not yet decoded
  uint32_t bells = 0;
  bool closed = false;
};

// Keeps the earlier size, at first 80 x 25, when the terminal can't tell its own or reports zero.
void Measure(TerminalState& t) {
  winsize ws{};
  if (::ioctl(t.fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    t.cols = ws.ws_col;
    t.rows = ws.ws_row;
  }
}

// Starts from a reset, so nothing of the previous look remains. A negative colour is left out and
// stays the terminal's default: fg 12, bg -1 with blink gives "0;38;5;12;5".
std::string Sgr(const TermCell& c) {
  std::string s = "\x1b[0";
  if (c.fg >= 0) s += ";38;5;" + std::to_string(c.fg);
  if (c.bg >= 0) s += ";48;5;" + std::to_string(c.bg);
  if (c.blink) s += ";5";
  if (c.dim) s += ";2";
  return s + "m";
}

bool SameLook(const TermCell& a, const TermCell& b) {
  return a.fg == b.fg && a.bg == b.bg && a.blink == b.blink && a.dim == b.dim;
}

// Shows the machine's screen, writing only the cells that changed.
void Draw(TerminalState& t, const machine::Machine& m) {
  bool full = !t.haveLast;
  if (saved.resized || saved.continued) {
    // Cleared before measuring, so a resize that comes in between is picked up by the next Draw.
    saved.resized = 0;
    saved.continued = 0;
    Measure(t);
    full = true;
  }
  ScreenState now = Capture(m);
  std::string out;
  // Compares counts, so several bells since the last draw sound as one.
  if (m.bells != t.bells) {
    out += '\a';
    t.bells = m.bells;
  }
  if (!full && SameScreen(now, t.last)) {
    if (!out.empty()) WriteAll(t.fd, out.data(), out.size());
    return;
  }
  TermPicture pic = ComposeTerminal(now, t.cols, t.rows);
  // Cells are compared by index, which only means the same place when both pictures have the same
  // size; otherwise the screen is cleared and painted anew.
  if (full || pic.cols != t.shown.cols || pic.rows != t.shown.rows) {
    out += "\x1b[0m\x1b[2J";
    t.shown = TermPicture{};
    full = true;
  }
  TermCell look;
  bool lookKnown = false;
  int atCol = -1, atRow = -1;
  for (int row = 0; row < pic.rows; ++row)
    for (int col = 0; col < pic.cols; ++col) {
      auto i = static_cast<std::size_t>(row * pic.cols + col);
      const TermCell& c = pic.cells[i];
      if (!full) {
        const TermCell& o = t.shown.cells[i];
        if (o.ch == c.ch && SameLook(o, c)) continue;
      } else if (c.ch == U' ' && c.fg < 0 && c.bg < 0 && !c.blink) {
        continue;  // the cleared screen shows it already
      }
      // Writing a cell leaves the cursor just right of it, so a run of neighbouring changes needs
      // one move. Terminal positions count from 1: row 0, column 4 is "1;5H".
      if (atRow != row || atCol != col) out += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H";
      if (!lookKnown || !SameLook(look, c)) {
        out += Sgr(c);
        look = c;
        lookKnown = true;
      }
      machine::AppendUtf8(out, c.ch);
      atRow = row;
      atCol = col + 1;
    }
  out += "\x1b[0m";
  if (pic.cursorShown)
    out += "\x1b[" + std::to_string(pic.cursorRow + 1) + ";" + std::to_string(pic.cursorCol + 1) + "H\x1b[?25h";
  else
    out += "\x1b[?25l";
  WriteAll(t.fd, out.data(), out.size());
  t.shown = std::move(pic);
  t.last = std::move(now);
  t.haveLast = true;
}

void Deliver(machine::Machine& m, const std::vector<TermKey>& keys) {
  for (const TermKey& k : keys) {
    if (k.ctrlBreak) machine::PressCtrlBreak(m);
    else machine::PushKey(m, k.ch, k.scan);
  }
}

// Reads what the terminal has sent; false when it is gone.
bool ReadInput(TerminalState& t) {
  char buf[256];
  ssize_t n = ::read(t.fd, buf, sizeof buf);
  if (n > 0) {
    t.input.append(buf, static_cast<std::size_t>(n));
    return true;
  }
  // A read of 0 bytes is end of file and counts as gone, while an interrupted or empty read does
  // not.
  return n < 0 && (errno == EINTR || errno == EAGAIN);
}

[[noreturn]] void SwitchOff(TerminalState& t) {
  t.closed = true;
  t.session->held += "tegn: the terminal went away; the machine was switched off\n";
  machine::Stop(0);
}

void Peek(TerminalState& t, machine::Machine& m) {
  Draw(t, m);
  pollfd pf{t.fd, POLLIN, 0};
  while (::poll(&pf, 1, 0) > 0) {
    // A hangup can arrive with bytes still to read; those are taken first.
    if ((pf.revents & (POLLHUP | POLLERR | POLLNVAL)) && !(pf.revents & POLLIN)) SwitchOff(t);
    if (!ReadInput(t)) SwitchOff(t);
  }
  Deliver(m, DecodeTerminalInput(t.input, false));
}

void Wait(TerminalState& t, machine::Machine& m) {
  while (m.keys.empty()) {
    Draw(t, m);
    pollfd pf{t.fd, POLLIN, 0};
    // With nothing pending it sleeps until input or a signal. After a lone ESC byte it waits 40
    // ms, and if nothing follows, the decoder is told that no more is coming.
    int r = ::poll(&pf, 1, t.input.empty() ? -1 : EscapeWaitMs);
    if (r < 0) continue;  // a signal: resized or continued, drawn again above
    if (r == 0) {
      Deliver(m, DecodeTerminalInput(t.input, true));
      continue;
    }
    if ((pf.revents & (POLLHUP | POLLERR | POLLNVAL)) && !(pf.revents & POLLIN)) SwitchOff(t);
    if (!ReadInput(t)) SwitchOff(t);
    Deliver(m, DecodeTerminalInput(t.input, false));
  }
  Draw(t, m);
}

void Close(TerminalState& t) {
  // A second call finds -1 and does nothing. The terminal is given back while its descriptor is
  // open and the handlers are still in place.
  if (t.fd < 0) return;
  GiveBack();
  RemoveHandlers();
  ::close(t.fd);
  t.fd = -1;
  saved.fd = -1;
}

}  // namespace

std::optional<Device> OpenTerminal(Session& s, std::string& why) {
  int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    why = std::string("no terminal (/dev/tty: ") + std::strerror(errno) + ")";
    return std::nullopt;
  }
  termios mode{};
  if (!::isatty(fd) || ::tcgetattr(fd, &mode) != 0) {
    why = "/dev/tty is not a terminal";
    ::close(fd);
    return std::nullopt;
  }
  if (const char* term = std::getenv("TERM"); term && std::strcmp(term, "dumb") == 0) {
    why = "the terminal is dumb (TERM=dumb)";
    ::close(fd);
    return std::nullopt;
  }
  // Filled in before InstallHandlers and TakeOver, which both depend on it; the checks above fail
  // before anything on the terminal has changed.
  saved.fd = fd;
  saved.mode = mode;
  saved.raw = mode;
  ::cfmakeraw(&saved.raw);
  // A read returns as soon as one byte is there, with no timer of its own; the waiting is timed by
  // poll.
  saved.raw.c_cc[VMIN] = 1;
  saved.raw.c_cc[VTIME] = 0;
  saved.resized = 0;
  saved.continued = 0;
  InstallHandlers();
  TakeOver();

  auto t = std::make_shared<TerminalState>();
  // A plain pointer: the session must outlive the device's closures.
  t->session = &s;
  t->fd = fd;
  Measure(*t);
  Device d;
  d.peek = [t](machine::Machine& m) { Peek(*t, m); };
  d.wait = [t](machine::Machine& m) { Wait(*t, m); };
  d.close = [t] { Close(*t); };
  // The program's output would land on the screen the terminal host draws:
  // hold it until the terminal is given back.
  d.holdOutput = ::isatty(STDOUT_FILENO) != 0;
  return d;
}

}  // namespace hosts
