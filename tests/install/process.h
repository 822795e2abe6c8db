// Running a program of the build as a user would: in a folder of its own,
// with its output captured, and its exit status.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace installtest {

struct Ran {
  int status = -1;  // the exit status; -1 when it did not exit normally
  std::string out, err;
};

// Runs argv[0] (a path, or a name looked up in PATH) with the arguments in
// `dir`, standard input from /dev/null, extra "NAME=VALUE" pairs added to
// the environment.
Ran Run(const std::filesystem::path& dir, const std::vector<std::string>& argv,
        const std::vector<std::string>& env = {});

// True when a program of that name is on PATH.
bool Have(const std::string& program);

}  // namespace installtest
