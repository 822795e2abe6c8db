#include "hosts/terminal/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <memory>
#include <optional>

#include "hosts/core/screenimage.h"
#include "hosts/terminal/termkeys.h"
#include "hosts/terminal/termscreen.h"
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
  volatile sig_atomic_t active = 0;  // raw mode and the alternate screen are on
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t continued = 0;
};
Saved saved;

constexpr int FatalSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};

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
  bool was = saved.active;
  GiveBack();
  saved.active = was ? 2 : 0;  // to be taken over again on SIGCONT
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
  bool haveShown = false;  // `shown` is on the terminal
  TermPicture shown;       // what the terminal shows
  TermPicture want;        // what it should show
  // The graphics screen as last read, and the view of it.
  FrameCopy frame;
  bool graphicsRead = false;
  Origin graphicsOrigin;
  Box graphicsFocus;  // the area of the most recent change, pixels
  bool overview = false;
  // The text screen as last read, and the view of it.
  ScreenState text;
  bool textRead = false;
  Origin textOrigin;
  bool wasText = true;     // the text screen was shown at the last draw
  bool replan = true;      // the picture must be worked out again (resized, moved, switched)
  bool follow = true;      // the view goes to the most recent change again
  std::string lastBell;    // the time of the last bell
  std::string note;        // what the last undo or redo did, until the next key
  // The status line last put into `want`, and for which terminal width: it
  // is made again only when what it tells changes.
  std::optional<StatusInfo> status;
  int statusCols = 0;
  std::deque<TermKey> keys;  // decoded, not yet given to the machine
  std::string input;  // bytes not yet decoded
  uint32_t bells = 0;
  uint32_t drawn = 0;      // frames written
  FILE* log = nullptr;     // TEGN_TERMINAL_LOG: a line for each frame drawn while the program waits
  bool closed = false;
};

void Measure(TerminalState& t) {
  winsize ws{};
  if (::ioctl(t.fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    t.cols = ws.ws_col;
    t.rows = ws.ws_row;
  }
}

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

constexpr int TextCols = 80, TextRows = 25;

// The screen's size in cells: braille cells of the graphics screen, or text cells.
void ScreenCells(const TerminalState& t, bool text, int& cols, int& rows) {
  cols = text ? TextCols : BrailleCols(t.frame.width);
  rows = text ? TextRows : BrailleRows(t.frame.height);
}

// The braille cells (2 x 4 pixels each) that hold a box of pixels.
Box BrailleCells(const Box& px) { return Box{px.x0 / 2, px.y0 / 4, (px.x1 + 1) / 2, (px.y1 + 3) / 4}; }

// Reads what the machine shows; returns the area that changed since the last
// read, in cells of the screen shown (empty when nothing did).
Box ReadScreen(TerminalState& t, const machine::Machine& m) {
  if (m.textShown) {
    ScreenState now = Capture(m);
    Box changed;
    if (!t.textRead) {
      changed = Box{0, 0, TextCols, TextRows};
    } else {
      for (int row = 0; row < TextRows; ++row)
        for (int col = 0; col < TextCols; ++col) {
          const machine::Cell& a = now.cells[static_cast<std::size_t>(row * TextCols + col)];
          const machine::Cell& b = t.text.cells[static_cast<std::size_t>(row * TextCols + col)];
          if (a.ch != b.ch || a.fg != b.fg || a.bg != b.bg || a.blink != b.blink)
            changed = Union(changed, Box{col, row, col + 1, row + 1});
        }
      if (now.cursorShown != t.text.cursorShown || now.cursorCol != t.text.cursorCol ||
          now.cursorRow != t.text.cursorRow || now.grey != t.text.grey || now.fourLevels != t.text.fourLevels)
        t.replan = t.follow = true;  // drawn again, the view following the cursor
    }
    t.text = std::move(now);
    t.textRead = true;
    return changed;
  }
  Box px = ReadFrame(m, t.frame);
  if (!t.graphicsRead) px = Box{0, 0, t.frame.width, t.frame.height};
  t.graphicsRead = true;
  if (!px.Empty()) t.graphicsFocus = px;
  if (px.Empty()) return px;
  return BrailleCells(px);
}

std::string ClockNow() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  char buf[16];
  if (!::localtime_r(&now, &tm) || std::strftime(buf, sizeof buf, "%H:%M:%S", &tm) == 0) return "now";
  return buf;
}

// Where the view of a screen larger than the terminal goes: the text screen
// follows the cursor, else what changed.
Origin TextOrigin(const TerminalState& t, Origin origin, Box changed, const Layout& l, int sc, int sr) {
  Box focus = changed;
  if (t.text.cursorShown) focus = Box{t.text.cursorCol, t.text.cursorRow, t.text.cursorCol + 1, t.text.cursorRow + 1};
  return (changed.Empty() && !t.follow) ? Clamp(origin, l, sc, sr) : Follow(origin, focus, l, sc, sr);
}

