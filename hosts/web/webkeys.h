// Keys as the page hands them over, one token per key:
//   Enter, Esc, Up, F1 ... F10  the keyboard's named keys (machine/keynames.h)
//   Ctrl-A ... Ctrl-Z           Ctrl with a letter of the user's layout
//   Ctrl-Break                  Ctrl+F12, Ctrl+Pause or the page's button
//   Alt-N                       the code N (1 to 255) typed with Alt and the keypad
//   'c                          the character c (UTF-8) that a key typed
//   Undo, Redo                  the host's rewind (no key of the machine)
#pragma once

#include <string_view>

#include "machine/machine.h"

namespace hosts::web {

// Gives the machine the key of a token, as the window host does for the same
// key; false for a token that is no key of the machine (nothing is queued).
bool PushToken(machine::Machine& m, std::string_view token);

}  // namespace hosts::web
