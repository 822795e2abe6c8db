// A font file of any format tegn-convert reads, edited by the program as a
// .set font: `tegn FONT`. The host reads FONT through the converter, shows
// the program a window of at most 256 of its codes as "normal.set" (and as
// BASE.set, BASE being FONT's name without its endings) in FONT's folder, and
// takes back what the program saves under those names: FONT is then written
// again in its own format with only the glyphs that changed rewritten. A
// format tegn-convert cannot write back is saved beside FONT as BASE.bdf; a
// font saved under another name is written beside FONT in FONT's format.
// Nothing appears beside FONT until the program saves.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "machine/files.h"
#include "tools/convert/formats.h"
#include "tools/convert/model.h"

namespace hosts {

struct FontChoice {
  std::string path;  // FONT as the command line gives it
  std::optional<std::pair<uint32_t, uint32_t>> range;  // --range A-B, in the font's own codes
  std::optional<int> size;  // --size N: the pixel size of an outline font
};

// The most codes a .set font holds, and the largest glyph it has.
constexpr uint32_t WindowCodes = 256;

struct OpenedFont {
  FontChoice choice;
  std::filesystem::path folder;  // FONT's folder: the program's
  std::string base;              // FONT's name without ".gz" and its ending
  convert::Format format = convert::Format::Set;
  bool packed = false;           // FONT is gzip data
  // How "Gem font" under FONT's own name saves: into FONT, glyph by glyph or
  // (for a format whose writer gives back FONT's bytes) whole; else as
  // BASE.bdf beside it.
  enum class Save : uint8_t { InPlace, Whole, Beside } save = Save::InPlace;
  std::string onDisk;            // FONT's bytes as tegn last read or wrote them
  convert::Source source;        // the same, unpacked
  convert::Settings settings;
  convert::Font font;
  uint32_t first = 0, last = 0;  // the window, in the font's codes
  int setFirst = 0;              // the .set code of `first`
  convert::Cell cell;
  std::vector<const convert::Glyph*> window;  // the glyph of each code of the window, or null
  std::string setBytes;          // the window as a .set font file
  std::optional<std::string> besideWritten;  // BASE.bdf as this run last wrote it
};

// Reads FONT and makes its window; fails (convert::Failure with the status
// tegn-convert would give: 64 a window of more than 256 codes, 65 glyphs
// larger than 36 x 36, 66 no such file) before anything starts.
OpenedFont OpenFontFile(const FontChoice& choice);

// The one line tegn writes at the start when "Gem font" will not write FONT
// itself; empty otherwise.
std::string SaveNotice(const OpenedFont& f);

// The file beside FONT that a save of the name (the program's, "NAME.set")
// writes, or nothing for a name the folder keeps for itself.
std::optional<std::filesystem::path> SavedPathOf(const OpenedFont& f, std::string_view name);

// Saves what the program wrote under the name: 0, or the error number of the
// failed close with the reason in `why` (nothing is then written).
uint16_t SaveProgramFile(OpenedFont& f, std::string_view name, const std::string& bytes, std::string& why);

// The program's folder as the host stands in for it: normal.set and BASE.set
// are FONT's window, 8x8font.SET the built-in system font, and the saves go
// to SaveProgramFile; a failed save tells `report` why (and the editor rings
// the bell).
machine::HostFolder FolderOf(OpenedFont& f, std::function<void(const std::string&)> report);

// "A-B" as a window of codes; nothing when it is not one.
std::optional<std::pair<uint32_t, uint32_t>> ParseRange(std::string_view text);

}  // namespace hosts
