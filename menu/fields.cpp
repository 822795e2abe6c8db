// The field levels: text, number, real-number and switch fields and text
// blocks, each either an input of its own below a menu item or an element of
// a form. A field edits a copy of its variable and stores it only on Return.
#include <algorithm>
#include <cstring>
#include <string>

#include "graf/keys.h"
#include "graf/lineedit.h"
#include "graf/state.h"
#include "graf/text.h"
#include "menu/levels.h"
#include "menu/run.h"
#include "menu/state.h"

namespace menu {
namespace {

using graf::KeyDown;
using graf::KeyEscape;
using graf::KeyReturn;
using graf::KeySpace;
using graf::KeyTab;
using graf::KeyUp;

const graf::KeySet& Terminators() {
  static const graf::KeySet keys = [] {
    graf::KeySet k;
    k.set(KeyTab).set(KeyReturn).set(KeyEscape);
    return k;
  }();
  return keys;
}

// ---- The variables, as the definitions bound them.

// A text variable is a length byte and its characters, as many as its
// definition said it has room for (at most the 100 of the edit buffer).
Str LoadText(const void* data) {
  const auto* v = static_cast<const uint8_t*>(data);
  Str t;
  t.len = static_cast<uint8_t>(std::min<std::size_t>(v[0], TextCapacity(data)));
  std::memcpy(t.data(), v + 1, t.len);
  return t;
}

void StoreText(void* data, const Str& t) {
  auto* v = static_cast<uint8_t*>(data);
  v[0] = static_cast<uint8_t>(std::min<std::size_t>(t.size(), TextCapacity(data)));
  std::memcpy(v + 1, t.data(), v[0]);
}

Str WithoutLeadingSpaces(const Str& t) {
  std::size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  return t.substr(i);
}

// The value as the field shows it for editing.
Str ValueText(int16_t size, int16_t height, uint8_t kind, const void* data) {
  switch (kind) {
    case KindTextField:
      return LoadText(data);
    case KindNumberField:
      return Str(std::to_string(*static_cast<const int16_t*>(data)));
    case KindRealField:
      return WithoutLeadingSpaces(
          graf::FormatNumber(*static_cast<const double*>(data), size, height));
    default:
      return {};
  }
}

Str SwitchText(bool on) { return on ? Str("TIL") : Str("FRA"); }

// One line of a text block: Size + 1 bytes a line, a length byte first.
Str BlockLine(const void* data, int16_t size, int16_t i) {
  const auto* rec = static_cast<const uint8_t*>(data) +
                    static_cast<std::ptrdiff_t>(i) * (static_cast<std::ptrdiff_t>(size) + 1);
  Str t;
  t.len = static_cast<uint8_t>(std::min<int>({rec[0], static_cast<int>(size), 100}));
  std::memcpy(t.data(), rec + 1, t.len);
  return t;
}

void WriteBlock(int16_t x, int16_t y, int16_t size, int16_t height, const void* data) {
  if (size < 0) return;
  for (int16_t i = 0; i < height; ++i)
    graf::WriteText(x, CellAt(y + i), BlockLine(data, size, i));
}

bool KeyIn(std::initializer_list<uint8_t> keys) {
  return std::find(keys.begin(), keys.end(), graf::G.LastKey) != keys.end();
}

// ---- The fields at work.

void EditText(int16_t size, void* data, int16_t& cursor) {
  RunState& run = Mn.Run;
  run.editBuffer = LoadText(data);
  graf::EditLine(run.editBuffer, Terminators(), cursor, 0, 0, size, run.changed, run.insertMode);
  if (graf::G.LastKey == KeyReturn) StoreText(data, run.editBuffer);
}

// Number and real fields: every Return stores the conversion (0 when it
// fails); after a failure the typed text is edited again, and only Escape
// and Tab leave the field.
void EditNumber(int16_t size, int16_t height, uint8_t kind, void* data, int16_t& cursor) {
  RunState& run = Mn.Run;
  run.editBuffer = ValueText(size, height, kind, data);
  do {
    graf::EditLine(run.editBuffer, Terminators(), cursor, 0, 0, size, run.changed,
                   run.insertMode);
    if (graf::G.KeyPrefix == graf::SpecialPrefix && graf::G.LastKey == KeyReturn) {
      int16_t error = 0;
      if (kind == KindNumberField)
        *static_cast<int16_t*>(data) = ConvertNumber(run.editBuffer, error);
      else
        *static_cast<double*>(data) = ConvertReal(run.editBuffer, error);
      Mn.ConversionError = error;
    }
  } while (Mn.ConversionError != 0 && graf::G.LastKey != KeyEscape && graf::G.LastKey != KeyTab);
}

void EditSwitch(void* data) {
  RunState& run = Mn.Run;
  auto* v = static_cast<uint8_t*>(data);
  run.switchValue = *v != 0;
  do {
    graf::WriteText(0, 0, SwitchText(run.switchValue));
    do graf::ReadKeyCode();
    while (!KeyIn({KeyTab, KeyReturn, KeyEscape, KeySpace}));
    if (graf::G.LastKey == KeySpace) {
      run.switchValue = !run.switchValue;
      run.changed = true;
    }
    if (graf::G.LastKey == KeyReturn) *v = run.switchValue ? 1 : 0;
  } while (!KeyIn({KeyTab, KeyReturn, KeyEscape}));
}

// A text block changes nothing: the key that ends it tells the form (or the
// menu) what comes next.
void ShowBlock(int16_t size, int16_t height, const void* data) {
  WriteBlock(0, 0, size, height, data);
  do graf::ReadKeyCode();
  while (!KeyIn({KeyTab, KeyReturn, KeyEscape, KeyUp, KeyDown}));
}

}  // namespace

void DisplayField(int16_t x, int16_t y, int16_t size, int16_t height, uint8_t kind, void* data) {
  RunState& run = Mn.Run;
  switch (kind) {
    case KindRealField:
    case KindTextField:
    case KindNumberField: {
      run.editBuffer = ValueText(size, height, kind, data);
      Str t = run.editBuffer;
      for (int16_t i = 0; i < size && !t.full(); ++i) t.push_back(' ');
      graf::WriteText(x, y, t);
      break;
    }
    case KindSwitchField:
      run.switchValue = *static_cast<const uint8_t*>(data) != 0;
      graf::WriteText(x, y, SwitchText(run.switchValue));
      break;
    case KindTextBlock:
      WriteBlock(x, y, size, height, data);
      break;
    default:
      break;
  }
}

void RunField(graf::WindowRef& window, int16_t x, int16_t y, int16_t size, int16_t height,
              uint8_t kind, void* data, int16_t& cursor) {
  if (kind == KindTextBlock) {
    OpenLevelWindow(window, x, CellAt(x + size + 1), y, CellAt(y + height + 1));
    ShowBlock(size, height, data);
    return;
  }
  OpenLevelWindow(window, x, CellAt(x + size + 2), y, CellAt(y + 2));
  switch (kind) {
    case KindTextField:
      EditText(size, data, cursor);
      break;
    case KindNumberField:
    case KindRealField:
      EditNumber(size, height, kind, data, cursor);
      break;
    case KindSwitchField:
      EditSwitch(data);
      break;
    default:
      break;
  }
}

}  // namespace menu
