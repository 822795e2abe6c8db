// mkfont - turns a font drawn as text into a .set font file, and back.
//
//   mkfont IN.txt OUT.set   parse IN.txt and write OUT.set
//   mkfont --dump IN.set    print IN.set in the text format on standard output
//
// The text format is described at the top of fonts/8x8font.txt: the header
// lines "width W", "height H", "first F", "last L", then for every code from
// F to L in ascending order a line "code N" and H rows of W characters, '.'
// clear and '#' set. Lines starting with ';' are comments.
//
// A .set file is the 7-byte font header (size word little-endian, last - first,
// first, width, height, bytes per glyph), the glyphs top row first with the
// leftmost pixel in the most significant bit, each row starting on a byte, and
// zeros up to a whole number of 128-byte records, because the system reads and
// writes font files only in whole records.
//
// Exit status: 0 on success, 1 for malformed input or a failed read or write,
// 2 for a wrong command line. Nothing is written unless the whole input is
// sound, and the output appears only complete (it is written to OUT.tmp and
// renamed), so a failed run leaves an earlier OUT.set as it was.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

constexpr int MaxSide = 36;  // the editor's glyph grid holds at most 36 x 36
constexpr int MaxCode = 255;
constexpr std::size_t HeaderSize = 7;
constexpr std::size_t RecordSize = 128;

// Offsets of the font header fields.
constexpr std::size_t SizeLowByte = 0;
constexpr std::size_t SizeHighByte = 1;
constexpr std::size_t LastByte = 2;  // last - first in the file
constexpr std::size_t FirstByte = 3;
constexpr std::size_t WidthByte = 4;
constexpr std::size_t HeightByte = 5;
constexpr std::size_t BytesPerGlyphByte = 6;

constexpr int BytesPerRowOf(int width) { return (width + 7) / 8; }

// Within the side limit both header counts always fit their fields, so the
// limit is the only check the geometry needs.
static_assert(MaxSide * BytesPerRowOf(MaxSide) <= 0xFF, "bytes per glyph fits in one header byte");
static_assert((MaxCode + 1) * MaxSide * BytesPerRowOf(MaxSide) + HeaderSize <= 0xFFFF,
              "the largest font's size fits the size word");

// A font as the tool holds it: geometry and the packed glyph bytes of codes
// first to last.
struct Font {
  int width = 0;
  int height = 0;
  int first = 0;
  int last = 0;
  std::vector<std::uint8_t> glyphs;
};

int BytesPerGlyph(const Font& font) { return font.height * BytesPerRowOf(font.width); }

// Thrown with the complete message; main prints it and exits with status 1.
struct Failure {
  std::string message;
};

[[noreturn]] void Fail(const std::string& message) { throw Failure{message}; }

// ---------------------------------------------------------------------------
// Reading the text format

struct Source {
  std::string name;
  std::vector<std::string> lines;
  std::size_t next = 0;       // index of the next line to read
  std::size_t statement = 0;  // index of the line NextStatement returned last
};

[[noreturn]] void FailAt(const Source& src, std::size_t index, const std::string& what) {
  Fail(src.name + ":" + std::to_string(index + 1) + ": " + what);
}

Source ReadSource(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail(path + ": cannot open for reading");
  Source src{path, {}, 0};
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();  // CRLF files read the same
    src.lines.push_back(line);
  }
  if (in.bad()) Fail(path + ": read error");
  return src;
}

bool IsBlank(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

bool IsComment(std::string_view line) { return !line.empty() && line.front() == ';'; }

std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) words.emplace_back(line.substr(start, i - start));
  }
  return words;
}

// Skips comments and blank lines; returns the index of the next line that says
// something, or nothing at the end of the file.
std::optional<std::size_t> NextStatement(Source& src) {
  while (src.next < src.lines.size()) {
    std::size_t index = src.next++;
    const std::string& line = src.lines[index];
    if (!IsBlank(line) && !IsComment(line)) {
      src.statement = index;
      return index;
    }
  }
  return std::nullopt;
}

