// What a TrueType or OpenType font says about itself, from the font's BDF
// properties: the family and style of FAMILY_NAME, WEIGHT_NAME, SLANT and
// SETWIDTH_NAME as the name table's family names (1 and 2 the four styles
// that every program knows, 16 and 17 the whole style), the full and
// PostScript names, the copyright and the notice; the weight and width
// classes and the style bits of OS/2 and head; fixed pitch from SPACING.
#include <algorithm>
#include <array>
#include <cstdint>

#include "tools/convert/properties.h"
#include "tools/convert/sfnt/sfnt.h"
#include "tools/convert/words.h"

namespace convert::sfnt {

namespace {

// The most the names' UTF-16 may take together: the name table's offsets
// reach 65535 bytes.
constexpr std::size_t MaxNameTableBytes = 65535;

// A word of a style for matching: lower case, without spaces and hyphens
// ("Demi Bold", "demi-bold" and "DemiBold" are one).
std::string Squeezed(std::string_view word) {
  std::string out;
  for (char c : word) {
    if (c != ' ' && c != '-' && c != '_') out += LowerChar(c);
  }
  return out;
}

struct ClassWord {
  const char* word;
  uint16_t value;
};

// The weight classes of OS/2 by the XLFD's weight names.
constexpr std::array<ClassWord, 20> Weights = {{
    {"thin", 100},       {"hairline", 100},  {"extralight", 200}, {"ultralight", 200}, {"light", 300},
    {"normal", 400},     {"regular", 400},   {"book", 400},       {"roman", 400},      {"", 400},
    {"medium", 500},     {"semibold", 600},  {"demibold", 600},   {"demi", 600},       {"bold", 700},
    {"extrabold", 800},  {"ultrabold", 800}, {"black", 900},      {"heavy", 900},      {"ultrablack", 950},
}};

// The width classes by the XLFD's set widths.
constexpr std::array<ClassWord, 12> Widths = {{
    {"ultracondensed", 1}, {"extracondensed", 2}, {"condensed", 3}, {"narrow", 3},
    {"semicondensed", 4},  {"normal", 5},         {"", 5},          {"semiexpanded", 6},
    {"expanded", 7},       {"wide", 7},           {"extraexpanded", 8}, {"ultraexpanded", 9},
}};

template <std::size_t N>
std::optional<uint16_t> ClassOf(const std::array<ClassWord, N>& table, std::string_view word) {
  const std::string w = Squeezed(word);
  for (const ClassWord& c : table) {
    if (w == c.word) return c.value;
  }
  return std::nullopt;
}

// A notice that says how the font may be used, rather than whose marks it
// names: a licence, for name 13.
bool IsLicence(std::string_view notice) {
  const std::string text = Lower(notice);
  for (std::string_view word : {"licen", "permission", "public domain", "gpl", "copyleft", "free software",
                                "may be used", "freely"}) {
    if (text.find(word) != std::string::npos) return true;
  }
  return false;
}

std::string Joined(const std::vector<std::string>& words, const char* between) {
  std::string out;
  for (const std::string& w : words) {
    if (w.empty()) continue;
    if (!out.empty()) out += between;
    out += w;
  }
  return out;
}

// Printable ASCII without the delimiters and spaces, at most 63 characters.
std::string PostScriptName(const std::string& family, const std::string& style) {
  std::string ps;
  for (char c : family + (style.empty() ? "" : "-" + style)) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 33 || b > 126 || std::string_view("[](){}<>/%").find(c) != std::string_view::npos) continue;
    if (ps.size() < 63) ps += c;
  }
  return ps.empty() ? "Font" : ps;
}

}  // namespace

const std::vector<std::string_view>& KeptProperties() {
  // The line, the pixel size and the characters are the font's own tables;
  // the names and the pixel size stand for the X11 name and the SIZE line.
  static const std::vector<std::string_view> kept = {
      "FAMILY_NAME", "WEIGHT_NAME",  "SLANT",      "SETWIDTH_NAME",    "SPACING",          "COPYRIGHT",
      "NOTICE",      "FULL_NAME",    "FONT_ASCENT", "FONT_DESCENT",    "PIXEL_SIZE",       "CHARSET_REGISTRY",
      "CHARSET_ENCODING", "FONT",    "SIZE"};
  return kept;
}

