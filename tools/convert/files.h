// Reading a whole input file and writing an output file so that it replaces
// an existing one only once it is complete.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "tools/convert/errors.h"
#include "tools/convert/limits.h"
#include "tools/outfile/outfile.h"

namespace convert {

// Reads the file whole ("-": standard input, named StandardInputName in
// messages); gzip data (by its magic, whatever the name) is unpacked, every
// member of it, and bytes after the last member are refused. Fails with
// ExitNoInput when it cannot be opened.
Source ReadInput(const std::string& path);
inline constexpr const char* StandardInputName = "standard input";

// Whether the bytes start as gzip data do.
bool IsGzipData(std::string_view bytes);
// gzip data (tools/convert/gzip.cpp, with zlib).
std::string Gunzip(const Source& packed);
std::string Gzip(std::string_view bytes);

// Writes the output whole (tools/outfile): a file is replaced only once the
// new one is complete, a device or pipe is written through, "-" is standard
// output. A target that may not be written fails with ExitCantCreate, a
// failed write with ExitIo; the old file then stays as it was.
void WriteWhole(const std::string& path, std::string_view bytes);
// The failure that a result of tools/outfile other than Written stands for.
Failure OutputFailure(const std::string& path, const outfile::Result& r);

}  // namespace convert