std::size_t EndIndex(const Source& src) { return src.lines.size(); }

// Shows a line in a message, with bytes outside printable ASCII as \xNN so
// that a stray control character or UTF-8 letter is visible.
std::string Shown(std::string_view text) {
  constexpr std::size_t MaxShown = 40;
  std::string out;
  for (std::size_t i = 0; i < text.size() && i < MaxShown; ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte < 0x7F) {
      out += static_cast<char>(byte);
    } else {
      static constexpr char Hex[] = "0123456789ABCDEF";
      out += "\\x";
      out += Hex[byte >> 4];
      out += Hex[byte & 0x0F];
    }
  }
  if (text.size() > MaxShown) out += "...";
  return out;
}

// A decimal number of at most three digits, no sign, within lo..hi.
std::optional<int> Number(std::string_view word) {
  if (word.empty() || word.size() > 3) return std::nullopt;
  int value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

int ReadHeaderLine(Source& src, const std::string& key, int lo, int hi) {
  auto index = NextStatement(src);
  if (!index) FailAt(src, EndIndex(src), "unexpected end of file, expected '" + key + " N'");
  const std::vector<std::string> words = Words(src.lines[*index]);
  if (words.size() != 2 || words[0] != key) {
    FailAt(src, *index, "expected '" + key + " N', found '" + Shown(src.lines[*index]) + "'");
  }
  auto value = Number(words[1]);
  if (!value) FailAt(src, *index, key + " '" + Shown(words[1]) + "' is not a decimal number");
  if (*value < lo || *value > hi) {
    FailAt(src, *index,
           key + " " + std::to_string(*value) + " is outside " + std::to_string(lo) + " to " +
               std::to_string(hi));
  }
  return *value;
}

// Reads the "code N" line of the glyph that must come next.
void ReadCodeLine(Source& src, int expected, int last) {
  const std::string wanted = "'code " + std::to_string(expected) + "'";
  auto index = NextStatement(src);
  if (!index) FailAt(src, EndIndex(src), "unexpected end of file, expected " + wanted);
  const std::vector<std::string> words = Words(src.lines[*index]);
  if (words.size() < 2 || words[0] != "code") {
    FailAt(src, *index, "expected " + wanted + ", found '" + Shown(src.lines[*index]) + "'");
  }
  auto code = Number(words[1]);
  if (!code || *code > MaxCode) {
    FailAt(src, *index, "code '" + Shown(words[1]) + "' is not a number from 0 to 255");
  }
  if (*code == expected) return;
  if (*code < expected) {
    FailAt(src, *index,
           "code " + std::to_string(*code) + " is a duplicate or out of order (expected " +
               wanted + ")");
  }
  if (*code > last) {
    FailAt(src, *index,
           "code " + std::to_string(*code) + " is beyond last " + std::to_string(last) +
               " (expected " + wanted + ")");
  }
  FailAt(src, *index,
         "code " + std::to_string(expected) + " is missing (found code " + std::to_string(*code) +
             ")");
}

// Reads the glyph rows that follow a code line and appends the packed bytes.
void ReadGlyphRows(Source& src, Font& font, int code) {
  const std::size_t width = static_cast<std::size_t>(font.width);
  const std::size_t bytesPerRow = static_cast<std::size_t>(BytesPerRowOf(font.width));
  for (int row = 0; row < font.height; ++row) {
    const std::string rows = std::to_string(row) + " of " + std::to_string(font.height) + " rows";
    if (src.next >= src.lines.size()) {
      FailAt(src, EndIndex(src),
             "unexpected end of file in the glyph of code " + std::to_string(code) + " after " +
                 rows);
    }
    const std::size_t index = src.next++;
    const std::string& line = src.lines[index];
    if (IsBlank(line) || IsComment(line) || line.rfind("code", 0) == 0) {
      FailAt(src, index,
             "the glyph of code " + std::to_string(code) + " has only " + rows + " (found '" +
                 Shown(line) + "')");
    }
    for (std::size_t col = 0; col < line.size(); ++col) {
      if (line[col] != '.' && line[col] != '#') {
        FailAt(src, index,
               "bad character '" + Shown(line.substr(col, 1)) + "' in column " +
                   std::to_string(col + 1) + " (rows use '.' and '#')");
      }
    }
    if (line.size() != width) {
      FailAt(src, index,
             "row of " + std::to_string(line.size()) + " characters, the width is " +
                 std::to_string(font.width));
    }
    std::vector<std::uint8_t> bytes(bytesPerRow, 0);
    for (std::size_t col = 0; col < width; ++col) {
      if (line[col] == '#') bytes[col / 8] |= static_cast<std::uint8_t>(0x80u >> (col % 8));
    }
    font.glyphs.insert(font.glyphs.end(), bytes.begin(), bytes.end());
  }
}

Font ParseText(Source& src) {
  Font font;
  font.width = ReadHeaderLine(src, "width", 1, MaxSide);
  font.height = ReadHeaderLine(src, "height", 1, MaxSide);
  font.first = ReadHeaderLine(src, "first", 0, MaxCode);
  font.last = ReadHeaderLine(src, "last", 0, MaxCode);
  if (font.last < font.first) {
    FailAt(src, src.statement,
           "last " + std::to_string(font.last) + " is below first " + std::to_string(font.first));
  }
  for (int code = font.first; code <= font.last; ++code) {
    ReadCodeLine(src, code, font.last);
    ReadGlyphRows(src, font, code);
  }
  if (auto index = NextStatement(src)) {
    FailAt(src, *index,
           "unexpected '" + Shown(src.lines[*index]) + "' after the last glyph (code " +
               std::to_string(font.last) + ")");
  }
  return font;
}

// ---------------------------------------------------------------------------
// Writing and reading .set files

std::size_t FontSize(const Font& font) {
  return static_cast<std::size_t>(font.last - font.first + 1) *
             static_cast<std::size_t>(BytesPerGlyph(font)) +
         HeaderSize;
}

std::vector<std::uint8_t> SetFileImage(const Font& font) {
  const std::size_t size = FontSize(font);
  std::vector<std::uint8_t> image(HeaderSize, 0);
  image[SizeLowByte] = static_cast<std::uint8_t>(size & 0xFF);
  image[SizeHighByte] = static_cast<std::uint8_t>(size >> 8);
  image[LastByte] = static_cast<std::uint8_t>(font.last - font.first);
  image[FirstByte] = static_cast<std::uint8_t>(font.first);
  image[WidthByte] = static_cast<std::uint8_t>(font.width);
  image[HeightByte] = static_cast<std::uint8_t>(font.height);
  image[BytesPerGlyphByte] = static_cast<std::uint8_t>(BytesPerGlyph(font));
  image.insert(image.end(), font.glyphs.begin(), font.glyphs.end());
  const std::size_t records = (image.size() + RecordSize - 1) / RecordSize;
  image.resize(records * RecordSize, 0);
  return image;
}

void WriteFileWhole(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  const std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) Fail(temp + ": cannot create");
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(temp, ignored);
      Fail(temp + ": write error");
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    Fail(path + ": cannot replace: " + ec.message());
  }
}

