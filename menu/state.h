// menu's globals.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "menu/resources.h"

namespace menu {

struct RunState {
  std::array<uint8_t, 9> path{};  // path[d], d = 1..8
  int16_t chosenDepth = 0;
  std::array<int16_t, 9> columnTable{};  // index 1..8
  uint8_t pendingKey = 32;
  bool changed = false;
  bool insertMode = false;
  Str editBuffer;
  bool switchValue = false;
};

// A text variable bound by DefineTextInput or DefineTextField, and how many
// characters it has room for.
struct TextVariable {
  const void* address = nullptr;
  int16_t capacity = 0;
};

struct MenuState {
  ResourceRoot* CurrentResources = nullptr;
  int16_t MenuDepth = 0;
  ActionProc PendingAction = nullptr;
  ResourceCode ChosenCode;
  bool MenuDone = false;
  RunState Run;
  int16_t ConversionError = 0;
  std::vector<TextVariable> TextVariables;
};

extern MenuState Mn;

}  // namespace menu
