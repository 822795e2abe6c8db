// Clearing, frames and title bars of the current window. A frame takes room
// from the window: its Inset makes the interior the current area.
#include <algorithm>

#include "graf/error.h"
#include "graf/primitives.h"
#include "graf/text.h"
#include "graf/windows.h"
#include "machine/memory.h"
#include "machine/word.h"
#include "screen/console.h"

namespace graf {
namespace {

constexpr uint8_t BoxTopLeft = 0xC9, BoxTopRight = 0xBB, BoxBottomLeft = 0xC8,
                  BoxBottomRight = 0xBC, BoxVertical = 0xBA, BoxHorizontal = 0xCD;

WindowRec& Current() { return Rec(G.CurrentWindow); }

void ResetInset() {
  Current().Inset = Rect8{};
  SelectWindow(G.CurrentWindow);
}

// A border line of the text frame: a corner, W - 1 edge characters, a corner.
machine::Str EdgeLine(int16_t w, uint8_t left, uint8_t right) {
  machine::Str s;
  s.push_back(left);
  s.append(RepeatChar(machine::Wrap16(w - 1), BoxHorizontal).view());
  s.push_back(right);
  return s;
}

}  // namespace

void ClearWindow() {
  const WinState& v = G.Win;
  if (G.TextMode != 0) {
    machine::Str s = RepeatChar(machine::Wrap16(v.MaxCol + 1), ' ');
    for (int32_t row = 0; row <= v.MaxRow; ++row) WriteText(0, static_cast<int16_t>(row), s);
    return;
  }
  // An interior that a frame has made narrower or lower than nothing has no
  // pixel to clear (and a negative width would run along the whole row).
  if (v.MaxX < 0 || v.MaxY < 0) return;
  FillBlock(v.X, v.Y, v.MaxX, machine::Wrap16(v.Y + v.MaxY), machine::Lo8(v.Background));
}

// In text mode the bar's pixels go into the frame buffer, which is not shown;
// the title is written on the window's first text row and the inset is
// changed as in graphics.
void DrawTitleBar() {
  WinState& v = G.Win;
  const auto len = static_cast<int16_t>(v.Title.size());
  if (len == 0) return;
  int16_t c = static_cast<int16_t>(((v.MaxX / 8) - len) / 2);
  if (c < 0) c = 0;
  // The window's top ten pixel rows, also below the window when it is lower
  // than that. A window narrower than nothing has no byte to fill (its row
  // count would run along the whole row).
  if (v.MaxX >= 0)
    FillBlock(v.X, machine::Wrap16(v.Y + v.MaxY - 9), v.MaxX, machine::Wrap16(v.Y + v.MaxY), 0xFF);
  uint16_t mode = v.Mode;
  v.Mode = 0;
  DrawRectangle(0, machine::Wrap16(v.MaxY - 9), v.MaxX, v.MaxY);
  v.MaxY = machine::Wrap16(v.MaxY - 1);
  WriteText(c, 0, v.Title);
  v.Mode = mode;
  v.MaxY = machine::Wrap16(v.MaxY - 9);
  Current().Inset.MaxY = -11;
}

void DrawGraphicsFrame() {
  if (G.TextMode != 0) GrafError(GrafErrorCode::GraphicsOnly);
  ResetInset();
  DrawTitleBar();
  DrawRectangle(0, 0, G.Win.MaxX, G.Win.MaxY);
  Rect8& inset = Current().Inset;
  inset.X = 1;
  inset.Y = 1;
  inset.MaxY = machine::Wrap16(inset.MaxY - 2);
  inset.MaxX = -2;
  SelectWindow(G.CurrentWindow);
}

void DrawTextFrame() {
  ResetInset();
  const WinState& v = G.Win;
  const int16_t w = v.MaxCol;
  const int16_t h = v.MaxRow;
  const machine::Text<80> t = v.Title;
  const int32_t len = static_cast<int32_t>(t.size());

  machine::Str top = EdgeLine(w, BoxTopLeft, BoxTopRight);
  // The title centred in the top edge; one longer than the edge starts at
  // its first position. What lies beyond the line is not written.
  int32_t p = (w + 2 - len) / 2 + 1;
  if (p < 1) p = 1;
  for (int32_t i = 0; i < len; ++i) {
    int32_t pos = p + i;  // 1-based
    if (pos > static_cast<int32_t>(top.size())) break;
    top[static_cast<std::size_t>(pos - 1)] = t[static_cast<std::size_t>(i)];
  }
  WriteText(0, 0, top);
  machine::Str side;
  side.push_back(BoxVertical);
  for (int32_t row = 1; row <= h - 1; ++row) {
    WriteText(0, static_cast<int16_t>(row), side);
    WriteText(w, static_cast<int16_t>(row), side);
  }
  WriteText(0, h, EdgeLine(w, BoxBottomLeft, BoxBottomRight));

  Current().Inset = Rect8{8, 8, -16, -16, 1, 1, -2, -2};
  SelectWindow(G.CurrentWindow);
}

void DrawWindowLines() {
  DrawTextFrame();
  const FarPtr lines = Current().Lines;
  if (lines.IsNil()) return;
  const WinState& v = G.Win;
  // A record is as long as the interior is wide: a length byte and MaxCol
  // characters. A larger length byte takes its characters on from the bytes
  // that follow (the text output cuts them at the window's edge).
  const int32_t record = v.MaxCol + 1;
  if (record <= 0) return;
  uint16_t off = 0;
  for (int32_t row = 0; row <= v.MaxRow; ++row) {
    FarPtr at = lines + off;
    int32_t n = std::min<int32_t>(machine::Peek(at), 100);
    machine::Str s;
    for (int32_t i = 0; i < n; ++i) s.push_back(machine::Peek(at + static_cast<uint16_t>(1 + i)));
    off = static_cast<uint16_t>(off + record);
    WriteText(0, static_cast<int16_t>(row), s);
  }
}

void GotoWindowXY(int16_t col, int16_t row) {
  int32_t x = int32_t{col} + G.Win.Col + 1;
  int32_t y = int32_t{row} + G.Win.Row + 1;
  // A place that the console's byte coordinates cannot name is off the
  // console window, which the console ignores too.
  if (x < 1 || x > 255 || y < 1 || y > 255) return;
  screen::GotoXY(static_cast<uint8_t>(x), static_cast<uint8_t>(y));
}

}  // namespace graf