std::vector<std::uint8_t> ReadFileWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail(path + ": cannot open for reading");
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) Fail(path + ": read error");
  return bytes;
}

// Checks a .set file against the invariants of a sound font (the editor's,
// with sides up to 36) and returns it. The record tail after the size word's
// count is not part of the font and is not looked at.
Font ParseSet(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  auto fail = [&](const std::string& what) { Fail(path + ": " + what); };
  if (bytes.size() < HeaderSize) {
    fail("only " + std::to_string(bytes.size()) + " bytes, shorter than the 7-byte font header");
  }
  const std::size_t size = bytes[SizeLowByte] | static_cast<std::size_t>(bytes[SizeHighByte]) << 8;
  Font font;
  font.first = bytes[FirstByte];
  font.last = font.first + bytes[LastByte];
  font.width = bytes[WidthByte];
  font.height = bytes[HeightByte];
  if (font.width < 1 || font.width > MaxSide) fail("width " + std::to_string(font.width) + " is outside 1 to 36");
  if (font.height < 1 || font.height > MaxSide) {
    fail("height " + std::to_string(font.height) + " is outside 1 to 36");
  }
  if (bytes[BytesPerGlyphByte] != BytesPerGlyph(font)) {
    fail("bytes per glyph " + std::to_string(bytes[BytesPerGlyphByte]) + ", a " +
         std::to_string(font.width) + " x " + std::to_string(font.height) + " glyph takes " +
         std::to_string(BytesPerGlyph(font)));
  }
  if (font.last > MaxCode) {
    fail("first " + std::to_string(font.first) + " and " + std::to_string(bytes[LastByte] + 1) +
         " codes run past code 255");
  }
  if (size != FontSize(font)) {
    fail("size word " + std::to_string(size) + ", the header's codes and glyph size make " +
         std::to_string(FontSize(font)));
  }
  if (bytes.size() < size) {
    fail("the file ends after " + std::to_string(bytes.size()) + " bytes, the size word says " +
         std::to_string(size));
  }
  font.glyphs.assign(bytes.begin() + static_cast<std::ptrdiff_t>(HeaderSize),
                     bytes.begin() + static_cast<std::ptrdiff_t>(size));
  // Bits beyond the width have no place in the text format; a font that has
  // them would not come back the same.
  const std::size_t bytesPerRow = static_cast<std::size_t>(BytesPerRowOf(font.width));
  const unsigned usedInLast = static_cast<unsigned>(font.width - 8 * (BytesPerRowOf(font.width) - 1));
  const auto spareMask = static_cast<std::uint8_t>(0xFFu >> usedInLast);
  for (std::size_t row = 0; row * bytesPerRow < font.glyphs.size(); ++row) {
    if (font.glyphs[row * bytesPerRow + bytesPerRow - 1] & spareMask) {
      const std::size_t rowsPerGlyph = static_cast<std::size_t>(font.height);
      fail("code " + std::to_string(static_cast<std::size_t>(font.first) + row / rowsPerGlyph) +
           " has pixels set beyond the width in row " + std::to_string(row % rowsPerGlyph + 1));
    }
  }
  return font;
}

