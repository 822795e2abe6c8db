// Replacing a file of the host's disk whole, for every writer of the system
// (the machine's record files, the host-side programs' outputs).
//
// A path is followed a folder at a time, each opened relative to the one
// before (openat), so a folder of any depth and a link from any depth serve;
// a link is read and followed to the file it names, in that file's folder.
// The new content is written into a file without a name (O_TMPFILE) in the
// target's folder, synced, then given a temporary name ".NAME.tegn-PID-XXXXXX"
// and at once renamed over the target (renameat on the folder), and the
// folder synced: a kill at any moment leaves the old file whole and, at most
// between the two renames, one temporary. Where the file system has no
// unnamed files the temporary has its name from the start.
//
// A temporary carries a mark, an extended attribute that only this writer
// sets (user.tegn.temporary, whose value is the target's name as the
// temporary's name holds it). What a killed writer left is removed only when
// it is a regular file (never a link), has that name and that mark, belongs
// to the user who runs the program, and its process is gone; a file system
// without extended attributes keeps every such file.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace machine::hostfile {

// A folder opened for the calls relative to it: -1 with errno when it
// cannot be. The path is walked a name at a time where it is too long for
// one call.
int OpenFolder(std::string_view path);

// Where a path leads, links followed.
struct Place {
  int folder = -1;     // the folder that holds the file (owned: see Release)
  std::string name;    // the file's name in it
  bool exists = false; // st is the file's status (not a link's)
  struct stat st {};
  bool danglingLink = false;  // a link that names no file: nothing is there to write
  bool throughLink = false;   // name is a link to what is not a regular file (st is that file's)
};
// 0, or the errno of what could not be followed (ELOOP: too many links).
int Locate(const std::string& path, Place& p);
void Release(Place& p);
// The status of what path leads to, links followed, at any depth; 0 or the
// errno (ENOENT also for a link to nothing).
int Stat(const std::string& path, struct stat& st);

// Opens the file at path (links followed) at any depth, with open's flags;
// -1 with errno.
int Open(const std::string& path, int flags);
// The names in a folder at any depth, "." and ".." left out; false when it
// cannot be read.
bool Names(const std::string& folder, std::vector<std::string>& names);

// Opens the device or pipe at the place for writing without waiting for a
// reader (ENXIO: a pipe that no one reads), then makes it wait for the
// reader like any file; -1 with errno. EBADF when the place is no longer a
// device or a pipe.
int OpenThrough(const Place& p);

// A new content of a regular file, written before it takes the file's place.
struct Replacement {
  int fd = -1;
  int folder = -1;    // a copy of the place's folder (owned)
  std::string name;   // the file it replaces (or makes)
  std::string temp;   // its temporary name, once it has one
  bool named = false; // the temporary has a name on the disk
};
// Creates the replacement of the file at the place; 0 or the errno.
int Begin(Replacement& r, const Place& p);
// Writes every byte, through interrupted and partial writes; 0 or the errno.
int WriteAll(int fd, const void* bytes, std::size_t size);
// Gives the replacement the old file's owner (where the process may) and
// mode, or a new file's mode (0666 less the umask) when old is null.
int TakeOwnerAndMode(Replacement& r, const struct stat* old);
// Syncs the replacement's bytes; 0 or the errno.
int Sync(Replacement& r);
// Puts the synced replacement in the file's place and closes it; the folder
// stays open for SyncFolder. 0 or the errno; on failure nothing is changed.
int Commit(Replacement& r);
// Ends the replacement: one not committed is dropped (the file stays as it
// was), and the folder is closed. Every replacement begun is ended.
void End(Replacement& r);

// Syncs a folder so that a rename in it is on the disk (a file system that
// cannot sync a folder is taken as done); 0 or the errno.
int SyncFolder(int folder);

// The temporary names: true when name is one of a replacement of base (of
// any file when base is empty), with the writing process in *pid.
bool IsTemporaryName(std::string_view name, std::string_view base = {}, long* pid = nullptr);

// Removes from the folder what killed replacements of base (of any file
// when base is empty) left, by the rules above.
void RemoveLeftovers(int folder, std::string_view base);

}  // namespace machine::hostfile
