// The run's report: how it ended, and what it left, as JSON.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace hosts {

struct RunSummary {
  bool ended = false;     // the program ended through the run-time
  int exitCode = 0;       // its exit code, when it ended
  uint32_t keysRead = 0;  // keys the program took from the keyboard
  std::size_t keysLeft = 0;  // key events of the script not taken
  bool textMode = true;   // the text screen was shown at the end
  uint32_t bells = 0;
  int grafError = 0;      // the GrafError that stopped it, 0 for none
};

// {"ended": ..., "exit_code": number or null, "keys_read": ..., "keys_left": ...,
//  "text_mode": ..., "bells": ..., "graf_error": number or null} and a line
// feed. Both "Afslut" and a GrafError end with exit code 0; graf_error tells
// them apart.
std::string ReportJson(const RunSummary& s);

}  // namespace hosts
