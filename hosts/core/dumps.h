// Dumps of what the machine shows: the text screen as UTF-8, the frame buffer
// as PBM (P4) or PNG.
#pragma once

#include <string>
#include <string_view>

#include "machine/machine.h"

namespace hosts {

// The 25 lines of the text screen as the machine shows it: code page 865 as
// UTF-8 (the bytes 0 to 31 and 127 as the code page's graphic characters),
// trailing spaces removed, each line ended by a line feed.
std::string TextDump(const machine::Machine& m);
// The frame buffer, top row first, a set pixel as 1 (PBM) or black on white (PNG).
std::string PbmDump(const machine::Machine& m);
std::string PngDump(const machine::Machine& m);  // empty if libpng failed

// Writes an output file by the rules of tools/outfile (a file replaced whole
// or not at all, a device or pipe written through, "-" standard output).
// Returns an error text naming the file, or "" when written.
std::string WriteOutputFile(const std::string& path, std::string_view bytes);

// The dumps into their files (PNG or PBM by the name); error text or "".
std::string WriteTextDump(const machine::Machine& m, const std::string& path);
std::string WriteGraphicsDump(const machine::Machine& m, const std::string& path);

}  // namespace hosts
