// The menu resource table: a tree of resources named by ResourceCodes.
#pragma once

#include <cstdint>

#include "machine/text.h"

namespace menu {

using machine::Str;
using machine::Text;
using ResourceCode = Text<19>;
using ActionProc = void (*)();

enum ResourceKind : uint8_t {
  KindCommand = 0,
  KindMenuBar = 1,
  KindPullDown = 2,
  KindRealField = 3,
  KindTextField = 4,
  KindNumberField = 5,
  KindSwitchField = 6,
  KindTextBlock = 7,
  KindForm = 8,
  KindAction = 9,
};

struct ResourceItem {
  uint8_t Letter = 0;
  Text<19> Label;
  int16_t Size = 0;
  int16_t Height = 0;
  int16_t Column = 0;
  int16_t Row = 0;
  uint8_t Kind = KindCommand;
  void* Data = nullptr;
  ActionProc Action = nullptr;
};

struct ResourceRoot {
  void* Data = nullptr;
  int16_t Column = 0;
  int16_t Row = 0;
  int16_t Size = 0;
  int16_t Height = 0;
  uint8_t Kind = KindCommand;
  Str Title;
  uint16_t WindowMode = 0;
  uint16_t WindowBackground = 255;
  uint16_t TextForeground = 0;
  uint16_t TextBackground = 7;
};

void InitResources(ResourceRoot*& root, int16_t column, int16_t row, Str title);
void DefineResource(int16_t column, int16_t row, int16_t size, int16_t height, void* data,
                    ResourceCode code, uint8_t kind);
void DefineMenu(int16_t size, ResourceItem* items, ResourceCode code, uint8_t kind);
// A text variable of any capacity: its length byte and characters.
template <std::size_t N>
void DefineTextInput(int16_t length, Text<N>& variable, ResourceCode code);
void DefineNumberInput(int16_t digits, int16_t& variable, ResourceCode code);
template <std::size_t N>
void DefineTextField(int16_t column, int16_t row, int16_t length, Text<N>& variable,
                     ResourceCode code);
void DefineNumberField(int16_t column, int16_t row, int16_t digits, int16_t& variable,
                       ResourceCode code);
// lines: Height records of width + 1 bytes (a length byte and the characters).
void DefineTextBlock(int16_t column, int16_t row, int16_t width, int16_t lines, uint8_t* text,
                     ResourceCode code);
void DefineForm(int16_t column, int16_t row, int16_t count, ResourceCode code);
void BindAction(ActionProc action, ResourceCode code);

// Text fields know the capacity of their variable: Text<N> of any N has the
// same layout, a length byte and N characters. The capacity is kept beside the
// variable's address (menu's list of text variables); the item's Height stays
// 0, as for every text field.
void DefineTextResource(int16_t column, int16_t row, int16_t length, uint8_t* variable,
                        int16_t capacity, ResourceCode code);

template <std::size_t N>
void DefineTextInput(int16_t length, Text<N>& variable, ResourceCode code) {
  DefineTextResource(0, 0, length, &variable.len, static_cast<int16_t>(N), code);
}
template <std::size_t N>
void DefineTextField(int16_t column, int16_t row, int16_t length, Text<N>& variable,
                     ResourceCode code) {
  DefineTextResource(column, row, length, &variable.len, static_cast<int16_t>(N), code);
}

// How many characters the text variable at this address holds: the capacity
// its text field or input was defined with (at most 100), else 100.
std::size_t TextCapacity(const void* variable);

}  // namespace menu
