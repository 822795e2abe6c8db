// Writing an output file whole: the one writer of every host-side program.
//
// A regular file is replaced atomically: the bytes go to a new file beside it
// (created exclusively, never through a link, named after the file and the
// writing process), which takes the file's mode, and its owner where the
// process may give it, is synced, renamed over the file, and then the folder
// is synced so that the new name survives a power cut. A symbolic link is
// followed and the file it names is replaced in that file's own folder. A
// character device or a pipe is written straight through. "-" is standard
// output. Refused, with nothing touched: a folder, a file with more than one
// hard link (replacing it would split it from its other names), a read-only
// file (no write permission for its owner, whoever runs the program), a link
// that names no file, and any other kind of file.
#pragma once

#include <string>
#include <string_view>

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

// The temporary name used while replacing FILE: ".FILE.tegn-PID-XXXXXX".
// True when name is one, with the writer's process id in *pid.
bool IsTemporaryName(std::string_view name, long* pid = nullptr);

// A path for a message: control bytes shown as '?'.
std::string ShownPath(std::string_view path);

}  // namespace outfile
