// The sfnt container: a 12-byte header (version, table count and the binary
// search fields), a 16-byte directory entry per table (tag, checksum,
// offset, length) in tag order, then the tables, each padded with zeros to
// four bytes. head's checkSumAdjustment makes the whole file's checksum
// 0xB1B0AFBA.
#include <algorithm>

#include "tools/convert/sfnt/sfnt.h"

namespace convert::sfnt {

namespace {

constexpr uint32_t TrueTypeVersion = 0x00010000;
constexpr uint32_t ChecksumMagic = 0xB1B0AFBA;
constexpr std::size_t HeaderBytes = 12;
constexpr std::size_t EntryBytes = 16;
constexpr std::size_t HeadAdjustmentAt = 8;

void Pad4(std::string& t) {
  while (t.size() % 4) t.push_back('\0');
}

}  // namespace

void U8(std::string& t, uint32_t v) { t.push_back(static_cast<char>(v & 0xFF)); }

void I8(std::string& t, int v) { U8(t, static_cast<uint32_t>(v)); }

void U16(std::string& t, uint32_t v) {
  U8(t, v >> 8);
  U8(t, v);
}

void I16(std::string& t, int v) { U16(t, static_cast<uint32_t>(v) & 0xFFFF); }

void U32(std::string& t, uint32_t v) {
  U16(t, v >> 16);
  U16(t, v);
}

void PutU32(std::string& t, std::size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) t[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
}

uint32_t Checksum(std::string_view bytes) {
  uint32_t sum = 0;
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    uint32_t word = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      word = word << 8 | (i + k < bytes.size() ? static_cast<uint8_t>(bytes[i + k]) : 0u);
    }
    sum += word;
  }
  return sum;
}

std::string Assemble(std::vector<Table> tables) {
  std::sort(tables.begin(), tables.end(), [](const Table& a, const Table& b) { return a.tag < b.tag; });
  const auto count = static_cast<uint32_t>(tables.size());
  uint32_t power = 1, log2 = 0;
  while (power * 2 <= count) {
    power *= 2;
    ++log2;
  }
  std::string file;
  U32(file, TrueTypeVersion);
  U16(file, count);
  U16(file, power * 16);
  U16(file, log2);
  U16(file, count * 16 - power * 16);
  std::size_t offset = HeaderBytes + EntryBytes * tables.size();
  std::size_t headAt = 0;
  bool haveHead = false;
  for (Table& t : tables) {
    if (t.tag == "head") {
      PutU32(t.bytes, HeadAdjustmentAt, 0);
      headAt = offset;
      haveHead = true;
    }
    file += t.tag;
    U32(file, Checksum(t.bytes));
    U32(file, static_cast<uint32_t>(offset));
    U32(file, static_cast<uint32_t>(t.bytes.size()));
    offset += (t.bytes.size() + 3) / 4 * 4;
  }
  file.reserve(offset);
  // Each table is let go once it is in the file, so that the largest is
  // not held twice at the end.
  for (Table& t : tables) {
    file += t.bytes;
    Pad4(file);
    std::string().swap(t.bytes);
  }
  if (haveHead) PutU32(file, headAt + HeadAdjustmentAt, ChecksumMagic - Checksum(file));
  return file;
}

}  // namespace convert::sfnt
