// The device operations that bind the run-time's standard input and output
// to the console.
#include <algorithm>

#include "machine/runtime.h"
#include "screen/console.h"

namespace screen {

namespace {

void MapIfChanged() {
  if (C.ConsoleAttr != C.LastMapped) MapAttribute(C.ConsoleAttr);
}

struct Line {
  machine::TextStream& f;
  uint16_t count = 0;
  uint16_t high = 0;

  void EraseOne() {
    WriteString("\b \b");
    --count;
  }
  void RetypeOne() {
    // The character typed there before is still in the buffer.
    WriteChar(f.buffer[count]);
    ++count;
  }
  void Put(uint8_t c) {
    if (count >= C.LineLimit || count >= f.buffer.size()) return;  // a full line ignores it
    f.buffer[count] = c;
    WriteChar(c);
    ++count;
  }
  // The line end is stored and shown even on a full line: the limit keeps the
  // buffer's last two bytes for it.
  void PutLineEnd(uint8_t c) {
    if (count >= f.buffer.size()) return;
    f.buffer[count] = c;
    WriteChar(c);
    ++count;
  }
};

}  // namespace

void AssignConsole(machine::TextStream& f) {
  f = machine::TextStream{};
  f.open = &OpenConsole;
}

uint16_t OpenConsole(machine::TextStream& f) {
  if (f.mode == machine::StreamMode::Input) {
    f.transfer = &ReadLine;
    f.flush = &NoOperation;
  } else {
    f.mode = machine::StreamMode::Output;
    f.transfer = &WriteBuffer;
    f.flush = &WriteBuffer;
  }
  f.close = &NoOperation;
  return 0;
}

uint16_t NoOperation(machine::TextStream&) { return 0; }

uint16_t WriteBuffer(machine::TextStream& f) {
  MapIfChanged();
  // The machine's cursor is the starting point: a place set by GotoXY or by
  // anything else on the machine is respected.
  ReadCursor();
  uint16_t n = std::min<uint16_t>(f.count, static_cast<uint16_t>(f.buffer.size()));
  for (uint16_t i = 0; i < n; ++i) WriteChar(f.buffer[i]);
  SetCursor(C.CursorCol, C.CursorRow);
  f.count = 0;
  f.pos = 0;
  CheckBreak();
  return 0;
}

uint16_t ReadLine(machine::TextStream& f) {
  MapIfChanged();
  Line line{f};
  bool done = false;
  while (!done) {
    uint8_t k = ReadConsoleKey();
    switch (k) {
      case 8:
      case 0x13:  // Ctrl-S
        if (line.count > 0) line.EraseOne();
        break;
      case 4:  // Ctrl-D
        if (line.count < line.high) line.RetypeOne();
        break;
      case 0x1B:  // Escape: the whole line
        while (line.count > 0) line.EraseOne();
        break;
      case 6:  // Ctrl-F: the rest of what was typed before
        while (line.count < line.high) line.RetypeOne();
        break;
      case 0x1A:  // Ctrl-Z
        break;
      case 13:
        line.PutLineEnd(13);
        line.PutLineEnd(10);
        done = true;
        break;
      case 0:  // an extended key: its scan code follows and goes too
        ReadConsoleKey();
        break;
      default:
        line.Put(k);
        break;
    }
    SetCursor(C.CursorCol, C.CursorRow);
    line.high = std::max(line.high, line.count);
  }
  f.count = line.count;
  f.pos = 0;
  return 0;
}

}  // namespace screen
