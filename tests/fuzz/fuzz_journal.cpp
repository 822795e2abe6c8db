// The journal's reader: a journal of any records (each whole, with its size
// and CRC, so that the reader looks past them into what they say) after a
// sound header, and any torn tail, is read as a run or refused with a
// one-line reason; what it reads is a timeline whose every step, position
// and record-file call stands where the run could have left it.
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "hosts/core/journal.h"
#include "hosts/core/rewind.h"

namespace {

void Put(std::vector<uint8_t>& v, uint64_t x, int bytes) {
  for (int i = 0; i < bytes; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

void Record(std::vector<uint8_t>& out, uint8_t kind, const uint8_t* p, std::size_t n) {
  Put(out, n + 1, 4);
  out.push_back(kind);
  out.insert(out.end(), p, p + n);
  uLong c = crc32(0L, Z_NULL, 0);
  c = crc32(c, &kind, 1);
  if (n) c = crc32(c, p, static_cast<uInt>(n));
  Put(out, static_cast<uint32_t>(c), 4);
}

// The journal the bytes stand for: a header, then records of a kind byte
// (one of the record kinds, or any other) and two bytes of size before
// their bytes; a last record that does not fit is a torn tail.
std::vector<uint8_t> JournalOf(const uint8_t* data, std::size_t size) {
  std::vector<uint8_t> out, header;
  const char magic[] = "tegn journal";
  header.insert(header.end(), magic, magic + sizeof magic);
  header.push_back(1);  // the format
  const char program[] = "tegn replay 1";
  header.push_back(sizeof program - 1);
  header.insert(header.end(), program, program + sizeof program - 1);
  Put(header, 1, 1);
  Put(header, 0, 1);
  Put(header, 0x10000, 4);
  Put(header, 1700000000, 8);
  Record(out, 'H', header.data(), header.size());
  const char kinds[] = "ASWPEAS?";
  std::size_t at = 0;
  while (at + 3 <= size) {
    const uint8_t kind = static_cast<uint8_t>(kinds[data[at] & 7]);
    const std::size_t n = data[at + 1] | static_cast<std::size_t>(data[at + 2]) << 8;
    at += 3;
    if (at + n > size) {
      out.insert(out.end(), data + at - 3, data + size);  // torn
      return out;
    }
    Record(out, kind == '?' ? data[at - 3] : kind, data + at, n);
    at += n;
  }
  return out;
}

// The one temporary folder of the process, removed when it ends.
struct Folder {
  std::filesystem::path path;
  Folder() {
    std::string t = (std::filesystem::temp_directory_path() / "tegn-fuzz-journal-XXXXXX").string();
    if (!mkdtemp(t.data())) std::abort();
    path = t;
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  ~Folder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes = JournalOf(data, size);
  static const Folder folder;
  const std::filesystem::path path = folder.path / "run.journal";
  {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
    if (std::fclose(f) != 0) std::abort();
  }
  hosts::JournalRead r;
  std::string why;
  const bool ok = hosts::ReadJournal(path, r, why);
  std::filesystem::remove(path);
  if (!ok) {
    if (why.empty() || why.find('\n') != std::string::npos) std::abort();
    return 0;
  }
  const hosts::Timeline& t = r.timeline;
  if (r.valid > bytes.size() || (!r.torn && r.valid != bytes.size())) std::abort();
  if (r.header.program != "tegn replay 1") std::abort();
  const std::size_t steps = hosts::Steps(t);
  if (t.completed != steps || t.position > steps) std::abort();
  std::size_t last = 0;
  for (std::size_t s = 0; s < steps; ++s) {
    const std::size_t start = hosts::StepStart(t, s);
    const std::size_t before = hosts::JournalBefore(t, s);
    if (start > t.keys.size() || (s > 0 && start <= last) || before > t.journal.entries.size()) std::abort();
    last = start;
    (void)hosts::IsEdit(t, s);
    (void)hosts::HashBefore(t, s);
  }
  if (t.edits.size() != t.editHashes.size() || t.edits.size() > steps) std::abort();
  for (std::size_t k = 0; k < t.edits.size(); ++k) {
    if (t.edits[k] >= steps || (k > 0 && t.edits[k] <= t.edits[k - 1])) std::abort();
  }
  return 0;
}
