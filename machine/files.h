// Record files of 128 bytes over the host's files. Names are code page 865,
// relative to the program's current directory; where no file has the exact
// name, one whose name differs only in letter case is used, as the machine's
// file system does.
//
// Only a regular file is opened for reading (a link to one is followed); a
// pipe or a device is access denied. A file created for writing replaces the
// old one only when it is closed after every record was written: until then,
// and after any failure, the old file stays as it was. The new content is
// written to ".NAME.tegn-PID-XXXXXX" beside the file (a link is followed to
// the file it names), synced, renamed over it keeping its owner and mode, and
// the folder synced. Not replaced (access denied): a folder, a read-only file
// (its owner may not write it; this holds for every user), a file with more
// than one name, a link to nothing. A device or a pipe with a reader takes the
// records straight through.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace machine {

constexpr uint16_t RecordSize = 128;

// Files that a host stands in for in the program's folder: the bytes the
// program reads under a name, and the file it writes under a name, taken
// whole at its close. Every other name is the folder's own file. Names are
// the program's (code page 865); the host compares them as SameFileName does.
struct HostFolder {
  // What a file opened for reading holds, or nothing: the folder's file.
  std::function<std::optional<std::string>(std::string_view name)> read;
  // True when the host takes a file created under the name.
  std::function<bool(std::string_view name)> takes;
  // The whole file, once every record was written: 0 or the error number
  // that the close reports (the host's own file is then as it was).
  std::function<uint16_t(std::string_view name, const std::string& bytes)> write;
};

struct RecordFile {
  int32_t id = -1;  // -1 while closed
};

// Each returns an error number, 0 for success (2 file not found, 3 path not
// found, 5 access denied, 100 disk read error, 101 disk write error, 103 file
// not open).
uint16_t OpenRead(RecordFile& f, std::string_view name);
uint16_t Create(RecordFile& f, std::string_view name);
// Reads the next record into buf; *count is how many records came (0 at the
// end). A short last record counts as one, the rest of buf zeros; *bytes (when
// asked for) tells how many bytes of it the file held.
uint16_t ReadRecord(RecordFile& f, uint8_t* buf, uint16_t* count, uint16_t* bytes = nullptr);
uint16_t WriteRecord(RecordFile& f, const uint8_t* buf);
uint16_t Close(RecordFile& f);

// Whether two file names (code page 865) name the same file, as the file
// system compares them: equal but for the case of their letters.
bool SameFileName(std::string_view a, std::string_view b);

// Removes, from folder, the temporary files of saves of base (of any file
// when base is empty) whose process is gone: what a killed save left.
void RemoveLeftovers(const std::filesystem::path& folder, std::string_view base);

struct Machine;
// Closes every file the program left open; unfinished writes are dropped.
void CloseAll(Machine& m);

}  // namespace machine
