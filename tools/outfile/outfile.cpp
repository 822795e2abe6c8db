#include "tools/outfile/outfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "machine/hostfile.h"

namespace outfile {
namespace {

namespace hf = machine::hostfile;

std::string ErrnoText(int e) { return std::strerror(e); }

Result Refused(std::string why) { return {Outcome::Refused, std::move(why)}; }
Result Failed(std::string why) { return {Outcome::Failed, std::move(why)}; }

// A device or a pipe (or standard output): the bytes go straight to it. It
// is opened without waiting, as a pipe that no one reads would hold the open
// for ever; once open, the bytes wait for the reader to take them.
Result WriteThrough(const hf::Place* place, std::string_view bytes) {
  const int fd = place ? hf::OpenThrough(*place) : STDOUT_FILENO;
  if (fd < 0) return Refused(errno == ENXIO ? "has no reader" : "cannot open: " + ErrnoText(errno));
  int err = hf::WriteAll(fd, bytes.data(), bytes.size());
  if (!place) return err ? Failed(ErrnoText(err)) : Result{};
  if (::close(fd) != 0 && err == 0) err = errno;
  return err ? Failed(ErrnoText(err)) : Result{};
}

// Writes bytes to a new replacement of the regular file at the place (no
// link), whose status is old (or a new file when old is null), with the old
// file's owner and mode; the replacement is not yet synced. What killed
// writers of the same file left goes first, unless `cleaned` (a batch has
// removed the leftovers of the whole folder).
Result WriteReplacement(const hf::Place& place, const struct stat* old, std::string_view bytes, hf::Replacement& r,
                        bool cleaned = false) {
  if (!cleaned) hf::RemoveLeftovers(place.folder, place.name);
  if (const int err = hf::Begin(r, place)) {
    hf::End(r);
    return Refused("cannot create: " + ErrnoText(err));
  }
  auto fail = [&](const std::string& why) {
    hf::End(r);
    return Failed(why);
  };
  if (const int err = hf::WriteAll(r.fd, bytes.data(), bytes.size())) return fail(ErrnoText(err));
  if (const int err = hf::TakeOwnerAndMode(r, old)) return fail("cannot set the permissions: " + ErrnoText(err));
  return {};
}

// Syncs the replacement; one that fails is dropped.
Result SyncReplacement(hf::Replacement& r) {
  if (const int err = hf::Sync(r)) {
    hf::End(r);
    return Failed(ErrnoText(err));
  }
  return {};
}

// Puts the synced replacement in place; the folder is left to the caller.
Result PutInPlace(hf::Replacement& r) {
  if (const int err = hf::Commit(r)) {
    hf::End(r);
    return Refused("cannot replace: " + ErrnoText(err));
  }
  return {};
}

// Where a path leads: a regular file to replace (the file a link names),
// with its status when it exists, or a device or pipe to write through.
struct Target {
  hf::Place place;
  bool standardOutput = false;
  bool through = false;
  Target() = default;
  Target(const Target&) = delete;
  Target& operator=(const Target&) = delete;
  ~Target() { hf::Release(place); }
};

// The target of path, or the refusal of a path that may not be written.
std::optional<Result> Resolve(const std::string& path, Target& t) {
  if (path == "-") {
    t.standardOutput = t.through = true;
    return std::nullopt;
  }
  if (path.empty()) return Refused("no file named");
  if (const int err = hf::Locate(path, t.place)) {
    if (t.place.folder < 0) return Refused("cannot create: " + ErrnoText(err));
    return Refused(ErrnoText(err));
  }
  if (t.place.danglingLink) return Refused("is a symbolic link to a file that does not exist");
  if (!t.place.exists) return std::nullopt;
  const struct stat& st = t.place.st;
  if (S_ISDIR(st.st_mode)) return Refused("is a folder");
  if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) {
    t.through = true;
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) return Refused("is not a regular file, a character device or a pipe");
  if (st.st_nlink > 1)
    return Refused("has " + std::to_string(st.st_nlink) + " hard links; replacing it would part it from the others");
  if ((st.st_mode & S_IWUSR) == 0) return Refused("is read-only");
  return std::nullopt;
}

const struct stat* OldOf(const Target& t) { return t.place.exists ? &t.place.st : nullptr; }

}  // namespace

