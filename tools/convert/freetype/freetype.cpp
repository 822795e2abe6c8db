// Fonts that FreeType opens: TrueType and OpenType (outlines or strikes),
// Type 1, PCF, Windows .fnt and .fon, WOFF. Outline fonts are rasterised at
// the asked pixel size, one bit a pixel with hinting; bitmap fonts give the
// strike of that size. Every glyph that a character of the font's character
// map reaches becomes a glyph of the model, in the font's glyph order, with
// all the characters that reach it.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_FONT_FORMATS_H
#include FT_BDF_H
#include FT_WINFONTS_H

#include <algorithm>
#include <array>
#include <cctype>
#include <map>

#include "tools/convert/formats.h"
#include "tools/convert/freetype/freetype.h"
#include "tools/convert/freetype/freetypenames.h"
#include "tools/convert/limits.h"
#include "tools/convert/pcf/pcf.h"
#include "tools/convert/words.h"

namespace convert {

namespace {

std::string ErrorText(FT_Error e) {
  switch (e) {
    case FT_Err_Unknown_File_Format:
      return "not a font file that FreeType knows";
    case FT_Err_Invalid_Stream_Read:
    case FT_Err_Invalid_Stream_Seek:
    case FT_Err_Invalid_Stream_Skip:
    case FT_Err_Invalid_Stream_Operation:
      return "not a font file that FreeType knows, or one cut short";
    case FT_Err_Invalid_File_Format:
      return "a font file that FreeType finds broken";
    case FT_Err_Invalid_Table:
    case FT_Err_Invalid_Offset:
    case FT_Err_Invalid_Glyph_Format:
    case FT_Err_Invalid_Outline:
      return "a table or glyph that FreeType finds broken";
    case FT_Err_Array_Too_Large:
      return "a table or glyph larger than FreeType takes";
    case FT_Err_Unimplemented_Feature:
      return "a feature that FreeType cannot handle";
    case FT_Err_Out_Of_Memory:
      return "FreeType ran out of memory";
    default:
      break;
  }
  const char* text = FT_Error_String(e);
  return text ? std::string(text) : "FreeType error " + Num(e);
}

// FreeType's library, started once for the process: every read opens its
// own face in it (starting the library sets up all its modules, which took
// longer than reading a small font).
struct Library {
  FT_Library library = nullptr;
  FT_Error error = 0;
  Library() { error = FT_Init_FreeType(&library); }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  ~Library() {
    if (library) FT_Done_FreeType(library);
  }
};

// The library and the face, the face released on every way out.
struct Face {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  Face() = default;
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;
  ~Face() {
    if (face) FT_Done_Face(face);
  }
};

uint32_t Word32At(std::string_view bytes, std::size_t at) {
  uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
  return v;
}

// An sfnt font (TrueType, OpenType, one of a collection) whose tables do
// not all lie whole in the file is one cut short. FreeType leaves such a
// table out, or clips it, and draws the font without it, so the check is
// made here on the table directory of the font about to be opened: the
// header's table count at byte 4, then 16 bytes a table, its offset and
// length at 8 and 12. A collection lists its fonts' directories from byte 12.
void CheckTablesWhole(const Source& src, FT_Long index) {
  const std::string_view b = src.bytes;
  if (b.size() < 12) return;  // FreeType says what such a file is
  std::size_t dir = 0;
  if (b.substr(0, 4) == "ttcf") {
    const std::size_t at = 12 + 4 * static_cast<std::size_t>(index);
    if (static_cast<uint64_t>(index) >= Word32At(b, 8)) return;  // FreeType refuses the index
    if (at + 4 > b.size()) FailAtByte(src, at, "the collection's list of fonts is cut short");
    dir = Word32At(b, at);
  } else if (const uint32_t v = Word32At(b, 0); v != 0x00010000 && v != 0x4F54544F && v != 0x74727565) {
    return;  // not TrueType, 'OTTO' or 'true': another format FreeType knows
  }
  if (uint64_t{dir} + 12 > b.size()) FailAtByte(src, dir, "a font's table directory lies past the file's end");
  const auto tables = static_cast<std::size_t>(Word32At(b, dir + 4) >> 16);
  for (std::size_t t = 0; t < tables; ++t) {
    const std::size_t entry = dir + 12 + 16 * t;
    if (entry + 16 > b.size()) FailAtByte(src, entry, "the table directory is cut short");
    const uint64_t end = uint64_t{Word32At(b, entry + 8)} + Word32At(b, entry + 12);
    if (end > b.size()) {
      FailAtByte(src, entry, "table '" + Shown(b.substr(entry, 4)) + "' runs to byte " + Num(end) +
                                 ", past the file's end at byte " + Num(b.size()) + ": the file is cut short");
    }
  }
}

void Open(Face& f, const Source& src, FT_Long index) {
  if (f.face) {
    FT_Done_Face(f.face);
    f.face = nullptr;
  }
  CheckTablesWhole(src, index);
  const FT_Error e =
      FT_New_Memory_Face(f.library, reinterpret_cast<const FT_Byte*>(src.bytes.data()),
                         static_cast<FT_Long>(src.bytes.size()), index, &f.face);
  if (e) Fail(ExitData, src.name + ": " + ErrorText(e));
}

int StrikeSize(const FT_Bitmap_Size& s) {
  // The strike's pixel size; some formats state only its height.
  return s.y_ppem ? static_cast<int>((s.y_ppem + 32) >> 6) : s.height;
}

std::string SizesOf(FT_Face face) {
  std::string out;
  for (FT_Int i = 0; i < face->num_fixed_sizes; ++i) {
    if (i) out += ", ";
    out += Num(StrikeSize(face->available_sizes[i]));
  }
  return out;
}

// The strike of the size, or -1.
int FindStrike(FT_Face face, int size) {
  for (FT_Int i = 0; i < face->num_fixed_sizes; ++i) {
    if (StrikeSize(face->available_sizes[i]) == size || face->available_sizes[i].height == size) return i;
  }
  return -1;
}

// Picks the face (a .fon and a .ttc hold several) and its size.
void Choose(Face& f, const Source& src, std::optional<int> size) {
  const FT_Long faces = f.face->num_faces;
  std::string strikes;
  for (FT_Long index = 0; index < faces; ++index) {
    if (index > 0) Open(f, src, index);
    FT_Face face = f.face;
    if (face->num_fixed_sizes > 0) {
      int strike = -1;
      if (size) {
        strike = FindStrike(face, *size);
      } else if (face->num_fixed_sizes == 1 && !FT_IS_SCALABLE(face) && faces == 1) {
        strike = 0;
      } else if (face->num_fixed_sizes == 1 && FT_IS_SCALABLE(face)) {
        strike = 0;  // the size the font was drawn for
      }
      if (strike >= 0) {
        const FT_Error e = FT_Select_Size(face, strike);
        if (e) Fail(ExitData, src.name + ": strike of " + Num(StrikeSize(face->available_sizes[strike])) +
                                  " pixels: " + ErrorText(e));
        return;
      }
      if (!strikes.empty()) strikes += ", ";
      strikes += SizesOf(face);
    }
    if (FT_IS_SCALABLE(face) && size) {
      const FT_Error e = FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(*size));
      if (e) Fail(ExitData, src.name + ": FreeType cannot give " + Num(*size) + " pixels: " + ErrorText(e));
      return;
    }
    if (FT_IS_SCALABLE(face) && !size) {
      Fail(ExitUsage, src.name + ": an outline font; --size N says how many pixels high to draw it");
    }
  }
  if (size) {
    Fail(ExitData, src.name + ": no strike of " + Num(*size) + " pixels; the font has " + strikes);
  }
  Fail(ExitUsage, src.name + ": strikes of " + strikes + " pixels; --size N picks one");
}

Bitmap BitmapOf(const FT_Bitmap& b) {
  Bitmap out = MakeBitmap(static_cast<int>(b.width), static_cast<int>(b.rows));
  for (unsigned y = 0; y < b.rows; ++y) {
    const unsigned char* row = b.buffer + static_cast<std::ptrdiff_t>(y) * b.pitch;
    for (unsigned x = 0; x < b.width; ++x) {
      const bool on = b.pixel_mode == FT_PIXEL_MODE_MONO ? (row[x / 8] & (0x80u >> (x % 8))) != 0
                      : b.pixel_mode == FT_PIXEL_MODE_GRAY ? row[x] >= 128
                                                           : false;
      if (on) SetPixel(out, static_cast<int>(x), static_cast<int>(y));
    }
  }
  return out;
}

// The charset a font without a Unicode character map declares: a PCF or
// BDF font's CHARSET_REGISTRY and CHARSET_ENCODING, a Windows font's
// charset byte, a Macintosh character map. The name is empty when it
// declares none; the encoding is empty when none here maps it.
struct Declared {
  std::string name;
  std::optional<Encoding> encoding;
};

// The Windows code page of a .fnt font's charset byte.
const char* WindowsCodePage(FT_Byte charset) {
  switch (charset) {
    case FT_WinFNT_ID_CP1252:
      return "cp1252";
    case FT_WinFNT_ID_CP1250:
      return "cp1250";
    case FT_WinFNT_ID_CP1251:
      return "cp1251";
    case FT_WinFNT_ID_CP1253:
      return "cp1253";
    case FT_WinFNT_ID_CP1254:
      return "cp1254";
    case FT_WinFNT_ID_CP1255:
      return "cp1255";
    case FT_WinFNT_ID_CP1256:
      return "cp1256";
    case FT_WinFNT_ID_CP1257:
      return "cp1257";
    case FT_WinFNT_ID_CP874:
      return "cp874";
    case FT_WinFNT_ID_OEM:
      return "cp437";
    default:
      return nullptr;
  }
}

Declared DeclaredCharset(FT_Face face) {
  Declared d;
  const char* encoding = nullptr;
  const char* registry = nullptr;
  if (FT_Get_BDF_Charset_ID(face, &encoding, &registry) == 0 && registry && *registry) {
    const std::string r = registry, e = encoding ? encoding : "";
    const std::string upper = Upper(r);
    if (upper == "ISO10646" || upper == "UNICODE") return d;
    d.name = r + (e.empty() ? "" : "-" + e);
    d.encoding = EncodingOfCharset(r, e, face->family_name ? face->family_name : "");
    return d;
  }
  FT_WinFNT_HeaderRec header;
  if (FT_Get_WinFNT_Header(face, &header) == 0) {
    if (const char* page = WindowsCodePage(header.charset)) {
      d.name = std::string("Windows charset ") + Num(header.charset);
      d.encoding = EncodingByName(page);
    } else {
      d.name = std::string("Windows charset ") + Num(header.charset);
    }
    return d;
  }
  if (face->charmap && face->charmap->encoding == FT_ENCODING_APPLE_ROMAN) {
    d.name = "Mac Roman";
    d.encoding = EncodingByName("macintosh");
  }
  return d;
}

// What the face says of the whole font at the chosen size: its kind, name
// and line.
void ReadFaceMetrics(const Source& src, FT_Face face, Font& font) {
  const char* kind = FT_Get_Font_Format(face);
  const bool outlines = FT_IS_SCALABLE(face) && FindStrike(face, face->size->metrics.y_ppem) < 0;
  font.format = std::string(kind ? kind : "font") + " (FreeType, " + Num(face->size->metrics.y_ppem) +
                " pixels" + (outlines ? ", rasterised)" : ", strike)");
  font.name = face->family_name ? face->family_name : "";
  if (face->style_name && std::string_view(face->style_name) != "Regular") {
    font.name += std::string(font.name.empty() ? "" : " ") + face->style_name;
  }
  // The line from the metrics of the size, rounded outwards to pixels.
  font.ascent = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
  font.descent = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
  if (std::abs(font.ascent) > MaxSide || std::abs(font.descent) > MaxSide) {
    FailFont(src.name, "the line's ascent " + Num(font.ascent) + " and descent " + Num(font.descent) +
                           " at this size are more than the " + Num(MaxSide) + " pixels a font may have");
  }
}

// The character map the glyphs' codes come from: Unicode's where the font
// has one and declares no charset of its own, else the font's first.
struct Charmap {
  bool unicode = false;
  Declared declared;
};

Charmap SelectCharmap(FT_Face face) {
  Charmap m;
  m.unicode = FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0;
  if (!m.unicode && face->num_charmaps > 0) FT_Set_Charmap(face, face->charmaps[0]);
  // A charset the font declares, even where FreeType reads its codes as
  // Unicode (ISO 8859-1, ASCII): the codes stay the charset's.
  m.declared = DeclaredCharset(face);
  if (m.unicode && !m.declared.encoding) m.declared = Declared{};
  if (!m.declared.name.empty()) m.unicode = false;
  return m;
}

// Every glyph that a code of the character map reaches, with its codes.
using GlyphCodes = std::map<FT_UInt, std::vector<FT_ULong>>;

GlyphCodes CodesOf(const Source& src, FT_Face face) {
  GlyphCodes codes;
  FT_UInt index = 0;
  for (FT_ULong c = FT_Get_First_Char(face, &index); index != 0; c = FT_Get_Next_Char(face, c, &index)) {
    codes[index].push_back(c);
  }
  if (codes.empty()) FailFont(src.name, "no character of the font's character map reaches a glyph");
  if (codes.size() > MaxGlyphs) {
    FailFont(src.name, Num(codes.size()) + " glyphs, more than " + GlyphLimitText());
  }
  std::size_t characters = 0;
  for (const auto& [glyphIndex, chars] : codes) characters += chars.size();
  if (characters > MaxCharacters) {
    FailFont(src.name, Num(characters) + " characters, more than " + CharacterLimitText());
  }
  return codes;
}

// What the font's codes are: Unicode, a declared charset's (its characters,
// or none), or bytes of its own.
void SetCharset(const Source& src, const Charmap& m, const GlyphCodes& codes, Font& font) {
  font.charset = m.unicode ? "Unicode (FreeType's character map)" : "the font's own codes";
  if (!m.declared.name.empty()) {
    // The codes are the declared charset's: its characters, or none.
    font.declaredCharset = m.declared.name;
    font.charsetCodes = true;
    font.encoding = m.declared.encoding;
    font.charset = m.declared.name;
    if (m.declared.encoding) {
      font.charset += std::string(" (mapped as ") + EncodingName(*m.declared.encoding) + ")";
    } else {
      NoteUnmappedCharset(font, src.name);
    }
  } else {
    font.byteCoded = !m.unicode && codes.rbegin()->second.back() <= 255 &&
                     std::all_of(codes.begin(), codes.end(), [](const auto& c) { return c.second.back() <= 255; });
    if (font.byteCoded) font.charset.clear();
  }
}

// The glyph's PostScript name, where the font has them.
std::string GlyphName(FT_Face face, FT_UInt glyphIndex) {
  char name[64];
  if (FT_HAS_GLYPH_NAMES(face) && FT_Get_Glyph_Name(face, glyphIndex, name, sizeof name) == 0) return name;
  return "";
}

// The characters of a glyph's codes: the codes themselves in a Unicode
// character map, a declared charset's characters of them (each once), or
// none.
std::vector<std::u32string> CharactersOf(const Charmap& m, const std::vector<FT_ULong>& chars) {
  std::vector<std::u32string> out;
  if (m.unicode) {
    for (FT_ULong c : chars) out.emplace_back(1, static_cast<char32_t>(c));
  } else if (m.declared.encoding) {
    for (FT_ULong c : chars) {
      const auto u = c <= MaxCode ? CharacterOf(*m.declared.encoding, static_cast<uint32_t>(c)) : std::nullopt;
      if (u && std::find(out.begin(), out.end(), std::u32string(1, *u)) == out.end()) out.emplace_back(1, *u);
    }
  }
  return out;
}

// What the glyphs read so far take, against the limits.
struct GlyphCost {
  std::size_t bytes = 0;
  uint64_t pixels = 0;
};

// One glyph, rendered one bit a pixel at the chosen size.
Glyph LoadGlyph(const Source& src, FT_Face face, const Charmap& m, FT_UInt glyphIndex,
                const std::vector<FT_ULong>& chars, GlyphCost& cost) {
  const FT_Error e = FT_Load_Glyph(face, glyphIndex, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO);
  if (e) {
    Glyph named;
    named.code = static_cast<uint32_t>(chars.front());
    if (m.unicode) named.unicode.emplace_back(1, static_cast<char32_t>(chars.front()));
    named.name = GlyphName(face, glyphIndex);
    FailFont(src.name, "glyph " + Num(glyphIndex) + " (" + GlyphLabel(named) + "): FreeType cannot load it: " +
                           ErrorText(e));
  }
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& b = slot->bitmap;
  if (b.width > MaxSide || b.rows > MaxSide || std::abs(slot->bitmap_left) > MaxSide ||
      std::abs(slot->bitmap_top) > MaxSide || std::abs(slot->advance.x >> 6) > MaxSide) {
    FailFont(src.name, "glyph " + Num(glyphIndex) + " is " + Num(b.width) + " x " + Num(b.rows) +
                           " pixels, more than the " + Num(MaxSide) + " a glyph may have");
  }
  cost.bytes += static_cast<std::size_t>(RowBytes(static_cast<int>(b.width))) * b.rows + sizeof(Glyph);
  cost.pixels += static_cast<uint64_t>(b.width) * b.rows;
  if (cost.bytes > MaxOutputBytes || cost.pixels > MaxFontPixels) {
    FailFont(src.name, "the glyphs at this size take more than " + PixelLimitText());
  }
  Glyph g;
  g.code = static_cast<uint32_t>(chars.front());
  g.unicode = CharactersOf(m, chars);
  g.name = GlyphName(face, glyphIndex);
  g.bitmap = BitmapOf(b);
  g.xoff = slot->bitmap_left;
  g.yoff = slot->bitmap_top - static_cast<int>(b.rows);
  g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
  return g;
}

}  // namespace

