#include "machine/runtime.h"

#include <cstdio>

namespace machine {
namespace {

// Runs the exit chain. A halt inside an exit procedure (an error while the
// program is already ending) does not start the chain again: the procedure
// that halted is over and the chain goes on with whatever it installed.
void RunExitChain() {
  Machine& m = M();
  m.ending = true;
  while (Handler p = m.exitProc) {
    m.exitProc = nullptr;
    try {
      p();
    } catch (const Halted&) {
    }
  }
  m.ended = true;
}

}  // namespace

Handler ExitProc() { return M().exitProc; }
void SetExitProc(Handler h) { M().exitProc = h; }
uint16_t ExitCode() { return M().exitCode; }

void Halt(uint16_t code) {
  Machine& m = M();
  m.exitCode = code;
  if (m.ending) throw Halted{code};
  RunExitChain();
  throw Halted{m.exitCode};
}

uint16_t EndOfProgram() {
  Machine& m = M();
  m.exitCode = 0;
  RunExitChain();
  return m.exitCode;
}

void RunError(uint16_t n, std::string_view place) {
  Machine& m = M();
  m.exitCode = n;
  if (m.ending) throw Halted{n};
  RunExitChain();
  m.runError = "Runtime error " + std::to_string(n) + " in " + std::string(place) + ".";
  throw Halted{n};
}

TextStream& Input() { return M().input; }
TextStream& Output() { return M().output; }

uint16_t Reset(TextStream& f) {
  f.mode = StreamMode::Input;
  f.pos = f.count = 0;
  return f.open ? f.open(f) : 0;
}

uint16_t Rewrite(TextStream& f) {
  f.mode = StreamMode::Output;
  f.pos = f.count = 0;
  return f.open ? f.open(f) : 0;
}

void Write(TextStream& f, std::string_view bytes) {
  if (f.mode != StreamMode::Output) return;
  for (char c : bytes) {
    if (f.count >= f.buffer.size() && f.transfer) f.transfer(f);
    if (f.count >= f.buffer.size()) f.count = 0;  // a device that took nothing loses it
    f.buffer[f.count++] = static_cast<uint8_t>(c);
  }
  if (f.flush) f.flush(f);
}

void WriteLn(TextStream& f, std::string_view bytes) {
  std::string line(bytes);
  line += "\r\n";
  Write(f, line);
}

std::string ReadLn(TextStream& f) {
  std::string line;
  if (f.mode != StreamMode::Input) return line;
  for (;;) {
    if (f.pos >= f.count) {
      f.pos = f.count = 0;
      if (f.transfer) f.transfer(f);
      if (f.count == 0) return line;
    }
    auto c = static_cast<char>(f.buffer[f.pos++]);
    if (c == '\r') {
      if (f.pos < f.count && f.buffer[f.pos] == '\n') ++f.pos;
      return line;
    }
    if (c == '\n') return line;
    line += c;
  }
}

void Transcript(uint8_t c) {
  Machine& m = M();
  m.transcript += static_cast<char>(c);
  if (m.onTranscript) m.onTranscript(c);
}

}  // namespace machine
