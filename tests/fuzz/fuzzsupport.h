// Shared by the fuzz targets: a fresh machine in a temporary folder holding
// the shipped fonts, with the units started as the run-time starts them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "machine/machine.h"

namespace fuzzsupport {

// The folder of this process's runs, made once, holding 8x8font.SET and
// normal.set; files other than those two are removed before each run.
const std::filesystem::path& Folder();
void CleanFolder();
void WriteFile(const std::filesystem::path& p, std::string_view bytes);
std::string ReadFile(const std::filesystem::path& p);

// An unfinished save's temporary file (".NAME.tegn-PID-XXXXXX"); a font named
// with an empty name is the file ".set", not one of these.
bool IsTemporary(const std::filesystem::path& p);

// A machine reset for the folder.
machine::Machine& FreshMachine();

// The invariants of a .set file's bytes as the editor reads them: the header
// of a sound font and all its bytes present. Empty when sound, else what is wrong.
std::string CheckSetFile(std::string_view bytes);

}  // namespace fuzzsupport
