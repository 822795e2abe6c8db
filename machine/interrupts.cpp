// The machine's software interrupts: the video service, BIOS video and
// keyboard, the vector calls, Ctrl-C and the system calls.
#include <algorithm>
#include <cstring>

#include "machine/machine.h"
#include "machine/memory.h"
#include "machine/registers.h"
#include "machine/runtime.h"
#include "machine/services.h"

namespace machine {
namespace {

void VideoService(Machine& m, RegisterBlock& r) {
  switch (r.AX) {
    case ShowTextScreen:
      m.textShown = true;
      ++m.videoCalls;
      return;
    case ShowGraphicsScreen: {
      FarPtr block{r.DX, r.CX};
      for (uint16_t i = 0; i < 3; ++i) m.graphicsBlock[i] = Peek(block + i);
      m.textShown = false;
      ++m.videoCalls;
      return;
    }
    case GetGraphicsInfo:
      r.ES = InfoSegment;
      r.SI = GraphicsInfoOffset;
      return;
    case GetDisplayInfo:
      r.ES = InfoSegment;
      r.SI = DisplayInfoOffset;
      return;
    case GetTextLines:
      r.ES = InfoSegment;
      r.BX = TextLinesOffset;
      r.DX = m.config.textSegment;
      return;
    default:
      break;
  }
  switch (r.AL()) {
    case GetCursorPosition:
      r.BX = static_cast<uint16_t>((m.cursorRow << 8) | m.cursorCol);
      return;
    case SetColourTable:
      for (uint16_t i = 0; i < 16; ++i) m.colourTable[i] = Peek(FarPtr{r.DS, r.DX} + i);
      ++m.videoCalls;
      return;
    case GetTextAttribute:
      r.SetAH(m.textAttr);
      return;
    case GetColourTable:
      for (uint16_t i = 0; i < 16; ++i) Poke(FarPtr{r.DS, r.DX} + i, m.colourTable[i]);
      return;
    default:
      return;  // not a function of this machine: nothing happens
  }
}

void BiosVideo(Machine& m, RegisterBlock& r) {
  switch (r.AH()) {
    case SetCursorShapeCall:
      m.cursorShape = r.CX;
      return;
    case SetCursorPositionCall:
      m.videoPage = r.BH();
      m.cursorRow = std::min(r.DH(), LastTextRow);
      m.cursorCol = std::min(r.DL(), LastTextColumn);
      return;
    case GetVideoModeCall:
      r.SetBH(0);
      r.SetAL(MonochromeTextMode);
      r.SetAH(TextColumns);
      return;
    default:
      return;
  }
}

void Keyboard(Machine& m, RegisterBlock& r) {
  switch (r.AH()) {
    case KeyWaitingCall:  // is a key waiting? Only what is already queued counts: a
                // program that drains the keyboard must not pull in new keys.
      if (m.keys.empty()) {
        r.Flags |= ZeroFlag;
      } else {
        r.Flags = static_cast<uint16_t>(r.Flags & ~ZeroFlag);
        r.AX = static_cast<uint16_t>((m.keys.front().scan << 8) | m.keys.front().ch);
      }
      return;
    case TakeKeyCall:  // take a key, waiting for one
      while (m.keys.empty()) {
        if (!m.poll) Stop(124);  // nothing can ever come
        m.poll(m);
      }
      r.AX = static_cast<uint16_t>((m.keys.front().scan << 8) | m.keys.front().ch);
      m.keys.pop_front();
      ++m.keysRead;
      return;
    default:
      return;
  }
}

void Vectors(Machine& m, RegisterBlock& r) {
  switch (r.AH()) {
    case GetVectorCall:
      r.ES = m.vectors[r.AL()].seg;
      r.BX = m.vectors[r.AL()].off;
      return;
    case SetVectorCall:
      m.vectors[r.AL()] = FarPtr{r.DS, r.DX};
      return;
    default:
      return;
  }
}

void SystemCall(Machine& m, RegisterBlock& r) {
  switch (r.CL()) {
    case OpenQueueCall: {  // open a queue by its 8-character name
      FarPtr block{r.DS, r.DX};
      const char* name = reinterpret_cast<const char*>(Ptr(block + 8));
      if (m.config.vpcQueue && std::memcmp(name, "VPC     ", 8) == 0) {
        PokeW(block + 2, 1);
        r.CX = 0;
      } else {
        r.CX = 0xFFFF;
      }
      return;
    }
    case ConsoleOutputCall:  // console output of DL; only the bell is heard
      if (r.DL() == BellCharacter) ++m.bells;
      return;
    default:
      return;
  }
}

// Ctrl-C: the system ends the program.
void CtrlC(Machine&, RegisterBlock&) { Halt(255); }

// Ctrl-Break: the handler the program set in its vector, if it is one of the
// program's.
void Break(Machine& m, RegisterBlock&) {
  FarPtr v = m.vectors[BreakInt];
  if (v.seg == CodeSegment && v.off < m.handlers.size()) m.handlers[v.off]();
}

struct Service {
  uint8_t number;
  void (*handler)(Machine&, RegisterBlock&);
};

// clang-format off
constexpr Service Services[] = {
    {VideoInt,     &VideoService},
    {BiosVideoInt, &BiosVideo},
    {KeyboardInt,  &Keyboard},
    {VectorInt,    &Vectors},
    {CtrlCInt,     &CtrlC},
    {SystemInt,    &SystemCall},
    {BreakInt,     &Break},
};
// clang-format on

}  // namespace

// An interrupt the machine has no service for does nothing.
void Intr(uint8_t n, RegisterBlock& r) {
  for (const Service& s : Services) {
    if (s.number == n) {
      s.handler(M(), r);
      return;
    }
  }
}

}  // namespace machine
