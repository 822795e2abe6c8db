// Test fixtures: the built programs run as processes of their own, with
// their standard files chosen, waited for with a guard against a hang.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct Launch {
  std::vector<std::string> args;  // the program first
  int in = -1;                    // standard input (-1: /dev/null)
  int out = -1;                   // standard output (-1: a file, read into Ended::out)
  std::filesystem::path cwd;      // where it runs (empty: here)
  std::vector<std::pair<std::string, std::string>> env;  // set (or, with an empty value, unset) for it
};

struct Started {
  pid_t pid = -1;
  std::filesystem::path outFile, errFile;  // where its output goes
  std::filesystem::path inFile;            // an empty file: its standard input when none is given
};

// Starts the program; pid -1 when it cannot be.
Started Start(const Launch& l);

struct Ended {
  int status = -1;  // the exit status, 128 + the signal, -1: killed by the guard
  double seconds = 0;  // from the start of Wait
  std::string out, err;
};
// Waits for it to end, at most `guard` (then it is killed: status -1).
Ended Wait(Started& s, std::chrono::milliseconds guard = std::chrono::seconds(20));

// Starts, waits and returns.
Ended RunProgram(const Launch& l, std::chrono::milliseconds guard = std::chrono::seconds(20));

// The targets of a process's open descriptors, as /proc shows them.
std::vector<std::string> OpenFiles(pid_t pid);
// A line of /proc/PID/status ("VmHWM") in KiB, or of /proc/PID/io ("write_bytes") in bytes.
std::optional<long long> ProcField(pid_t pid, const std::string& file, const std::string& field);

// A process id that no process has now: a child that has ended.
pid_t GonePid();

}  // namespace testsupport