Font ReadFreetype(const Source& src, std::optional<int> size) {
  static const Library library;
  if (library.error) Fail(ExitIo, "FreeType cannot start: " + ErrorText(library.error));
  Face f;
  f.library = library.library;
  Open(f, src, 0);
  Choose(f, src, size);
  FT_Face face = f.face;

  Font font;
  ReadFaceMetrics(src, face, font);
  const Charmap charmap = SelectCharmap(face);
  const GlyphCodes codes = CodesOf(src, face);
  SetCharset(src, charmap, codes, font);

  font.glyphs.reserve(codes.size());
  GlyphCost cost;
  for (const auto& [glyphIndex, chars] : codes) {
    font.glyphs.push_back(LoadGlyph(src, face, charmap, glyphIndex, chars, cost));
  }
  if (IsPcf(src.bytes)) {
    ReadPcfProperties(src, font);
  } else {
    ReadSfntProperties(face, font);
  }
  // Glyph 0 of most formats is the one drawn for missing characters.
  const long long unreached =
      static_cast<long long>(face->num_glyphs) - static_cast<long long>(codes.size()) - (codes.count(0) ? 0 : 1);
  if (unreached > 0) {
    font.notes.push_back(src.name + ": " + Num(unreached) +
                         " glyphs that no character reaches were left out");
  }
  return font;
}

Font ReadFreetypeFile(const Source& src, const Settings& s) { return ReadFreetype(src, s.size); }

}  // namespace convert
