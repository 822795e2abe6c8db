// Writing an output file whole: the one writer of every host-side program.
//
// A regular file is replaced atomically (machine/hostfile.h): the bytes go to
// a new file in its folder that has no name until it is complete, which takes
// the file's mode, and its owner where the process may give it, is synced,
// renamed over the file, and then the folder is synced so that the new name
// survives a power cut; what killed writers of the same file left is removed
// first. A symbolic link is followed and the file it names is replaced in
// that file's own folder. Folders are reached one at a time, so any depth
// serves. A character device or a pipe is opened without waiting and
// written straight through; a pipe that no one reads is refused ("has no
// reader"), one whose reader leaves is a failed write. "-" is standard
// output. Refused, with nothing touched: a folder, a file with more than one
// hard link (replacing it would split it from its other names), a read-only
// file (no write permission for its owner, whoever runs the program), a link
// that names no file, and any other kind of file.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "machine/hostfile.h"

namespace outfile {

enum class Outcome {
  Written,
  Refused,  // the target is not one this writer may write; nothing was touched
  Failed,   // a write failed; a replaced file is as it was
};

struct Result {
  Outcome outcome = Outcome::Written;
  std::string why;  // what went wrong, without the name; empty when written
};

Result WriteWhole(const std::string& path, std::string_view bytes);

// Writing many files in one run: each is written as WriteWhole writes it, in
// two steps. Add writes the bytes to the file's temporary and starts their
// write-back; Finish syncs every pending file, then renames each into place,
// then syncs each folder once, after all of its files. Each file is still
// replaced atomically and is on the disk when Finish returns; the files'
// syncs overlap, and a folder is synced once instead of once a file.
struct Pending {
  machine::hostfile::Replacement replacement;
  dev_t folderDevice = 0;  // its folder, to sync each folder once
  ino_t folderInode = 0;
};
struct Batch {
  std::vector<Pending> files;
  // The folders whose leftovers of this writer were removed: each folder is
  // read once a batch, not once a file.
  std::vector<std::pair<dev_t, ino_t>> cleaned;
  Batch() = default;
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;
  ~Batch();  // a file never finished is removed, its target untouched
};

// Nothing when the file is pending; else its result now: a device or pipe
// written through, or a refusal or failure (nothing touched).
std::optional<Result> Add(Batch& batch, const std::string& path, std::string_view bytes);
// The results of the pending files in the order they were added; the batch
// is empty after it.
std::vector<Result> Finish(Batch& batch);

// The temporary name used while replacing FILE: ".FILE.tegn-PID-XXXXXX".
// True when name is one, with the writer's process id in *pid.
bool IsTemporaryName(std::string_view name, long* pid = nullptr);

// A path for a message: control bytes shown as '?'.
std::string ShownPath(std::string_view path);

}  // namespace outfile
