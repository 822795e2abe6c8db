// Shared by the converter's fuzz targets: a reader's result must be a sound
// font, bad input must fail only with the one-line data error, and whatever
// a writer makes of a font its reader must take back.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tools/convert/formats.h"
#include "tools/convert/tool.h"

namespace convertfuzz {

[[noreturn]] inline void Fail(const std::string& what) {
  std::fprintf(stderr, "convert fuzz: %s\n", what.c_str());
  std::abort();
}

inline convert::Source SourceOf(const char* name, const uint8_t* data, size_t size) {
  return convert::Source{name, std::string(reinterpret_cast<const char*>(data), size), false};
}

inline void CheckModel(const convert::Font& font) {
  for (const convert::Glyph& g : font.glyphs) {
    const convert::Bitmap& b = g.bitmap;
    if (b.width < 0 || b.height < 0 || b.width > convert::MaxSide || b.height > convert::MaxSide) {
      Fail("a glyph side out of range");
    }
    if (b.bits.size() != static_cast<size_t>(convert::RowBytes(b.width)) * static_cast<size_t>(b.height)) {
      Fail("a bitmap of the wrong size");
    }
    const int used = b.width % 8;
    if (used == 0) continue;
    const auto spare = static_cast<uint8_t>(0xFFu >> used);
    const auto stride = static_cast<size_t>(convert::RowBytes(b.width));
    for (size_t at = stride - 1; at < b.bits.size(); at += stride) {
      if (b.bits[at] & spare) Fail("bits set beyond a glyph's width");
    }
  }
}

// Reads the bytes that a writer made, by the format.
inline convert::Font ReadWritten(convert::Format f, const std::string& bytes, const convert::Settings& s) {
  return convert::ReadFormat(f, convert::Source{"written", bytes, false}, s);
}

// A reader fails with the data error; also with `usage` where the settings
// leave out what the input does not say itself (a sheet's cell, a size).
inline void Exercise(const convert::Source& src, const std::function<convert::Font()>& read,
                     int usage = convert::ExitData) {
  convert::Font font;
  try {
    font = read();
  } catch (const convert::Failure& f) {
    if (f.status != convert::ExitData && f.status != usage) {
      Fail("a reader failed with status " + std::to_string(f.status));
    }
    if (f.message.rfind(src.name + ":", 0) != 0) Fail("an error that does not name the file: " + f.message);
    if (f.message.find('\n') != std::string::npos) Fail("an error of more than one line");
    return;
  }
  CheckModel(font);
#ifdef TEGN_FUZZ_READER_ONLY
  // The reader's twin target: the reader is all the time spent.
  return;
#endif
  if (font.glyphs.empty()) return;
  convert::Settings s;
  convert::Complete(font, s);
  // Keep the writers to fonts of a size that fuzzing can afford.
  const convert::Cell cell = convert::CellOf(font, convert::AllGlyphs(font));
  if (cell.width > 40 || cell.height > 40 || font.glyphs.size() > 512) return;
  // A large font goes to one writer, chosen by its input, so that each run
  // stays quick; a small one goes to them all.
  const convert::Format all[] = {convert::Format::Set,    convert::Format::Bdf, convert::Format::Psf1,
                                 convert::Format::Psf2,   convert::Format::Png, convert::Format::Yaff,
                                 convert::Format::CSource};
  const std::size_t count = sizeof all / sizeof all[0];
  const std::size_t one = src.bytes.size() % count;
  for (std::size_t k = 0; k < count; ++k) {
    if (font.glyphs.size() > 64 && k != one) continue;
    const convert::Format to = all[k];
    s.output = "out";
    s.cell = std::pair{cell.width, cell.height};
    std::vector<std::string> notes;
    std::string bytes;
    try {
      bytes = convert::FontFileBytes(font, to, s, notes);
    } catch (const convert::Failure& f) {
      if (f.status != convert::ExitData) {
        Fail("a writer failed with status " + std::to_string(f.status) + ": " + f.message);
      }
      continue;
    }
    if (to == convert::Format::CSource) continue;
    convert::Font back;
    try {
      back = ReadWritten(to, bytes, s);
    } catch (const convert::Failure& f) {
      Fail(std::string("the reader refuses what the writer made (") + convert::FormatName(to) +
           "): " + f.message);
    }
    CheckModel(back);
    const bool keepsCount =
        to == convert::Format::Bdf || to == convert::Format::Yaff || to == convert::Format::Png;
    if (keepsCount && back.glyphs.size() != font.glyphs.size()) {
      Fail(std::string("glyphs lost through ") + convert::FormatName(to));
    }
  }
}

}  // namespace convertfuzz
