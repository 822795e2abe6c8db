// gzip data, packed and unpacked with zlib.
#include <zlib.h>

#include <algorithm>
#include <memory>

#include "tools/convert/files.h"

namespace convert {

namespace {

// Deflate cannot pack more than about 1032 to 1: more unpacked data than that
// means a damaged or hostile file, and is never allocated.
std::size_t UnpackLimit(std::size_t packed) {
  const std::size_t ratio = 1032;
  if (packed > MaxInputBytes / ratio) return MaxInputBytes;
  return std::min(MaxInputBytes, packed * ratio + 4096);
}

// The size the last member says it unpacks to (its last 4 bytes), as a
// first guess of the room to reserve.
std::size_t SizeHint(std::string_view packed, std::size_t limit) {
  if (packed.size() < 18) return 0;
  std::size_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v |= static_cast<std::size_t>(static_cast<uint8_t>(packed[packed.size() - 4 + i])) << (8 * i);
  return std::min(v, limit);
}

}  // namespace

std::string Gunzip(const Source& packed) {
  z_stream z{};
  if (inflateInit2(&z, 15 + 16) != Z_OK) Fail(ExitIo, packed.name + ": cannot start unpacking");
  const std::size_t limit = UnpackLimit(packed.bytes.size());
  auto fail = [&](std::uint64_t at, const std::string& why) {
    inflateEnd(&z);
    Fail(ExitData, packed.name + ": byte " + std::to_string(at) + ": " + why);
  };
  std::string out;
  out.reserve(SizeHint(packed.bytes, limit));
  // Each step unpacks into a chunk that inflate fills: it is not cleared first.
  constexpr std::size_t ChunkSize = 1 << 16;
  const auto chunk = std::make_unique_for_overwrite<char[]>(ChunkSize);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.bytes.data()));
  z.avail_in = static_cast<uInt>(packed.bytes.size());
  for (;;) {
    z.next_out = reinterpret_cast<Bytef*>(chunk.get());
    z.avail_out = static_cast<uInt>(ChunkSize);
    const int status = inflate(&z, Z_NO_FLUSH);
    const std::size_t got = ChunkSize - z.avail_out;
    if (out.size() + got > limit) {
      fail(packed.bytes.size() - z.avail_in, "the gzip data unpacks to more than " + std::to_string(limit) +
                           (limit == MaxInputBytes ? " bytes, the most an input may have"
                                                   : " bytes, more than its size allows"));
    }
    if (out.size() + got > out.capacity()) out.reserve(std::min(limit, std::max(out.capacity() * 2, out.size() + got)));
    out.append(chunk.get(), got);
    if (status == Z_STREAM_END) {
      // Another member may follow (gzip files can be joined end to end);
      // anything else after the data is not gzip and is refused.
      const std::size_t at = packed.bytes.size() - z.avail_in;
      if (z.avail_in == 0) break;
      if (z.avail_in < 2 || !IsGzipData(std::string_view(packed.bytes).substr(at))) {
        fail(at, std::to_string(z.avail_in) + " bytes after the end of the gzip data");
      }
      if (inflateReset(&z) != Z_OK) fail(at, "cannot unpack the next gzip member");
      continue;
    }
    if (status != Z_OK || (got == 0 && z.avail_in == 0)) {
      const std::uint64_t at = packed.bytes.size() - z.avail_in;
      fail(at, status == Z_OK || status == Z_BUF_ERROR
                   ? "the gzip data ends early"
                   : std::string("the gzip data is damaged") + (z.msg ? std::string(" (") + z.msg + ")" : ""));
    }
  }
  inflateEnd(&z);
  return out;
}

std::string Gzip(std::string_view bytes) {
  z_stream z{};
  // Level 9 and no time stamp: the same font packs to the same bytes.
  if (deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    Fail(ExitIo, "cannot start packing");
  }
  std::string out(deflateBound(&z, static_cast<uLong>(bytes.size())) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&z, Z_FINISH);
  const std::size_t size = z.total_out;
  deflateEnd(&z);
  if (status != Z_STREAM_END) Fail(ExitIo, "packing failed");
  out.resize(size);
  return out;
}

}  // namespace convert
