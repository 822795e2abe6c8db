/*
 * Opens a font file through the converter, offers a window of its codes to the program as a .set
 * file held in memory, and turns the .set files the program saves back into font files.
 * OpenFontFile fills one OpenedFont, and FolderOf ties it to the program's folder: reads hand out
 * setBytes, and writes go through SaveProgramFile to SaveEdited for the font itself or to
 * SaveOther for a new name. A save finds its changes by comparing the incoming glyphs with the
 * window, so font, window, cell and setBytes must describe the same state. MakeWindow derives the
 * last three from the font and has to run again whenever the font is replaced.
 */
#include "hosts/core/openfont.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

#include "hosts/core/systemfont.h"
#include "machine/codepage.h"
#include "tools/cmdline/cmdline.h"
#include "tools/convert/files.h"
#include "tools/convert/inplace.h"
#include "tools/convert/words.h"
#include "tools/outfile/outfile.h"

namespace hosts {
namespace {

namespace fs = std::filesystem;
using convert::Bitmap;
using convert::Format;
using convert::Glyph;

constexpr int MaxSide = 36;                 // the editor's largest glyph side
constexpr uint16_t DiskWrite = 101;         // the close's error number for a save that failed
constexpr std::string_view EditedName = "normal.set";  // what the program loads at start-up
constexpr std::string_view SystemFontName = "8x8font.SET";

[[noreturn]] void Refuse(int status, const std::string& message) { throw convert::Failure{status, message}; }

// FONT's bytes as they are on the disk now; nothing when it cannot be read.
std::optional<std::string> BytesOnDisk(const std::string& path) {
  // An empty file gives an empty string, which is not the same answer as nothing. A read error
  // part way drops what was gathered, so a caller never compares against half a file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string out;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A signal can interrupt the read before any byte arrives; that is no failure, so the read is
    // tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

// FONT's file name without its folder, ".gz" and its last ending.
std::string BaseOf(const std::string& path) {
  // "Sans.psf.gz" gives "Sans" and "a.b.ttf" gives "a.b", since only the last ending goes. A name
  // whose only dot comes first, such as ".font", is kept whole, so the base does not become empty
  // there.
  std::string name = fs::path(path).filename().string();
  if (convert::EndsWith(convert::Lower(name), ".gz")) name.resize(name.size() - 3);
  const std::size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

// A glyph's code in the window: its own, or for a glyph known only by its
// character the byte the editor's code page has for it.
std::optional<uint32_t> CodeOf(const Glyph& g) {
  // The font's own code wins. Otherwise the first single character that code page 865 has decides;
  // sequences of several characters are passed over because they cannot stand for one byte.
  if (g.code) return g.code;
  for (const std::u32string& chars : g.unicode)
    if (chars.size() == 1)
      if (auto b = convert::FromUnicode(convert::Encoding::Cp865, chars[0])) return *b;
  return std::nullopt;
}

std::string Codes(uint32_t a, uint32_t b) { return std::to_string(a) + "-" + std::to_string(b); }

// The window of the font as the program sees it: the glyph of each code and
// the .set file of them.
void MakeWindow(OpenedFont& f) {
  // emplace keeps the entry that is already there, so when two glyphs claim one code the earlier
  // in the font is shown and edited, and the later is left out of the window.
  std::map<uint32_t, const Glyph*> byCode;
  for (const Glyph& g : f.font.glyphs)
    if (auto c = CodeOf(g)) byCode.emplace(*c, &g);
  // The window holds pointers into f.font.glyphs. Replacing or growing that vector leaves them
  // dangling until this function runs again, and a copied OpenedFont would still point into the
  // original's glyphs.
  f.window.assign(f.last - f.first + 1, nullptr);
  std::vector<const Glyph*> present;
  for (auto it = byCode.lower_bound(f.first); it != byCode.end() && it->first <= f.last; ++it) {
    f.window[it->first - f.first] = it->second;
    present.push_back(it->second);
  }
  const std::string name = outfile::ShownPath(f.choice.path);
  if (present.empty()) {
    Refuse(convert::ExitData, name + ": no glyph has a code in " + Codes(f.first, f.last) + " (its codes are " +
                                  Codes(byCode.begin()->first, byCode.rbegin()->first) + "; --range A-B chooses)");
  }
  // The cell is measured over the glyphs in the window only, so an oversized glyph elsewhere in
  // the font does not stop a narrower range from being edited.
  f.cell = convert::CellOf(f.font, present);
  if (f.cell.width > MaxSide || f.cell.height > MaxSide || f.cell.width <= 0 || f.cell.height <= 0) {
    Refuse(convert::ExitData, name + ": the glyphs of codes " + Codes(f.first, f.last) + " need a cell of " +
                                  std::to_string(f.cell.width) + " x " + std::to_string(f.cell.height) +
                                  " pixels; tegn edits glyphs of at most 36 x 36");
  }
  // A .set code is one byte. A window that ends at 255 or below keeps its own codes; one that
  // reaches higher is numbered from 0, so codes 9472 to 9599 appear to the program as 0 to 127.
  f.setFirst = f.last <= 255 ? static_cast<int>(f.first) : 0;
  const int rowBytes = convert::RowBytes(f.cell.width);
  const std::size_t perGlyph = static_cast<std::size_t>(rowBytes * f.cell.height);
  const std::size_t codes = f.window.size();
  const std::size_t size = 7 + codes * perGlyph;
  // Starting from zero bytes leaves each code without a glyph blank. The header takes 7 bytes: the
  // unpadded size in two bytes, low byte first, the last index (256 codes are stored as 255, which
  // fits a byte), the first code, width, height and bytes per glyph.
  std::string set(size, '\0');
  set[0] = static_cast<char>(size & 0xFF);
  set[1] = static_cast<char>(size >> 8);
  set[2] = static_cast<char>(codes - 1);
  set[3] = static_cast<char>(f.setFirst);
  set[4] = static_cast<char>(f.cell.width);
  set[5] = static_cast<char>(f.cell.height);
  set[6] = static_cast<char>(perGlyph);
  for (std::size_t i = 0; i < codes; ++i) {
    if (!f.window[i]) continue;
    const Bitmap b = convert::InCell(*f.window[i], f.cell);
    std::copy(b.bits.begin(), b.bits.end(), set.begin() + static_cast<std::ptrdiff_t>(7 + i * perGlyph));
  }
  // The file is padded with zeros up to a whole number of records, while the size in the header
  // stays the unpadded one. Code that needs the glyph data's length must therefore not take it
  // from the string's size.
  set.resize((size + machine::RecordSize - 1) / machine::RecordSize * machine::RecordSize, '\0');
  f.setBytes = std::move(set);
}

// Parses f.source again and rebuilds the window from it. The range first to last is left as it
// was, so the program keeps seeing the same codes after a save.
void ReadFont(OpenedFont& f) {
  f.font = convert::ReadFormat(f.format, f.source, f.settings);
  if (f.font.glyphs.empty()) convert::FailFont(f.choice.path, "the font has no glyphs");
  convert::Complete(f.font, f.settings);
  MakeWindow(f);
}

// The system font as a .set file: 8 x 8, codes 0 to 255.
std::string SystemFontFile() {
  // 2055 is 7 header bytes plus 256 glyphs of 8 bytes, stored low byte first as 7 and 8. The
  // header then gives last index 255, first code 0, and 8 for width, height and bytes per glyph.
  std::string set = {static_cast<char>(2055 & 0xFF), static_cast<char>(2055 >> 8), static_cast<char>(255), 0, 8, 8, 8};
  for (const Glyph8& g : SystemGlyphs()) set.append(g.begin(), g.end());
  set.resize(17 * machine::RecordSize, '\0');
  return set;
}

// The format a save writes: FONT's own, or BDF for one tegn-convert cannot
// write back.
Format WrittenFormat(const OpenedFont& f) {
  return f.save == OpenedFont::Save::Beside ? Format::Bdf : f.format;
}

// Both names lead to the same window. A base that code page 865 cannot express has no name the
// program could type, so then only the start-up name matches.
bool IsEditedName(const OpenedFont& f, std::string_view name) {
  if (machine::SameFileName(name, EditedName)) return true;
  auto cp = machine::Utf8ToCp865(f.base + ".set");
  return cp && machine::SameFileName(name, *cp);
}

// The glyphs of the program's .set file that differ from the window's.
struct Changes {
  std::vector<convert::GlyphEdit> edits;  // of glyphs the font has
  std::vector<std::pair<uint32_t, Bitmap>> added;  // codes the font had no glyph for
};

// True when the header agrees with the window's in all 7 bytes and the data reaches the last
// glyph. The length is a lower bound because padding may follow. ChangesOf relies on this check,
// as it reads each glyph at a fixed place without looking at the length.
bool SameShape(const OpenedFont& f, const std::string& set) {
  return set.size() >= 7 && f.setBytes.size() >= 7 && std::equal(set.begin() + 2, set.begin() + 7, f.setBytes.begin() + 2) &&
         static_cast<uint8_t>(set[0]) == static_cast<uint8_t>(f.setBytes[0]) &&
         static_cast<uint8_t>(set[1]) == static_cast<uint8_t>(f.setBytes[1]) &&
         set.size() >= 7 + f.window.size() * static_cast<uint8_t>(f.setBytes[6]);
}

// Call it only after SameShape has accepted the set. The edits point into f.font.glyphs, so they
// are valid only as long as that font is not replaced.
Changes ChangesOf(const OpenedFont& f, const std::string& set) {
  Changes c;
  const std::size_t per = static_cast<uint8_t>(f.setBytes[6]);
  for (std::size_t i = 0; i < f.window.size(); ++i) {
    const auto from = set.begin() + static_cast<std::ptrdiff_t>(7 + i * per);
    Bitmap now = convert::MakeBitmap(f.cell.width, f.cell.height);
    std::copy(from, from + static_cast<std::ptrdiff_t>(per), now.bits.begin());
    // Bits beyond the glyph's width carry no picture; without clearing them, stray ones would make
    // an untouched glyph count as changed.
    convert::ClearSpareBits(now);
    if (f.window[i]) {
      // The comparison is made against the glyph placed in the common cell, the same form in which
      // the program received it. A glyph wiped blank is still an edit and stays in the font; a
      // code that had no glyph gets one only when something is drawn there.
      if (convert::InCell(*f.window[i], f.cell).bits != now.bits) c.edits.push_back({f.window[i], std::move(now)});
    } else if (!convert::IsBlank(now)) {
      c.added.emplace_back(f.first + static_cast<uint32_t>(i), std::move(now));
    }
  }
  return c;
}

// The font with the changes drawn in: each changed glyph becomes the cell.
convert::Font Edited(const OpenedFont& f, const Changes& c) {
  // The copy has its glyphs in the same order as f.font, so a glyph's distance from the start of
  // the old array is its index in the new one. That holds only until glyphs are sorted, which is
  // why the edits come first.
  convert::Font font = f.font;
  for (const convert::GlyphEdit& e : c.edits) {
    Glyph& g = font.glyphs[static_cast<std::size_t>(e.glyph - f.font.glyphs.data())];
    g.bitmap = e.pixels;
    // The new bitmap is the whole cell, so its offsets must be the cell's too; with the old
    // glyph's offsets the drawing would shift. The advance of an existing glyph is kept, while an
    // added one below gets the cell's width.
    g.xoff = f.cell.left;
    g.yoff = f.cell.bottom;
    g.source = {};
  }
  for (const auto& [code, pixels] : c.added) {
    Glyph g;
    g.code = code;
    g.bitmap = pixels;
    g.xoff = f.cell.left;
    g.yoff = f.cell.bottom;
    g.advance = f.cell.width;
    if (font.encoding && code <= 255)
      if (auto u = convert::ToUnicode(*font.encoding, static_cast<uint8_t>(code))) g.unicode.emplace_back(1, *u);
    font.glyphs.push_back(std::move(g));
  }
  // Added glyphs move to their place by code. Glyphs without a code sort last, and the stable sort
  // keeps them, and any that share a code, in their former order.
  std::stable_sort(font.glyphs.begin(), font.glyphs.end(), [](const Glyph& a, const Glyph& b) {
    return a.code.value_or(UINT32_MAX) < b.code.value_or(UINT32_MAX);
  });
  return font;
}

// Success is an empty return, and `why` is touched only on failure. It must be empty on entry, or
// a file that was written would be taken for a failed save.
std::string Written(const std::string& path, std::string_view bytes, std::string& why) {
  const outfile::Result r = outfile::WriteWhole(path, bytes);
  if (r.outcome != outfile::Outcome::Written) why = outfile::ShownPath(path) + ": not saved: " + r.why;
  return why;
}

// Works on a copy of the settings so that f.settings keeps FONT's own path as its output.
// Compression follows the output's name, not whether FONT was packed.
std::string WriterBytes(Format to, const convert::Font& font, const OpenedFont& f, const std::string& output) {
  convert::Settings s = f.settings;
  s.output = output;
  std::vector<std::string> notes;
  const std::string bytes = convert::WriteFormat(to, font, s, notes);
  return convert::IsGzipPath(output) ? convert::Gzip(bytes) : bytes;
}

// Saves under FONT's own names. A changed shape is refused first, because glyphs of another size
// or count cannot be matched to the window. Then the file on the disk is compared with what this
// run knows of it, and only after that is anything written.
uint16_t SaveEdited(OpenedFont& f, const std::string& set, std::string& why) {
  const std::string shown = outfile::ShownPath(f.choice.path);
  if (!SameShape(f, set)) {
    why = shown + ": not saved: the font is no longer its " + Codes(f.first, f.last) + " window of " +
          std::to_string(f.cell.width) + " x " + std::to_string(f.cell.height) +
          " glyphs; fontNavn gives it a name of its own";
    return DiskWrite;
  }
  Changes c = ChangesOf(f, set);
  if (f.save == OpenedFont::Save::Beside) {
    const fs::path target = f.folder / (f.base + ".bdf");
    const std::optional<std::string> there = BytesOnDisk(target.string());
    // An existing BASE.bdf is replaced only if it still holds what this run wrote. Before the
    // first save besideWritten is empty and equals no content, so a file found there then is left
    // alone.
    if (there && there != f.besideWritten) {
      why = outfile::ShownPath(target.string()) + (f.besideWritten ? " was changed on disk since tegn wrote it"
                                                                   : " is there already, and tegn did not write it") +
            ": not saved (fontNavn gives the font another name)";
      return DiskWrite;
    }
    const convert::Font font = Edited(f, c);
    std::string bytes;
    try {
      bytes = WriterBytes(Format::Bdf, font, f, target.string());
    } catch (const convert::Failure& failure) {
      why = failure.message;
      return DiskWrite;
    }
    if (!Written(target.string(), bytes, why).empty()) return DiskWrite;
    f.besideWritten = bytes;
    // The edited font becomes the base for the next comparison, and the window is rebuilt because
    // its pointers referred to the glyphs just replaced.
    f.font = font;
    MakeWindow(f);
    return 0;
  }
  const std::optional<std::string> now = BytesOnDisk(f.choice.path);
  // The comparison uses the bytes as stored, still packed for a gzip file. It comes before the
  // test for no changes, so a save with nothing to write also reports that the file differs or
  // cannot be read.
  if (!now || *now != f.onDisk) {
    why = shown + " was changed on disk since tegn read it: not saved (fontNavn and Gem font save the font "
                  "under another name)";
    return DiskWrite;
  }
  if (c.edits.empty() && c.added.empty()) return 0;  // FONT stays as it is
  std::string unpacked;
  try {
    if (f.save == OpenedFont::Save::Whole) {
      convert::Settings s = f.settings;
      s.output = f.choice.path;
      std::vector<std::string> notes;
      unpacked = convert::WriteFormat(f.format, Edited(f, c), s, notes);
    } else {
      std::vector<convert::GlyphAdd> added;
      for (const auto& [code, pixels] : c.added) added.push_back({code, pixels});
      // The rewriting takes the source bytes, the font parsed from them and edits pointing into
      // that font, so these three must belong together.
      unpacked = convert::RewriteGlyphs(f.format, f.source, f.font, f.cell, c.edits, added, f.settings);
    }
  } catch (const convert::Failure& failure) {
    why = failure.message + ": not saved";
    return DiskWrite;
  }
  const std::string bytes = f.packed ? convert::Gzip(unpacked) : unpacked;
  if (!Written(f.choice.path, bytes, why).empty()) return DiskWrite;
  // The written bytes become the new reference for the check above. The font is then parsed again
  // from the unpacked bytes, so that source, glyphs and window agree when the next save rewrites
  // glyphs.
  f.onDisk = bytes;
  f.source.bytes = unpacked;
  try {
    ReadFont(f);
  } catch (const convert::Failure& failure) {
    why = failure.message;
    return DiskWrite;
  }
  return 0;
}

// With an unchanged shape the new file gets the full font with the edits drawn in, including
// glyphs outside the window. With another shape only the glyphs of the .set file are taken. The
// opened font is not altered, so a later save under FONT's name still finds the same changes.
uint16_t SaveOther(OpenedFont& f, const fs::path& target, const std::string& set, std::string& why) {
  convert::Font font;
  try {
    if (SameShape(f, set)) {
      font = Edited(f, ChangesOf(f, set));
    } else {
      convert::Source src{target.string(), set, false};
      font = convert::ReadSet(src);
      convert::Complete(font, f.settings);
    }
    const auto to = convert::FormatOfPath(target.string());
    const std::string bytes = WriterBytes(to ? *to : WrittenFormat(f), font, f, target.string());
    if (!Written(target.string(), bytes, why).empty()) return DiskWrite;
  } catch (const convert::Failure& failure) {
    why = failure.message + ": not saved";
    return DiskWrite;
  }
  return 0;
}

}  // namespace

// "32-126" gives 32 and 126. The order is not checked here: "126-32" passes, and OpenFontFile
// refuses it.
std::optional<std::pair<uint32_t, uint32_t>> ParseRange(std::string_view text) {
  const std::size_t dash = text.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const auto a = cmdline::Integer(std::string(text.substr(0, dash)), 0, convert::MaxCode);
  const auto b = cmdline::Integer(std::string(text.substr(dash + 1)), 0, convert::MaxCode);
  if (!a || !b) return std::nullopt;
  return std::pair{static_cast<uint32_t>(*a), static_cast<uint32_t>(*b)};
}

OpenedFont OpenFontFile(const FontChoice& choice) {
  OpenedFont f;
  f.choice = choice;
  const std::string shown = outfile::ShownPath(choice.path);
  const auto format = convert::FormatOfPath(choice.path);
  if (!format) Refuse(convert::ExitUsage, "cannot tell the format of " + shown + " from its name");
  if (!convert::RowOf(*format).read)
    Refuse(convert::ExitUsage, std::string(convert::FormatName(*format)) + " can be written but not read");
  f.format = *format;
  if (choice.range) {
    const auto [a, b] = *choice.range;
    // This test must come before the subtraction, which is unsigned and would wrap for a reversed
    // range. 0-255 has a difference of 255 and passes; 0-256 is refused as 257 codes. The message
    // counts in 64 bits so that adding 1 cannot overflow.
    if (b < a) Refuse(convert::ExitUsage, "--range " + Codes(a, b) + ": the first code is after the last");
    if (b - a >= WindowCodes)
      Refuse(convert::ExitUsage, "--range " + Codes(a, b) + " is " + std::to_string(uint64_t{b} - a + 1) +
                                     " codes; a .set font holds at most 256");
  }
  f.settings.size = choice.size;
  f.settings.output = choice.path;
  f.source = convert::ReadInput(choice.path);
  const std::optional<std::string> raw = BytesOnDisk(choice.path);
  f.packed = f.source.unpacked;
  // The file has been read twice, once by the converter and once raw. Both must show the same
  // content, or later saves would compare the disk with bytes the font was not parsed from.
  if (!raw || (f.packed ? convert::Gunzip(convert::Source{choice.path, *raw, false}) : *raw) != f.source.bytes)
    Refuse(convert::ExitIo, shown + ": changed while tegn read it");
  f.onDisk = *raw;
  std::error_code ec;
  f.folder = fs::absolute(fs::path(choice.path), ec).parent_path();
  if (ec) f.folder = fs::path(choice.path).parent_path();
  f.base = BaseOf(choice.path);
  // A PSF file is written back in its own version.
  if (f.format == Format::Psf2 && f.source.bytes.size() >= 2 && static_cast<uint8_t>(f.source.bytes[0]) == 0x36 &&
      static_cast<uint8_t>(f.source.bytes[1]) == 0x04)
    f.format = Format::Psf1;

  f.font = convert::ReadFormat(f.format, f.source, f.settings);
  if (f.font.glyphs.empty()) convert::FailFont(choice.path, "the font has no glyphs");
  convert::Complete(f.font, f.settings);
  if (choice.range) {
    f.first = choice.range->first;
    f.last = choice.range->second;
  } else {
    // Without a range the window starts at the lowest code and ends at the highest, or 255 codes
    // further on if that is sooner: codes 32 to 8364 give 32 to 287. If no glyph has a code, low
    // stays above high. The end is computed in 64 bits so that a large low cannot wrap.
    uint32_t low = UINT32_MAX, high = 0;
    for (const Glyph& g : f.font.glyphs)
      if (auto c = CodeOf(g)) low = std::min(low, *c), high = std::max(high, *c);
    if (low > high) convert::FailFont(choice.path, "no glyph has a code");
    f.first = low;
    f.last = std::min<uint64_t>(high, uint64_t{low} + WindowCodes - 1);
  }
  MakeWindow(f);

  if (convert::RewritesInPlace(f.format)) {
    f.save = OpenedFont::Save::InPlace;
  } else {
    // Beside is the fallback. It gives way to Whole only when writing the unedited font yields
    // exactly the source bytes, which shows that the writer drops nothing from this file; a writer
    // that fails leaves the fallback in place.
    f.save = OpenedFont::Save::Beside;
    if (convert::RowOf(f.format).write && f.format != Format::Ttf && f.format != Format::Otb) {
      // A writer that gives back FONT's own bytes may write it whole.
      try {
        std::vector<std::string> notes;
        if (convert::WriteFormat(f.format, f.font, f.settings, notes) == f.source.bytes) f.save = OpenedFont::Save::Whole;
      } catch (const convert::Failure&) {
      }
    }
  }
  return f;
}

std::string SaveNotice(const OpenedFont& f) {
  if (f.save != OpenedFont::Save::Beside) return "";
  return "tegn: " + outfile::ShownPath(f.choice.path) + " (" + convert::FormatName(f.format) +
         ") is not written back: \"Gem font\" writes " + outfile::ShownPath((f.folder / (f.base + ".bdf")).string());
}

// A slash is refused so that the result stays directly in FONT's folder. "NEW.set" keeps its stem
// and takes the ending of the written format, plus ".gz" if FONT was packed; a bare ".set" has no
// stem and is not accepted that way. A name with another font ending is used as it stands if that
// format can be written.
std::optional<fs::path> SavedPathOf(const OpenedFont& f, std::string_view name) {
  const std::string utf8 = machine::Cp865ToUtf8(name, false);
  if (utf8.empty() || utf8.find('/') != std::string::npos) return std::nullopt;
  const std::string lower = convert::Lower(utf8);
  if (convert::EndsWith(lower, ".set") && utf8.size() > 4) {
    if (f.format == Format::Set) return std::nullopt;  // a .set font is the program's own file
    const char* ending = convert::RowOf(WrittenFormat(f)).ending;
    return f.folder / (utf8.substr(0, utf8.size() - 4) + "." + ending + (f.packed ? ".gz" : ""));
  }
  const auto to = convert::FormatOfPath(utf8);
  if (to && *to != Format::Set && convert::RowOf(*to).write && *to != Format::CSource) return f.folder / utf8;
  return std::nullopt;
}

uint16_t SaveProgramFile(OpenedFont& f, std::string_view name, const std::string& bytes, std::string& why) {
  try {
    // The edited names are tested first: SavedPathOf would also accept "normal.set" for most
    // formats and send the edits to a new file instead of FONT.
    if (IsEditedName(f, name)) return SaveEdited(f, bytes, why);
    if (auto target = SavedPathOf(f, name)) return SaveOther(f, *target, bytes, why);
  } catch (const std::bad_alloc&) {
    why = outfile::ShownPath(f.choice.path) + ": not saved: out of memory";
    return DiskWrite;
  }
  why = "no file to save " + machine::Cp865ToUtf8(name, false) + " in";
  return DiskWrite;
}

// The callbacks hold f by reference, so it must outlive the returned folder and stay where it is;
// `report` is copied and may be empty.
machine::HostFolder FolderOf(OpenedFont& f, std::function<void(const std::string&)> report) {
  machine::HostFolder h;
  h.read = [&f](std::string_view name) -> std::optional<std::string> {
    if (IsEditedName(f, name)) return f.setBytes;
    if (machine::SameFileName(name, SystemFontName)) return SystemFontFile();
    return std::nullopt;
  };
  // Accepts the same two kinds of name that SaveProgramFile can route, so a change to one must be
  // made in the other.
  h.takes = [&f](std::string_view name) { return IsEditedName(f, name) || SavedPathOf(f, name).has_value(); };
  h.write = [&f, report](std::string_view name, const std::string& bytes) -> uint16_t {
    std::string why;
    const uint16_t e = SaveProgramFile(f, name, bytes, why);
    if (e != 0 && report) report(why);  // the editor rings the bell for a failed save
    return e;
  };
  return h;
}

}  // namespace hosts
