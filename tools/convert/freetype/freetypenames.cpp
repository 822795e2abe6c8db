// What a TrueType or OpenType font read through FreeType says about itself,
// as BDF properties: the family, weight, slant and set width of its name
// table and OS/2 table, its spacing, copyright, notice and full name.
#include "tools/convert/freetype/freetypenames.h"

#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <optional>

#include "machine/codepage.h"
#include "tools/convert/encodings.h"
#include "tools/convert/properties.h"

namespace convert {

namespace {

// The text of a name record in UTF-8: UTF-16 of the Windows and Unicode
// platforms, Mac Roman of the Macintosh one; nothing for another encoding.
std::optional<std::string> TextOf(const FT_SfntName& n) {
  std::string out;
  const bool utf16 = n.platform_id == TT_PLATFORM_MICROSOFT
                         ? n.encoding_id == TT_MS_ID_UNICODE_CS || n.encoding_id == TT_MS_ID_UCS_4
                         : n.platform_id == TT_PLATFORM_APPLE_UNICODE;
  if (utf16) {
    for (FT_UInt i = 0; i + 1 < n.string_len; i += 2) {
      char32_t u = static_cast<char32_t>(n.string[i] << 8 | n.string[i + 1]);
      if (u >= 0xD800 && u < 0xDC00 && i + 3 < n.string_len) {
        const char32_t low = static_cast<char32_t>(n.string[i + 2] << 8 | n.string[i + 3]);
        if (low >= 0xDC00 && low < 0xE000) {
          u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
          i += 2;
        }
      }
      if (u >= 0xD800 && u < 0xE000) u = 0xFFFD;  // a lone surrogate
      machine::AppendUtf8(out, u);
    }
    return out;
  }
  if (n.platform_id == TT_PLATFORM_MACINTOSH && n.encoding_id == TT_MAC_ID_ROMAN) {
    static const std::optional<Encoding> roman = EncodingByName("macintosh");
    for (FT_UInt i = 0; i < n.string_len; ++i) {
      const auto u = roman ? ToUnicode(*roman, n.string[i]) : std::nullopt;
      machine::AppendUtf8(out, u ? *u : (n.string[i] < 0x80 ? n.string[i] : U'\uFFFD'));
    }
    return out;
  }
  return std::nullopt;
}

// How much a record is wanted: Windows in US English first, then any
// other Windows or Unicode record, then Macintosh English.
int Rank(const FT_SfntName& n) {
  if (n.platform_id == TT_PLATFORM_MICROSOFT) return n.language_id == TT_MS_LANGID_ENGLISH_UNITED_STATES ? 3 : 2;
  if (n.platform_id == TT_PLATFORM_APPLE_UNICODE) return 2;
  if (n.platform_id == TT_PLATFORM_MACINTOSH && n.language_id == TT_MAC_LANGID_ENGLISH) return 1;
  return 0;
}

constexpr FT_UShort NameIds = 18;

// The weight and width classes by the words the X11 font names use.
const char* WeightWord(FT_UShort weight) {
  static const char* const words[] = {"Thin", "ExtraLight", "Light",     "Regular", "Medium",
                                      "SemiBold", "Bold",   "ExtraBold", "Black"};
  return words[std::clamp((weight + 50) / 100, 1, 9) - 1];
}

const char* WidthWord(FT_UShort width) {
  static const char* const words[] = {"UltraCondensed", "ExtraCondensed", "Condensed",
                                      "SemiCondensed",  "Normal",         "SemiExpanded",
                                      "Expanded",       "ExtraExpanded",  "UltraExpanded"};
  return words[std::clamp<int>(width, 1, 9) - 1];
}

}  // namespace

void ReadSfntProperties(FT_Face face, Font& font) {
  if (!FT_IS_SFNT(face)) return;
  std::string names[NameIds];
  int ranks[NameIds] = {};
  const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
  for (FT_UInt i = 0; i < count; ++i) {
    FT_SfntName n;
    if (FT_Get_Sfnt_Name(face, i, &n) != 0 || n.name_id >= NameIds) continue;
    const int rank = Rank(n);
    if (rank <= ranks[n.name_id]) continue;
    if (auto text = TextOf(n)) {
      names[n.name_id] = *text;
      ranks[n.name_id] = rank;
    }
  }
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  auto add = [&](const char* name, const std::string& text) {
    if (!text.empty()) font.properties.emplace_back(name, QuotedValue(text));
  };
  add("FAMILY_NAME", names[TT_NAME_ID_TYPOGRAPHIC_FAMILY].empty() ? names[TT_NAME_ID_FONT_FAMILY]
                                                                  : names[TT_NAME_ID_TYPOGRAPHIC_FAMILY]);
  if (os2 && os2->version != 0xFFFF) {
    add("WEIGHT_NAME", WeightWord(os2->usWeightClass));
    const bool oblique = os2->version >= 4 && (os2->fsSelection & (1u << 9));
    add("SLANT", oblique ? "O" : (os2->fsSelection & 1u) || (face->style_flags & FT_STYLE_FLAG_ITALIC) ? "I" : "R");
    add("SETWIDTH_NAME", WidthWord(os2->usWidthClass));
  } else {
    add("WEIGHT_NAME", face->style_flags & FT_STYLE_FLAG_BOLD ? "Bold" : "Regular");
    add("SLANT", face->style_flags & FT_STYLE_FLAG_ITALIC ? "I" : "R");
  }
  add("SPACING", FT_IS_FIXED_WIDTH(face) ? "M" : "P");
  add("COPYRIGHT", names[TT_NAME_ID_COPYRIGHT]);
  add("NOTICE", names[TT_NAME_ID_LICENSE].empty() ? names[TT_NAME_ID_TRADEMARK] : names[TT_NAME_ID_LICENSE]);
  add("FULL_NAME", names[TT_NAME_ID_FULL_NAME]);
}

}  // namespace convert
