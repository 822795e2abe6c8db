// Reading a whole input file and writing an output file so that it replaces
// an existing one only once it is complete.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "tools/convert/errors.h"

namespace convert {

// The largest input file, and the most that gzip data may unpack to.
constexpr std::size_t MaxInputBytes = std::size_t{256} << 20;

// Reads the file whole; gzip data (by its magic, whatever the name) is
// unpacked. Fails with ExitNoInput when it cannot be opened.
Source ReadInput(const std::string& path);

std::string Gunzip(const Source& packed);
std::string Gzip(std::string_view bytes);

// Writes the bytes to a new file beside path and renames it over path: a
// reader of path sees the old file or the new one whole, never a part. On
// any failure the new file is removed and the old one stays as it was.
void WriteWhole(const std::string& path, std::string_view bytes);

}  // namespace convert
