// The one key reader above the console: LastKey and KeyPrefix.
#pragma once

namespace graf {

void ReadKeyCode();

}  // namespace graf