std::string TextOf(const Font& font) {
  std::ostringstream out;
  out << "width " << font.width << "\nheight " << font.height << "\nfirst " << font.first
      << "\nlast " << font.last << "\n";
  const std::size_t bytesPerRow = static_cast<std::size_t>(BytesPerRowOf(font.width));
  std::size_t at = 0;
  for (int code = font.first; code <= font.last; ++code) {
    out << "\ncode " << code;
    if (code > ' ' && code < 0x7F) out << ' ' << static_cast<char>(code);
    out << '\n';
    for (int row = 0; row < font.height; ++row, at += bytesPerRow) {
      for (std::size_t col = 0; col < static_cast<std::size_t>(font.width); ++col) {
        const bool set = font.glyphs[at + col / 8] & (0x80u >> (col % 8));
        out << (set ? '#' : '.');
      }
      out << '\n';
    }
  }
  return out.str();
}

int Usage() {
  std::cerr << "usage: mkfont IN.txt OUT.set\n"
               "       mkfont --dump IN.set\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() != 2) return Usage();
  try {
    if (args[0] == "--dump") {
      const Font font = ParseSet(args[1], ReadFileWhole(args[1]));
      std::cout << TextOf(font);
      std::cout.flush();
      if (!std::cout) Fail("standard output: write error");
    } else {
      if (!args[0].empty() && args[0][0] == '-') return Usage();
      Source src = ReadSource(args[0]);
      const Font font = ParseText(src);
      WriteFileWhole(args[1], SetFileImage(font));
    }
  } catch (const Failure& failure) {
    std::cerr << "mkfont: " << failure.message << '\n';
    return 1;
  }
  return 0;
}
