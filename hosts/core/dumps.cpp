/*
 * Turns the machine's screen into bytes in memory, then hands them to one writer. Text is built
 * cell by cell; both picture formats share one packing routine and differ in bit polarity and
 * container. The file-writing functions return an error text, so an empty string means success
 * there, while an empty PNG means the encoder failed.
 */
#include "hosts/core/dumps.h"

#include <vector>

#include "hosts/core/options.h"
#include "machine/codepage.h"
#include "tools/outfile/outfile.h"
#include "tools/pngout/pngout.h"

namespace hosts {
namespace {

// The frame buffer as packed rows, top row first, 8 pixels a byte, the
// leftmost in bit 7; `set` is the bit value of a set pixel.
std::vector<uint8_t> PackedRows(const machine::Machine& m, bool set, std::size_t& rowBytes) {
  int w = machine::ScreenWidth(m), h = machine::ScreenHeight(m);
  rowBytes = static_cast<std::size_t>(w + 7) / 8;
  // Starts with every pixel unset, so the loop touches set pixels alone; padding bits past the
  // width keep this fill.
  std::vector<uint8_t> rows(rowBytes * static_cast<std::size_t>(h), set ? 0x00 : 0xFF);
  for (int r = 0; r < h; ++r) {
    uint8_t* row = &rows[static_cast<std::size_t>(r) * rowBytes];
    // FramePixel counts y from the bottom, the rows from the top: with h = 350, row 0 reads y =
    // 349.
    int y = h - 1 - r;
    for (int x = 0; x < w; ++x) {
      if (!machine::FramePixel(m, x, y)) continue;
      // For x = 10 the mask is 0x20, in byte 1 of the row.
      auto mask = static_cast<uint8_t>(0x80 >> (x % 8));
      if (set) row[x / 8] |= mask;
      else row[x / 8] &= static_cast<uint8_t>(~mask);
    }
  }
  return rows;
}

}  // namespace

std::string TextDump(const machine::Machine& m) {
  std::string out;
  for (int row = 0; row < 25; ++row) {
    std::string line;
    std::size_t keep = 0;
    for (int col = 0; col < 80; ++col) {
      char32_t u = machine::Cp865ToUnicode(machine::TextCell(m, col, row).ch, true);
      machine::AppendUtf8(line, u);
      // Counted in bytes after the whole character is appended, so the cut never splits a UTF-8
      // sequence; a blank line keeps 0.
      if (u != U' ') keep = line.size();
    }
    line.resize(keep);
    out += line;
    out += '\n';
  }
  return out;
}

std::string PbmDump(const machine::Machine& m) {
  std::size_t rowBytes = 0;
  std::vector<uint8_t> rows = PackedRows(m, true, rowBytes);
  std::string out = "P4\n" + std::to_string(machine::ScreenWidth(m)) + " " +
                    std::to_string(machine::ScreenHeight(m)) + "\n";
  out.append(reinterpret_cast<const char*>(rows.data()), rows.size());
  return out;
}

std::string PngDump(const machine::Machine& m) {
  std::size_t rowBytes = 0;
  // Grey, one bit: 0 is black, so a set pixel is a 0 bit.
  std::vector<uint8_t> rows = PackedRows(m, false, rowBytes);
  pngout::GreyImage image;
  image.width = static_cast<uint32_t>(machine::ScreenWidth(m));
  image.height = static_cast<uint32_t>(machine::ScreenHeight(m));
  image.bitDepth = 1;
  // Borrowed, not copied here: rows must stay alive until EncodeGrey returns.
  image.pixels = rows.data();
  image.stride = rowBytes;
  pngout::Encoded png = pngout::EncodeGrey(image);
  return png.ok ? std::move(png.bytes) : std::string();
}

std::string WriteOutputFile(const std::string& path, std::string_view bytes) {
  const outfile::Result r = outfile::WriteWhole(path, bytes);
  if (r.outcome == outfile::Outcome::Written) return "";
  return "cannot write " + outfile::ShownPath(path) + ": " + r.why;
}

std::string WriteTextDump(const machine::Machine& m, const std::string& path) {
  return WriteOutputFile(path, TextDump(m));
}

std::string WriteGraphicsDump(const machine::Machine& m, const std::string& path) {
  auto png = GraphicsDumpIsPng(path);
  // No value means the name has neither ending; false below selects PBM.
  if (!png) return "cannot write " + outfile::ShownPath(path) + ": a graphics dump ends in .pbm or .png";
  if (!*png) return WriteOutputFile(path, PbmDump(m));
  std::string bytes = PngDump(m);
  // Checked before writing, so a failed encode leaves an existing file untouched.
  if (bytes.empty()) return "cannot write " + outfile::ShownPath(path) + ": the PNG encoder failed";
  return WriteOutputFile(path, bytes);
}

}  // namespace hosts