Naming NamingOf(const Font& font, const std::string& familyOption, const std::string& output,
                std::vector<std::string>& notes) {
  Naming n;
  const auto family = PropertyText(font, "FAMILY_NAME");
  const std::string base = !familyOption.empty()       ? familyOption
                           : family && !family->empty() ? *family
                                                        : StemOf(output);
  const std::string weightName = PropertyText(font, "WEIGHT_NAME").value_or("");
  const std::string slant = Upper(PropertyText(font, "SLANT").value_or("R"));
  const std::string widthName = PropertyText(font, "SETWIDTH_NAME").value_or("");
  n.weight = ClassOf(Weights, weightName).value_or(400);
  n.width = ClassOf(Widths, widthName).value_or(5);
  n.bold = n.weight >= 700 && Squeezed(weightName) == "bold";
  n.oblique = slant == "O" || slant == "RO";
  n.italic = n.oblique || slant == "I" || slant == "RI";
  if (const auto spacing = PropertyText(font, "SPACING")) {
    const std::string s = Upper(*spacing);
    if (s == "M" || s == "C") n.fixedPitch = true;
    if (s == "P") n.fixedPitch = false;
  }

  // The style's words: the weight unless it is the regular one, the width
  // unless normal, the slant.
  const std::string weightWord = n.weight == 400 && ClassOf(Weights, weightName) ? "" : weightName;
  const std::string widthWord = n.width == 5 ? "" : widthName;
  const std::string slantWord = n.oblique ? "Oblique" : n.italic ? "Italic" : "";
  const std::string style = Joined({weightWord, widthWord, slantWord}, " ");
  n.typoSubfamily = style.empty() ? "Regular" : style;
  // Names 1 and 2: the four styles in 2, every other word of the style in 1.
  n.subfamily = n.bold && n.italic ? "Bold Italic" : n.bold ? "Bold" : n.italic ? "Italic" : "Regular";
  n.family = Joined({base, n.bold ? "" : weightWord, widthWord}, " ");
  if (n.family != base || n.typoSubfamily != n.subfamily) n.typoFamily = base;
  if (n.typoFamily.empty()) n.typoSubfamily.clear();
  const auto full = PropertyText(font, "FULL_NAME");
  n.full = familyOption.empty() && full && !full->empty() ? *full : Joined({base, style}, " ");
  std::string psStyle = style;
  psStyle.erase(std::remove(psStyle.begin(), psStyle.end(), ' '), psStyle.end());
  n.postscript = PostScriptName(base, psStyle);
  n.copyright = PropertyText(font, "COPYRIGHT").value_or("");
  const std::string notice = PropertyText(font, "NOTICE").value_or("");
  (IsLicence(notice) ? n.licence : n.trademark) = notice;
  // Every name's UTF-16 takes at most twice its bytes of UTF-8: where the
  // names together could pass what the table's offsets reach, the longest
  // are cut to the length that fits.
  const std::pair<std::string*, int> texts[] = {{&n.copyright, 0}, {&n.family, 1},     {&n.full, 4},
                                                {&n.trademark, 7}, {&n.licence, 13},   {&n.typoFamily, 16},
                                                {&n.typoSubfamily, 17}, {&n.postscript, 6}, {&n.subfamily, 2}};
  auto room = [&](std::size_t cap) {
    std::size_t total = 2 * (n.postscript.size() + 40);  // name 3 and name 5 besides
    for (const auto& [text, id] : texts) total += 2 * std::min(text->size(), cap);
    return total <= MaxNameTableBytes;
  };
  if (!room(SIZE_MAX)) {
    std::size_t cap = 0;
    for (std::size_t step = std::size_t{1} << 15; step; step >>= 1) {
      if (room(cap + step)) cap += step;
    }
    for (const auto& [text, id] : texts) {
      if (text->size() <= cap) continue;
      std::size_t cut = cap;
      while (cut > 0 && (static_cast<unsigned char>((*text)[cut]) & 0xC0) == 0x80) --cut;  // whole characters
      notes.push_back(output + ": name " + Num(id) + " of " + Num(text->size()) + " bytes cut to " + Num(cut) +
                      ": the name table holds its names in 65535 bytes");
      text->resize(cut);
    }
  }
  return n;
}

}  // namespace convert::sfnt
