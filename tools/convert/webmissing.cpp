// The web page's converter has no FreeType, libpng or zlib: the formats that
// need them are refused there with one line, never half read.
#include <string>
#include <vector>

#include "tools/convert/errors.h"
#include "tools/convert/files.h"
#include "tools/convert/formats.h"
#include "tools/convert/freetype/freetype.h"

namespace convert {
namespace {

[[noreturn]] void NotHere(const std::string& name, const std::string& what) {
  Fail(ExitData, name + ": " + what + " cannot be read or written in the web page");
}

}  // namespace

Font ReadPng(const Source& src, const Settings&) { NotHere(src.name, "a PNG sheet"); }
std::string WritePng(const Font&, const Settings& s, std::vector<std::string>&) { NotHere(s.output, "a PNG sheet"); }
Font ReadFreetypeFile(const Source& src, const Settings&) { NotHere(src.name, "a font read through FreeType"); }
std::string Gunzip(const Source& packed) { NotHere(packed.name, "gzip data"); }
std::string Gzip(std::string_view) { NotHere("gzip", "gzip data"); }

}  // namespace convert
