// The page's unsaved runs: the journals of the program's folder that the
// page offers to resume (those another tab writes are not in its folder),
// and the one chosen, read and checked before anything of the live run is
// given up for it.
#pragma once

#include <filesystem>
#include <string>

#include "hosts/core/journal.h"
#include "machine/machine.h"

namespace hosts::web {

// The runs that can be resumed, the newest first, one line each: the
// journal's name, a tab, what the run was (or why its journal cannot be
// read). Journals of runs that left nothing unsaved are removed first, then
// all but the five newest.
std::string OfferedRuns(const std::filesystem::path& dir);

// Reads the run of the journal `name` in dir's journal folder for a machine
// of `config`: empty when it can be resumed, else the one line that refuses
// it (the journal is kept).
std::string ReadRun(const std::filesystem::path& dir, const std::string& name, const machine::Config& config,
                    JournalRead& r, std::filesystem::path& path);

}  // namespace hosts::web
