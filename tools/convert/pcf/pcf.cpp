// What a PCF font (the X server's compiled bitmap font) says about itself,
// which FreeType reads but does not list: its properties table, in the
// file's order. The file is "\1fcp", a little-endian count of tables and a
// directory entry for each (type, format, size, offset); a table starts
// with its format again, whose bit 2 makes the rest big-endian. The
// properties table holds a count, for each property a name offset, a byte
// that marks a string and a 32-bit value (a string's offset), padding to
// four bytes, the size of the strings and the strings, each ending in a
// zero byte. FreeType draws the glyphs; this reader gives the font the
// properties, the FONT name and the SIZE line that BDF has for them.
#include "tools/convert/pcf/pcf.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "tools/convert/limits.h"
#include "tools/convert/properties.h"
#include "tools/convert/words.h"

namespace convert {

namespace {

constexpr uint32_t PropertiesTable = 1u << 0;
constexpr uint32_t EncodingsTable = 1u << 5;
constexpr uint32_t BigEndianFormat = 1u << 2;
constexpr uint32_t NoSuchChar = 0xFFFF;

struct Reader {
  const Source& src;
  std::string_view bytes;

  [[noreturn]] void Bad(uint64_t at, const std::string& what) const { FailAtByte(src, at, what); }

  // A 32-bit (or 16-bit) number at a place the caller checked lies inside.
  uint32_t Number(std::size_t at, std::size_t size, bool big) const {
    uint32_t v = 0;
    for (std::size_t i = 0; i < size; ++i) {
      const auto b = static_cast<uint8_t>(bytes[at + (big ? i : size - 1 - i)]);
      v = v << 8 | b;
    }
    return v;
  }

  void Need(std::size_t at, std::size_t size, std::size_t end, const char* what) const {
    if (at > end || size > end - at) Bad(at, std::string("the ") + what + " run past the end of their table");
  }

  // A string of the table's strings: up to its zero byte or the end.
  std::string StringAt(std::size_t strings, std::size_t size, uint32_t offset, std::size_t entry) const {
    if (offset >= size) Bad(entry, "a property's text begins beyond the table's strings");
    const std::string_view all = bytes.substr(strings, size);
    const std::size_t end = all.find('\0', offset);
    return std::string(all.substr(offset, end == std::string_view::npos ? std::string_view::npos : end - offset));
  }
};

struct Entry {
  uint32_t format = 0;
  std::size_t offset = 0;
  std::size_t size = 0;
};

}  // namespace

bool IsPcf(std::string_view bytes) { return bytes.substr(0, 4) == std::string_view("\1fcp", 4); }

void ReadPcfProperties(const Source& src, Font& font) {
  Reader r{src, src.bytes};
  if (!IsPcf(r.bytes) || r.bytes.size() < 8) return;
  const uint32_t tables = r.Number(4, 4, false);
  if (tables > (r.bytes.size() - 8) / 16) r.Bad(4, Num(tables) + " tables, more than the file holds");
  std::optional<Entry> properties, encodings;
  for (uint32_t i = 0; i < tables; ++i) {
    const std::size_t at = 8 + 16 * static_cast<std::size_t>(i);
    const uint32_t type = r.Number(at, 4, false);
    Entry e{r.Number(at + 4, 4, false), r.Number(at + 12, 4, false), r.Number(at + 8, 4, false)};
    if (type != PropertiesTable && type != EncodingsTable) continue;
    // The last table's stated size may take in padding the file leaves
    // out: a table is read to the end of the file at most.
    if (e.offset > r.bytes.size()) r.Bad(at, "a table begins beyond the end of the file");
    e.size = std::min(e.size, r.bytes.size() - e.offset);
    if (type == PropertiesTable && !properties) properties = e;
    if (type == EncodingsTable && !encodings) encodings = e;
  }
  if (!properties) return;
  const std::size_t start = properties->offset, end = start + properties->size;
  r.Need(start, 8, end, "properties' count");
  const bool big = (r.Number(start, 4, false) & BigEndianFormat) != 0;
  const uint32_t count = r.Number(start + 4, 4, big);
  if (count > MaxProperties) {
    r.Bad(start + 4, Num(count) + " properties, more than the " + Num(MaxProperties) + " a font may have");
  }
  const std::size_t entries = start + 8;
  const std::size_t padded = (static_cast<std::size_t>(count) * 9 + 3) / 4 * 4;
  r.Need(entries, padded + 4, end, "properties");
  const std::size_t strings = entries + padded + 4;
  const uint32_t stringBytes = r.Number(entries + padded, 4, big);
  r.Need(strings, stringBytes, end, "properties' strings");

  std::optional<long long> points, resX, resY;
  for (uint32_t i = 0; i < count; ++i) {
    const std::size_t at = entries + 9 * static_cast<std::size_t>(i);
    const std::string name = r.StringAt(strings, stringBytes, r.Number(at, 4, big), at);
    const bool isString = r.bytes[at + 4] != 0;
    const uint32_t raw = r.Number(at + 5, 4, big);
    if (isString) {
      const std::string text = r.StringAt(strings, stringBytes, raw, at);
      if (name == "FONT") {
        font.xlfd = text;
        continue;
      }
      font.properties.emplace_back(name, QuotedValue(text));
      continue;
    }
    const auto value = static_cast<int32_t>(raw);
    // RESOLUTION (hundredths of a dot a point) is what a PCF compiler
    // adds from RESOLUTION_Y; BDF has no such property.
    if (name == "RESOLUTION") continue;
    if (name == "POINT_SIZE") points = value;
    if (name == "RESOLUTION_X") resX = value;
    if (name == "RESOLUTION_Y") resY = value;
    font.properties.emplace_back(name, Num(value));
  }
  // What BDF keeps as properties and PCF in tables of its own: the default
  // character of the encodings table, and the line (the font's ascent and
  // descent, which FreeType gives).
  if (encodings && !FindProperty(font, "DEFAULT_CHAR")) {
    const std::size_t e = encodings->offset, eEnd = e + encodings->size;
    r.Need(e, 14, eEnd, "encodings' header");
    const bool bigE = (r.Number(e, 4, false) & BigEndianFormat) != 0;
    const uint32_t def = r.Number(e + 12, 2, bigE);
    if (def != NoSuchChar) font.properties.emplace_back("DEFAULT_CHAR", Num(def));
  }
  if (!FindProperty(font, "FONT_DESCENT")) font.properties.emplace_back("FONT_DESCENT", Num(font.descent));
  if (!FindProperty(font, "FONT_ASCENT")) font.properties.emplace_back("FONT_ASCENT", Num(font.ascent));
  if (points && resX && resY) font.size = Num(*points / 10) + " " + Num(*resX) + " " + Num(*resY);
}

}  // namespace convert
