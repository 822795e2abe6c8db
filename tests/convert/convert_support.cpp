/*
 * Starts a program in a test's folder, waits for it and hands back its exit status, output, peak
 * memory and processor time. The runners differ only in the program, limits and input they pass to
 * Spawn, which feeds and catches the standard streams through three dot files in that folder.
 * Those files are removed before it returns, so runs that share a folder must follow one another.
 * The package functions take the same route to ask dpkg-query for a file list, which is then kept
 * for the life of the process.
 */
#include "tests/convert/convert_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <map>
#include <sstream>
#include <stdexcept>

#include "tools/convert/tool.h"

#ifndef TEGN_CONVERT_PATH
#error "TEGN_CONVERT_PATH must name the built tegn-convert"
#endif

namespace converttest {

namespace {

// Soft and hard limit get the same value, so the program cannot raise it again without privilege.
// Spawn calls this in the forked child, which leaves the test process's own limits alone.
void Limit(int resource, uint64_t value) {
  rlimit limit{static_cast<rlim_t>(value), static_cast<rlim_t>(value)};
  setrlimit(resource, &limit);
}

// The program started by posix_spawnp in the folder, with the folder's
// .stdin, .stdout and .stderr as its standard files; -1 when it could not be.
pid_t Spawned(const fs::path& dir, const std::string& program, const std::vector<std::string>& args) {
  posix_spawn_file_actions_t files;
  if (posix_spawn_file_actions_init(&files) != 0) return -1;
  // The actions run in the child in the order added, the folder change first, so a relative dir
  // would then be looked up from inside itself. Each call returns 0 or an error number, and or-ing
  // them keeps a failure of any one.
  int failed = posix_spawn_file_actions_addchdir_np(&files, dir.c_str());
  failed |= posix_spawn_file_actions_addopen(&files, 1, (dir / ".stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  failed |= posix_spawn_file_actions_addopen(&files, 2, (dir / ".stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  failed |= posix_spawn_file_actions_addopen(&files, 0, (dir / ".stdin").c_str(), O_RDONLY, 0);
  std::vector<char*> argv;
  // The pointers lead into program and args, which outlive the start. The exec family takes them
  // as char* without writing to them, and needs the null pointer at the end.
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  // A failed start leaves pid unspecified, so it is set back to -1 for Spawn to see. Passing
  // environ hands on the test's environment, including a SOURCE_DATE_EPOCH set by SourceDate.
  if (failed != 0 || posix_spawnp(&pid, program.c_str(), &files, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&files);
  return pid;
}

Outcome Spawn(const fs::path& dir, const std::string& program, const std::vector<std::string>& args,
              const Limits& limits, const std::string& input = "") {
  const fs::path outPath = dir / ".stdout", errPath = dir / ".stderr", inPath = dir / ".stdin";
  // Standard input is a file of the folder's own: empty unless a test gives it bytes.
  WriteBytes(inPath, input);
  // Without limits posix_spawn starts it, sharing the test's memory until the
  // exec instead of copying its page tables (large under the sanitizers);
  // limits, or a start that fails, take the fork, which gives the status.
  pid_t pid = limits.fileBytes || limits.addressBytes || limits.cpuSeconds ? -1 : Spawned(dir, program, args);
  // A program that cannot be found comes here with -1, is forked, fails at execvp and so ends with
  // status 127 instead of an exception. A limit counts as set when it has a value, even 0.
  if (pid < 0) pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Until execvp the child is a copy of the test process, so it leaves by _exit, which runs no
    // exit handlers and flushes no copied buffers. 126 means the set-up failed, 127 that the
    // program could not be started.
    if (chdir(dir.c_str()) != 0) _exit(126);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int in = open(inPath.c_str(), O_RDONLY);
    if (out < 0 || err < 0 || in < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (limits.fileBytes) {
      // The limit must not stop the captured output itself.
      signal(SIGXFSZ, SIG_IGN);
      // An ignored signal stays ignored across exec, so a write past the limit fails with an error
      // inside the program instead of killing it.
      Limit(RLIMIT_FSIZE, *limits.fileBytes);
    }
    if (limits.addressBytes) Limit(RLIMIT_AS, *limits.addressBytes);
    if (limits.cpuSeconds) Limit(RLIMIT_CPU, *limits.cpuSeconds);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(program.c_str(), argv.data());
    _exit(127);
  }
  int wait = 0;
  rusage usage{};
  // wait4 reports the usage of this one child, where getrusage would mix in the children waited
  // for earlier.
  wait4(pid, &wait, 0, &usage);
  Outcome o;
  o.peakBytes = static_cast<uint64_t>(usage.ru_maxrss) * 1024;
  o.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  // A program ended by signal 9 gives 128 + 9 = 137, as a shell would report it.
  o.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : 128 + WTERMSIG(wait);
  o.out = ReadBytes(outPath);
  o.err = ReadBytes(errPath);
  fs::remove(outPath);
  fs::remove(errPath);
  fs::remove(inPath);
  return o;
}

}  // namespace

Outcome RunConvert(const fs::path& dir, const std::vector<std::string>& args,
                   std::optional<uint64_t> fileLimit) {
  return Spawn(dir, TEGN_CONVERT_PATH, args, Limits{fileLimit, std::nullopt, std::nullopt});
}

Outcome RunConvertWithInput(const fs::path& dir, const std::vector<std::string>& args, const std::string& input) {
  return Spawn(dir, TEGN_CONVERT_PATH, args, Limits{}, input);
}

Outcome RunConvertLimited(const fs::path& dir, const std::vector<std::string>& args, const Limits& limits) {
  return Spawn(dir, TEGN_CONVERT_PATH, args, limits);
}

std::string ConvertAll(const fs::path& dir, const std::string& to, const std::string& out,
                       const std::vector<std::string>& inputs) {
  std::vector<std::string> args = {"--to", to, "--out-dir", out};
  args.insert(args.end(), inputs.begin(), inputs.end());
  const Outcome o = RunConvert(dir, args);
  return o.status == 0 ? "" : "status " + std::to_string(o.status) + ": " + o.err;
}

void ExpectRefused(const Outcome& o, int status, const std::string& says, const fs::path& output) {
  EXPECT_EQ(o.status, status) << o.err;
  // Exactly one newline, so a note printed beside the error fails this as well.
  EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
  EXPECT_NE(o.err.find(says), std::string::npos) << o.err;
  EXPECT_FALSE(fs::exists(output)) << output;
}

Outcome RunProgram(const fs::path& dir, const std::string& program, const std::vector<std::string>& args) {
  return Spawn(dir, program, args, Limits{});
}

bool ProgramExists(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string all = path;
  std::size_t start = 0;
  // The bound includes the size itself so that an empty last entry is tried: in "/usr/bin:" the
  // colon is at 8, start becomes 9, and the candidate is the bare name, looked up in the current
  // directory.
  while (start <= all.size()) {
    const std::size_t end = all.find(':', start);
    const fs::path candidate = fs::path(all.substr(start, end - start)) / name;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return false;
}

namespace {

// Every path dpkg lists for the package, once a run.
const std::vector<fs::path>& PackageList(const std::string& package) {
  static std::map<std::string, std::vector<fs::path>> lists;
  const auto known = lists.find(package);
  if (known != lists.end()) return known->second;
  // The entry is made before the query, so a package that is not installed is remembered as an
  // empty list and not asked for again. References into a std::map stay valid as others are added,
  // so callers may keep the result.
  std::vector<fs::path>& list = lists[package];
  testsupport::TempDir dir;
  const Outcome o = RunProgram(dir.path, "dpkg-query", {"-L", package});
  if (o.status != 0) return list;
  std::istringstream lines(o.out);
  // The listing can hold lines that are not paths, such as those on diversions; the leading slash
  // tells them apart.
  for (std::string line; std::getline(lines, line);)
    if (!line.empty() && line[0] == '/') list.emplace_back(line);
  return list;
}

}  // namespace

std::vector<fs::path> PackageFiles(const std::string& package, const fs::path& in, const std::string& ending) {
  std::vector<fs::path> files;
  for (const fs::path& p : PackageList(package)) {
    const std::string name = p.filename().string();
    std::error_code ec;
    // The name must be longer than the ending, so a file called just ".ttf" is passed over. With
    // ec, a path that is listed but absent from the disk counts as no file instead of throwing.
    if (p.parent_path() == in && name.size() > ending.size() && name.ends_with(ending) &&
        fs::is_regular_file(p, ec))
      files.push_back(p);
  }
  std::sort(files.begin(), files.end());
  return files;
}

fs::path PackageFile(const std::string& package, const fs::path& file) {
  const std::vector<fs::path>& list = PackageList(package);
  std::error_code ec;
  if (std::find(list.begin(), list.end(), file) != list.end() && fs::is_regular_file(file, ec)) return file;
  return {};
}

std::vector<std::string> FolderNames(const fs::path& dir) {
  std::vector<std::string> names;
  // The iterator's order is unspecified, hence the sort. Subfolders and dot files are listed too.
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

convert::Font ReadBack(const fs::path& p) {
  return convert::ReadFontFile(p.string(), std::nullopt, convert::Settings{});
}

// Two columns in five are set, repeating along the row: code 65, row 0 gives 456 % 5 = 1 at x = 0
// (set), 4 at x = 1 and 2 at x = 2 (clear), 0 at x = 3 (set). A step of one in code or row moves
// the remainder by 2, so neighbours differ.
bool Pattern(int code, int x, int y) { return ((code * 7 + y * 37 + x * 3 + 1) % 5) < 2; }

fs::path ShippedFont(const std::string& name) { return testsupport::FontsDir() / name; }

}  // namespace converttest