Result WriteWhole(const std::string& path, std::string_view bytes) {
  Target t;
  if (std::optional<Result> r = Resolve(path, t)) return *r;
  if (t.through) return WriteThrough(t.standardOutput ? nullptr : &t.place, bytes);
  hf::Replacement r;
  if (Result w = WriteReplacement(t.place, OldOf(t), bytes, r); w.outcome != Outcome::Written) return w;
  if (Result w = SyncReplacement(r); w.outcome != Outcome::Written) return w;
  if (Result w = PutInPlace(r); w.outcome != Outcome::Written) return w;
  const int err = hf::SyncFolder(r.folder);
  hf::End(r);
  if (err) return Failed("its folder cannot be synced: " + ErrnoText(err));
  return {};
}

Batch::~Batch() {
  for (Pending& p : files) hf::End(p.replacement);
}

std::optional<Result> Add(Batch& batch, const std::string& path, std::string_view bytes) {
  Target t;
  if (std::optional<Result> r = Resolve(path, t)) return r;
  if (t.through) return WriteThrough(t.standardOutput ? nullptr : &t.place, bytes);
  batch.files.reserve(batch.files.size() + 1);
  // The first file of a folder: what killed writers left in the folder goes
  // (the leftovers of every file, ours by their mark as always).
  struct stat here {};
  bool cleaned = false;
  if (::fstat(t.place.folder, &here) == 0) {
    const std::pair<dev_t, ino_t> id{here.st_dev, here.st_ino};
    cleaned = std::find(batch.cleaned.begin(), batch.cleaned.end(), id) != batch.cleaned.end();
    if (!cleaned) {
      hf::RemoveLeftovers(t.place.folder, {});
      batch.cleaned.push_back(id);
      cleaned = true;
    }
  }
  hf::Replacement r;
  if (Result w = WriteReplacement(t.place, OldOf(t), bytes, r, cleaned); w.outcome != Outcome::Written) return w;
#ifdef SYNC_FILE_RANGE_WRITE
  // The write-back starts now, so that the syncs in Finish find the bytes on
  // their way and the file system commits the files' blocks together.
  (void)::sync_file_range(r.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
  struct stat folder {};
  ::fstat(r.folder, &folder);
  batch.files.push_back({std::move(r), folder.st_dev, folder.st_ino});
  return std::nullopt;
}

std::vector<Result> Finish(Batch& batch) {
  std::vector<Result> results(batch.files.size());
  // Every file synced before any is renamed: a rename between two syncs
  // would make the second commit the folder's change as well.
  for (std::size_t i = 0; i < batch.files.size(); ++i) results[i] = SyncReplacement(batch.files[i].replacement);
  std::vector<std::size_t> placed;
  for (std::size_t i = 0; i < batch.files.size(); ++i) {
    Pending& p = batch.files[i];
    if (p.replacement.fd < 0) continue;
    results[i] = PutInPlace(p.replacement);
    if (results[i].outcome == Outcome::Written) placed.push_back(i);
  }
  // Each folder once, after all its files are in place; a file whose folder
  // cannot be synced is reported as failed, though its new bytes are there.
  std::vector<std::pair<dev_t, ino_t>> synced;
  for (std::size_t i : placed) {
    Pending& p = batch.files[i];
    const std::pair<dev_t, ino_t> folder{p.folderDevice, p.folderInode};
    if (std::find(synced.begin(), synced.end(), folder) != synced.end()) continue;
    synced.push_back(folder);
    const int err = hf::SyncFolder(p.replacement.folder);
    if (err == 0) continue;
    for (std::size_t k : placed)
      if (batch.files[k].folderDevice == folder.first && batch.files[k].folderInode == folder.second)
        results[k] = Failed("its folder cannot be synced: " + ErrnoText(err));
  }
  for (Pending& p : batch.files) hf::End(p.replacement);
  batch.files.clear();
  return results;
}

bool IsTemporaryName(std::string_view name, long* pid) { return hf::IsTemporaryName(name, {}, pid); }

std::string ShownPath(std::string_view path) {
  std::string out(path);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  return out;
}

}  // namespace outfile
