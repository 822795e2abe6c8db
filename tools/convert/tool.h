// tegn-convert's command line: what it asks for, and the run that does it.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "tools/convert/formats.h"

namespace convert {

// Runs the command line (the arguments after the program's name): --info to
// out, notes and the one-line error to err. Returns the exit status.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Reads a font file as the tool does: by --from or the name's extension,
// then Complete.
Font ReadFontFile(const std::string& path, std::optional<Format> from, const Settings& s);
// The font in the output format (packed when the name ends in ".gz").
std::string FontFileBytes(const Font& font, Format to, const Settings& s, std::vector<std::string>& notes);

// The --info lines: format, glyph count, cell or bounding box, code range
// and encoding.
std::string InfoOf(const Font& font);

}  // namespace convert
