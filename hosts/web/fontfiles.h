// The fonts of the page's folder that are not .set files: a BDF, PSF or yaff
// font BASE.bdf (.psf, .psfu, .yaff) that "Open…" put there is shown to the
// program as BASE.set (its first 256 codes) while the folder has no BASE.set
// of its own; "Gem font" under that name writes BASE.bdf again in its own
// format, changing only the glyphs that changed.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "machine/files.h"

namespace hosts::web {

// The program's folder as the page stands in for it: `saved` is given the
// path of each font file written, `report` the line that says why a save
// or a read failed.
machine::HostFolder FontFiles(const std::string& folder, std::function<void(const std::string&)> saved,
                              std::function<void(const std::string&)> report);

// The font file of this name (UTF-8) and bytes written as a TrueType font
// (ttf true) or a BDF; empty with the reason in `why` when it cannot be.
std::string FontAs(std::string_view name, std::string_view bytes, bool ttf, std::string& why);

}  // namespace hosts::web
