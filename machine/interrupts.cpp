// The machine's software interrupts: the video service, BIOS video and
// keyboard, the vector calls, Ctrl-C and the system calls.
#include <algorithm>
#include <cstring>

#include "machine/machine.h"
#include "machine/memory.h"
#include "machine/registers.h"
#include "machine/runtime.h"

namespace machine {
namespace {

// clang-format off
// Video service 0x28: functions recognised by the whole of AX.
constexpr uint16_t ShowTextScreen     = 0x0001;
constexpr uint16_t ShowGraphicsScreen = 0x0100;
constexpr uint16_t GetGraphicsInfo    = 0x0003;
constexpr uint16_t GetDisplayInfo     = 0x0004;
constexpr uint16_t GetTextLines       = 0x0015;
// ... and those recognised by the low byte of AX alone.
constexpr uint8_t GetCursorPosition   = 0x16;
constexpr uint8_t SetColourTable      = 0x1F;
constexpr uint8_t GetTextAttribute    = 0x25;
constexpr uint8_t GetColourTable      = 0x42;
// clang-format on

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
    case 0x01:
      m.cursorShape = r.CX;
      return;
    case 0x02:
      m.videoPage = r.BH();
      m.cursorRow = std::min<uint8_t>(r.DH(), 24);
      m.cursorCol = std::min<uint8_t>(r.DL(), 79);
      return;
    case 0x0F:
      r.SetBH(0);
      r.SetAL(7);
      r.SetAH(80);
      return;
    default:
      return;
  }
}

void Keyboard(Machine& m, RegisterBlock& r) {
  switch (r.AH()) {
    case 0x01:  // is a key waiting? Only what is already queued counts: a
                // program that drains the keyboard must not pull in new keys.
      if (m.keys.empty()) {
        r.Flags |= ZeroFlag;
      } else {
        r.Flags = static_cast<uint16_t>(r.Flags & ~ZeroFlag);
        r.AX = static_cast<uint16_t>((m.keys.front().scan << 8) | m.keys.front().ch);
      }
      return;
    case 0x00:  // take a key, waiting for one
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
    case 0x35:
      r.ES = m.vectors[r.AL()].seg;
      r.BX = m.vectors[r.AL()].off;
      return;
    case 0x25:
      m.vectors[r.AL()] = FarPtr{r.DS, r.DX};
      return;
    default:
      return;
  }
}

void SystemCall(Machine& m, RegisterBlock& r) {
  switch (r.CL()) {
    case 0x87: {  // open a queue by its 8-character name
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
    case 0x02:  // console output of DL; only the bell is heard
      if (r.DL() == 7) ++m.bells;
      return;
    default:
      return;
  }
}

}  // namespace

void Intr(uint8_t n, RegisterBlock& r) {
  Machine& m = M();
  switch (n) {
    case 0x28: VideoService(m, r); return;
    case 0x10: BiosVideo(m, r); return;
    case 0x16: Keyboard(m, r); return;
    case 0x21: Vectors(m, r); return;
    case 0x23: Halt(255);  // Ctrl-C: the system ends the program
    case 0xE0: SystemCall(m, r); return;
    case 0x1B: {
      FarPtr v = m.vectors[0x1B];
      if (v.seg == CodeSegment && v.off < m.handlers.size()) m.handlers[v.off]();
      return;
    }
    default: return;
  }
}

}  // namespace machine