// The graphics screen follows what was drawn.
Origin GraphicsOrigin(const TerminalState& t, Origin origin, Box changed, const Layout& l, int sc, int sr) {
  const Box focus = BrailleCells(t.graphicsFocus);
  if (changed.Empty() && !t.follow) return Clamp(origin, l, sc, sr);
  if (focus.x1 - focus.x0 <= l.viewCols && focus.y1 - focus.y0 <= l.viewRows) return Follow(origin, focus, l, sc, sr);
  // A change larger than the view (a whole screen drawn anew, a dialog
  // closed): the old place means nothing now. The view goes to what the
  // change drew first as a page is read, centred on it; a change that only
  // wiped stays in view as far as it can.
  const Box drawn = BrailleCells(FirstDrawn(t.frame, t.graphicsFocus, 2 * l.viewCols, 4 * l.viewRows));
  if (drawn.Empty()) return Follow(origin, focus, l, sc, sr);
  return Clamp(Origin{(drawn.x0 + drawn.x1 - l.viewCols) / 2, (drawn.y0 + drawn.y1 - l.viewRows) / 2}, l, sc, sr);
}

// The status line: what is shown and how to see the rest; below a screen
// that fits, only a reminder of the break key when there is room. Widens
// rows [dirtyFrom, dirtyTo) by the line when it changed.
void ComposeStatus(TerminalState& t, bool text, bool overview, Origin origin, const Layout& l, int sc, int sr,
                   bool full, int& dirtyFrom, int& dirtyTo) {
  if (l.fits) {
    if (full && t.rows > sr)
      PutStatus(t.want, sr, "tegn \u00B7 " + (t.note.empty() ? "" : t.note + " \u00B7 ") + "Ctrl+\\ is Ctrl-Break");
    return;
  }
  StatusInfo info;
  info.text = text;
  info.overview = overview;
  int unitX = text ? 1 : 2, unitY = text ? 1 : 4;
  info.width = text ? TextCols : t.frame.width;
  info.height = text ? TextRows : t.frame.height;
  info.firstCol = origin.col * unitX;
  info.lastCol = std::min(info.width, (origin.col + l.viewCols) * unitX) - 1;
  info.firstRow = origin.row * unitY;
  info.lastRow = std::min(info.height, (origin.row + l.viewRows) * unitY) - 1;
  info.fitCols = sc;
  info.fitRows = sr;
  info.bell = t.lastBell;
  info.note = t.note;
  if (!full && t.status == info && t.statusCols == t.cols) return;
  PutStatus(t.want, t.rows - 1, StatusText(info, t.cols));
  t.status = info;
  t.statusCols = t.cols;
  dirtyFrom = std::min(dirtyFrom, t.rows - 1);
  dirtyTo = t.rows;
}

// Works out the picture (all of it when `full`, else the rows that the
// change touches); rows [dirtyFrom, dirtyTo) of it are new.
void Compose(TerminalState& t, bool text, Box changed, bool full, int& dirtyFrom, int& dirtyTo) {
  int sc, sr;
  ScreenCells(t, text, sc, sr);
  Layout l = PlanLayout(sc, sr, t.cols, t.rows);
  if (t.want.cols != t.cols || t.want.rows != t.rows) {
    ResizePicture(t.want, t.cols, t.rows);
    full = true;
  }
  Origin& origin = text ? t.textOrigin : t.graphicsOrigin;
  const Origin before = origin;
  if (l.fits) origin = Origin{};
  else if (text) origin = TextOrigin(t, origin, changed, l, sc, sr);
  else origin = GraphicsOrigin(t, origin, changed, l, sc, sr);
  const bool overview = !text && t.overview && !l.fits;
  if (origin.col != before.col || origin.row != before.row || t.replan || overview || text) full = true;
  t.replan = false;
  t.follow = false;

  if (full) {
    dirtyFrom = 0;
    dirtyTo = t.rows;
  } else {
    dirtyFrom = std::max(0, changed.y0 - origin.row);
    dirtyTo = std::min(l.viewRows, changed.y1 - origin.row);
  }
  if (overview) {
    ComposeOverview(t.frame, t.cols, l.viewRows, t.want);
    t.want.cursorShown = false;
  } else if (text) {
    ComposeText(t.text, origin, l, t.want);
  } else if (dirtyFrom < dirtyTo) {
    ComposeBraille(t.frame, origin, l, dirtyFrom, dirtyTo, t.want);
    t.want.cursorShown = false;
  }
  for (int r = l.viewRows; r < t.rows && full; ++r) PutStatus(t.want, r, "");
  ComposeStatus(t, text, overview, origin, l, sc, sr, full, dirtyFrom, dirtyTo);
}

