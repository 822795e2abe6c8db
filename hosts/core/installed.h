// Where an installed tegn keeps its shipped fonts: PREFIX/share/tegn beside
// the program's PREFIX/bin. The editor reads its start-up fonts from there
// when the folder it runs in has none.
#pragma once

#include <filesystem>

namespace hosts {

// PREFIX/share/tegn for a program at PREFIX/bin/NAME, when that folder
// exists; empty otherwise (a program run from its build tree).
std::filesystem::path SharedFontsBeside(const std::filesystem::path& program);

// The same for the running program (/proc/self/exe); empty when it cannot
// be told.
std::filesystem::path InstalledSharedFonts();

}  // namespace hosts
