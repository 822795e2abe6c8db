// The converter's front door to FreeType (TrueType, OpenType, PCF, Windows
// fonts and the rest, drawn at 16 pixels or read from that strike): any
// bytes give a sound font or the one-line data error, the other writers
// take the font as for every reader, and the .ttf and .otb written of it
// read back through FreeType with every glyph.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/convertfuzz.h"
#include "tools/convert/freetype/freetype.h"
#include "tools/convert/sfnt/sfnt.h"

namespace {

constexpr int Size = 16;
// The reader's twin target stops after the reader.
#ifdef TEGN_FUZZ_READER_ONLY
constexpr bool RoundTrips = false;
#else
constexpr bool RoundTrips = true;
#endif

void RoundTrip(const convert::Font& read) {
  convert::Font font = read;
  convert::Complete(font, convert::Settings{});
  const convert::Cell cell = convert::CellOf(font, convert::AllGlyphs(font));
  if (font.glyphs.empty() || font.glyphs.size() > 256 || cell.width > 64 || cell.height > 64) return;
  for (const bool otb : {false, true}) {
    std::vector<std::string> notes;
    std::string bytes;
    const convert::SfntOptions o{"", otb ? "out.otb" : "out.ttf"};
    try {
      bytes = otb ? convert::WriteOtb(font, o, notes) : convert::WriteTtf(font, o, notes);
    } catch (const convert::Failure& f) {
      if (f.status != convert::ExitData) convertfuzz::Fail("a writer failed with status " + std::to_string(f.status));
      continue;
    }
    convert::Font back;
    try {
      back = convert::ReadFreetype(convert::Source{"written", bytes, false}, font.ascent + font.descent);
    } catch (const convert::Failure& f) {
      convertfuzz::Fail(std::string("FreeType refuses what the writer made (") + (otb ? "otb" : "ttf") +
                        "): " + f.message);
    }
    convertfuzz::CheckModel(back);
    if (back.glyphs.size() > font.glyphs.size()) convertfuzz::Fail("glyphs gained through an sfnt font");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const convert::Source src = convertfuzz::SourceOf("fuzz.ttf", data, size);
  convert::Font font;
  bool read = false;
  convertfuzz::Exercise(src, [&] {
    if (!RoundTrips) return convert::ReadFreetype(src, Size);  // no copy kept
    font = convert::ReadFreetype(src, Size);
    read = true;
    return font;
  });
  if (read && RoundTrips) RoundTrip(font);
  // As tegn-convert reads it without --size: a font of one strike gives it,
  // an outline font or one of several strikes asks for the size.
  if (RoundTrips) {
    convertfuzz::Exercise(src, [&] { return convert::ReadFreetypeFile(src, convert::Settings{}); },
                          convert::ExitUsage);
  }
  return 0;
}