// Writes the cells of rows [from, to) of the picture that differ from what
// the terminal shows; after `clear` all of them, on a cleared screen.
void Emit(TerminalState& t, std::string& out, bool clear, int from, int to) {
  if (clear || !t.haveShown || t.shown.cols != t.want.cols || t.shown.rows != t.want.rows) {
    out += "\x1b[0m\x1b[2J";
    ResizePicture(t.shown, t.want.cols, t.want.rows);
    from = 0;
    to = t.want.rows;
  }
  TermCell look;
  bool lookKnown = false;
  int atCol = -1, atRow = -1;
  const int cols = t.want.cols;
  for (int row = std::max(from, 0); row < to && row < t.want.rows; ++row) {
    const TermCell* w = &t.want.cells[static_cast<std::size_t>(row * cols)];
    TermCell* s = &t.shown.cells[static_cast<std::size_t>(row * cols)];
    for (int col = 0; col < cols; ++col) {
      const TermCell& c = w[col];
      TermCell& o = s[col];
      if (o.ch == c.ch && SameLook(o, c)) continue;
      if (atRow != row || atCol != col) out += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H";
      if (!lookKnown || !SameLook(look, c)) {
        out += Sgr(c);
        look = c;
        lookKnown = true;
      }
      machine::AppendUtf8(out, c.ch);
      o = c;
      atRow = row;
      atCol = col + 1;
    }
  }
  if (lookKnown) out += "\x1b[0m";
  if (t.want.cursorShown)
    out += "\x1b[" + std::to_string(t.want.cursorRow + 1) + ";" + std::to_string(t.want.cursorCol + 1) + "H\x1b[?25h";
  else
    out += "\x1b[?25l";
  t.shown.cursorShown = t.want.cursorShown;
  t.shown.cursorCol = t.want.cursorCol;
  t.shown.cursorRow = t.want.cursorRow;
  t.haveShown = true;
}

void Log(TerminalState& t, const machine::Machine& m) {
  if (!t.log) return;
  bool text = m.textShown;
  int sc, sr;
  ScreenCells(t, text, sc, sr);
  Layout l = PlanLayout(sc, sr, t.cols, t.rows);
  const Origin& o = text ? t.textOrigin : t.graphicsOrigin;
  std::fprintf(t.log, "frame %u keys %u size %d %d text %d overview %d fits %d view %d %d %d %d\n", t.drawn,
               m.keysRead, t.cols, t.rows, text ? 1 : 0, (!text && t.overview && !l.fits) ? 1 : 0, l.fits ? 1 : 0,
               o.col, o.row, l.viewCols, l.viewRows);
  std::fflush(t.log);
}

// Brings the terminal up to date with the machine's screen. With `show`
// false (more keys are waiting) only what changed is noted, for the view.
void Draw(TerminalState& t, const machine::Machine& m, bool show) {
  bool clear = !t.haveShown;
  if (saved.resized || saved.continued) {
    saved.resized = 0;
    saved.continued = 0;
    Measure(t);
    clear = true;
    t.replan = t.follow = true;
  }
  std::string out;
  if (m.bells != t.bells) {
    out += '\a';
    t.bells = m.bells;
    t.lastBell = ClockNow();
    t.replan = true;  // the status line tells it
  }
  const bool text = m.textShown;
  Box changed = ReadScreen(t, m);
  if (text != t.wasText) {
    t.wasText = text;
    t.replan = t.follow = true;
  }
  if (!show) {
    // What changed is drawn with the next frame shown.
    if (!changed.Empty()) t.replan = t.follow = true;
    if (!out.empty()) WriteAll(t.fd, out.data(), out.size());
    return;
  }
  if (!clear && !t.replan && changed.Empty()) {
    if (!out.empty()) WriteAll(t.fd, out.data(), out.size());
    return;
  }
  int from = 0, to = 0;
  Compose(t, text, changed, clear, from, to);
  Emit(t, out, clear, from, to);
  WriteAll(t.fd, out.data(), out.size());
  ++t.drawn;
}

// Moves the view by hand or switches the overview.
void ViewKeyPressed(TerminalState& t, const machine::Machine& m, ViewKey k) {
  const bool text = m.textShown;
  if (k == ViewKey::Overview) {
    if (!text) t.overview = !t.overview;
    t.replan = true;
    return;
  }
  if (t.overview && !text) return;
  int sc, sr;
  ScreenCells(t, text, sc, sr);
  Layout l = PlanLayout(sc, sr, t.cols, t.rows);
  Origin& o = text ? t.textOrigin : t.graphicsOrigin;
  const int stepX = std::max(1, l.viewCols / 2), stepY = std::max(1, l.viewRows / 2);
  switch (k) {
    case ViewKey::Left: o.col -= stepX; break;
    case ViewKey::Right: o.col += stepX; break;
    case ViewKey::Up: o.row -= stepY; break;
    case ViewKey::Down: o.row += stepY; break;
    default: break;
  }
  o = Clamp(o, l, sc, sr);
  t.replan = true;
}

