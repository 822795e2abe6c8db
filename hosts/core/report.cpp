/*
 * Joins fixed keys with numbers, true, false and null into one line of JSON; no free text goes in,
 * so nothing needs escaping, and a grafError of 0 is written as null.
 */
#include "hosts/core/report.h"

namespace hosts {

std::string ReportJson(const RunSummary& s) {
  auto flag = [](bool b) { return b ? std::string("true") : std::string("false"); };
  return "{\"ended\": " + flag(s.ended) +
         ", \"exit_code\": " + (s.ended ? std::to_string(s.exitCode) : std::string("null")) +
         ", \"keys_read\": " + std::to_string(s.keysRead) +
         ", \"keys_left\": " + std::to_string(s.keysLeft) +
         ", \"text_mode\": " + flag(s.textMode) +
         ", \"bells\": " + std::to_string(s.bells) +
         ", \"graf_error\": " + (s.grafError ? std::to_string(s.grafError) : std::string("null")) + "}\n";
}

}  // namespace hosts
