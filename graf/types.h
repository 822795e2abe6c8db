// graf's records: the font header (graf/fontheader.h), the window record and the current-window
// state. Window records live on the machine's heap; a WindowRef holds the
// address of one (Nil while no window is defined in it).
#pragma once

#include <cstdint>
#include <type_traits>

#include "graf/fontheader.h"
#include "machine/farptr.h"
#include "machine/text.h"

namespace graf {

using machine::FarPtr;
using machine::Str;
using machine::Text;

// Eight amounts in the order of a window's bounds.
struct Rect8 {
  int16_t X = 0, Y = 0, MaxX = 0, MaxY = 0, Col = 0, Row = 0, MaxCol = 0, MaxRow = 0;
};

// Window options: the numbers of the option set (bit n of Options).
constexpr uint8_t OptLines = 0;
constexpr uint8_t OptDropImage = 2;
constexpr uint8_t OptFrame = 3;
constexpr uint8_t OptTextFrame = 4;
constexpr uint8_t Opt(uint8_t n) { return static_cast<uint8_t>(1u << n); }

using WindowRef = FarPtr;

struct WindowRec {
  FarPtr Link;
  Rect8 Inset;
  Rect8 Bounds;
  double WorldX0 = 0, WorldY0 = 0, WorldXW = 0, WorldYW = 0;
  uint16_t Mode = 255;
  uint16_t Background = 0;
  uint16_t AttrIndex = 0;
  Text<100> Title;
  uint8_t Options = 0;  // bit n: option n
  FarPtr Lines;
  FarPtr Image;
  uint16_t ImageSize = 0;
};
static_assert(std::is_trivially_copyable_v<WindowRec>);

// The current-window state: a working copy of the selected window.
struct WinState {
  int16_t X = 0, Y = 0, MaxX = 0, MaxY = 0, Col = 0, Row = 0, MaxCol = 0, MaxRow = 0;
  double WorldX0 = 0, WorldY0 = 0, WorldXW = 0, WorldYW = 0;
  uint16_t Mode = 255;
  uint16_t Background = 0;
  uint16_t AttrIndex = 0;
  Text<80> Title;
};

// graf's state for the one font file open at a time.
struct FontFileState {
  int32_t file = -1;  // machine::RecordFile id
  uint8_t buffer[128] = {};
  uint16_t position = 0;
  bool writing = false;
  bool error = false;  // a record read or write failed since the open
  uint16_t valid = 0;  // bytes of the buffer that the file held (reading)
};

}  // namespace graf