// Decodes what came in; view keys act at once, the rest wait for the machine.
void Decode(TerminalState& t, const machine::Machine& m, bool flush) {
  for (const TermKey& k : DecodeTerminalInput(t.input, flush)) {
    if (k.view != ViewKey::None) ViewKeyPressed(t, m, k.view);
    else t.keys.push_back(k);
  }
}

// Gives the machine the next key: one at a time, as a person types, so that
// each key's change of the screen is seen on its own.
void DeliverOne(TerminalState& t, machine::Machine& m) {
  if (t.keys.empty()) return;
  TermKey k = t.keys.front();
  t.keys.pop_front();
  if (k.rewind != 0) {
    t.session->rewind.request = k.rewind;  // the session rewinds; the program sees nothing
    return;
  }
  if (!t.note.empty()) {
    t.note.clear();
    t.replan = true;
  }
  if (k.ctrlBreak) machine::PressCtrlBreak(m);
  else machine::PushKey(m, k.ch, k.scan);
}

// Reads what the terminal has sent; false when it is gone.
bool ReadInput(TerminalState& t) {
  char buf[256];
  ssize_t n = ::read(t.fd, buf, sizeof buf);
  if (n > 0) {
    t.input.append(buf, static_cast<std::size_t>(n));
    return true;
  }
  return n < 0 && (errno == EINTR || errno == EAGAIN);
}

[[noreturn]] void SwitchOff(TerminalState& t) {
  t.closed = true;
  t.session->held += "tegn: the terminal went away; the machine was switched off\n";
  machine::Stop(0);
}

void Peek(TerminalState& t, machine::Machine& m) {
  pollfd pf{t.fd, POLLIN, 0};
  while (::poll(&pf, 1, 0) > 0) {
    if ((pf.revents & (POLLHUP | POLLERR | POLLNVAL)) && !(pf.revents & POLLIN)) SwitchOff(t);
    if (!ReadInput(t)) SwitchOff(t);
  }
  Decode(t, m, false);
  Draw(t, m, t.keys.empty());
  DeliverOne(t, m);
}

void Wait(TerminalState& t, machine::Machine& m) {
  while (m.keys.empty() && t.session->rewind.request == 0) {
    if (!t.keys.empty()) {
      DeliverOne(t, m);
      break;
    }
    Draw(t, m, true);
    Log(t, m);
    pollfd pf{t.fd, POLLIN, 0};
    int r = ::poll(&pf, 1, t.input.empty() ? -1 : EscapeWaitMs);
    if (r < 0) continue;  // a signal: resized or continued, drawn again above
    if (r == 0) {
      Decode(t, m, true);
      continue;
    }
    if ((pf.revents & (POLLHUP | POLLERR | POLLNVAL)) && !(pf.revents & POLLIN)) SwitchOff(t);
    if (!ReadInput(t)) SwitchOff(t);
    Decode(t, m, false);
  }
}

void Close(TerminalState& t) {
  if (t.fd < 0) return;
  GiveBack();
  RemoveHandlers();
  ::close(t.fd);
  t.fd = -1;
  if (t.log) std::fclose(t.log);
  t.log = nullptr;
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
  saved.fd = fd;
  saved.mode = mode;
  saved.raw = mode;
  ::cfmakeraw(&saved.raw);
  saved.raw.c_cc[VMIN] = 1;
  saved.raw.c_cc[VTIME] = 0;
  saved.resized = 0;
  saved.continued = 0;
  InstallHandlers();
  TakeOver();

  auto t = std::make_shared<TerminalState>();
  t->session = &s;
  t->fd = fd;
  Measure(*t);
  if (const char* log = std::getenv("TEGN_TERMINAL_LOG"); log && *log) t->log = std::fopen(log, "we");
  Device d;
  d.peek = [t](machine::Machine& m) { Peek(*t, m); };
  d.wait = [t](machine::Machine& m) { Wait(*t, m); };
  // After a rewind: the bells as they now stand (a replay rings none), the
  // whole screen again, and the note in the status line.
  d.rewound = [t](machine::Machine& m, const std::string& note) {
    t->bells = m.bells;
    t->note = note;
    t->replan = true;
  };
  d.notice = [t](const std::string& line) {
    t->note = line;
    t->replan = true;
  };
  d.close = [t] { Close(*t); };
  // The program's output would land on the screen the terminal host draws:
  // hold it until the terminal is given back.
  d.holdOutput = ::isatty(STDOUT_FILENO) != 0;
  return d;
}

}  // namespace hosts
