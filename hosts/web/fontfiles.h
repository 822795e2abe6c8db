// The fonts of the page's folder that are not .set files: a BDF, PSF or yaff
// font BASE.bdf (.psf, .psfu, .yaff) that "Open…" put there is shown to the
// program as BASE.set (its first 256 codes) while the folder has no BASE.set
// of its own; "Gem font" under that name writes BASE.bdf again in its own
// format, changing only the glyphs that changed.
#pragma once

#include <functional>
#include <string>

#include "machine/files.h"

namespace hosts::web {

// The program's folder as the page stands in for it: `saved` is given the
// path of each font file written, `report` the line that says why a save
// or a read failed.
machine::HostFolder FontFiles(const std::string& folder, std::function<void(const std::string&)> saved,
                              std::function<void(const std::string&)> report);

}  // namespace hosts::web
