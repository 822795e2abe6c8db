// The terminal host: the machine's screen in the terminal (raw mode, the
// alternate screen, given back on every way out, signals included), keys
// from the terminal's escape sequences.
#pragma once

#include <optional>
#include <string>

#include "hosts/core/session.h"

namespace hosts {

// Takes over the controlling terminal for the session; nullopt with the
// reason when there is none.
std::optional<Device> OpenTerminal(Session& s, std::string& why);

}  // namespace hosts
