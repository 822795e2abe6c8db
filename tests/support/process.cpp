#include "tests/support/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/rig.h"

extern char** environ;

namespace testsupport {
namespace {

namespace fs = std::filesystem;

fs::path OutputFile(const char* what) {
  static std::atomic<int> counter{0};
  return fs::temp_directory_path() /
         ("tegn-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "." + what);
}

// The child started by posix_spawn with the standard files, folder and
// SIGPIPE that the fork in Start gives it; -1 when it could not be.
pid_t Spawned(const Launch& l, const Started& s, char* const* argv, char* const* envp,
              const std::vector<std::string>& steps) {
  // A descriptor given as one of the standard three is left to the fork.
  if ((l.in >= 0 && l.in <= 2) || (l.out >= 0 && l.out <= 2)) return -1;
  posix_spawn_file_actions_t files;
  posix_spawnattr_t attributes;
  if (::posix_spawn_file_actions_init(&files) != 0) return -1;
  if (::posix_spawnattr_init(&attributes) != 0) {
    ::posix_spawn_file_actions_destroy(&files);
    return -1;
  }
  int failed = l.in >= 0 ? ::posix_spawn_file_actions_adddup2(&files, l.in, 0)
                         : ::posix_spawn_file_actions_addopen(&files, 0, s.inFile.c_str(), O_RDONLY, 0);
  failed |= l.out >= 0 ? ::posix_spawn_file_actions_adddup2(&files, l.out, 1)
                       : ::posix_spawn_file_actions_addopen(&files, 1, s.outFile.c_str(),
                                                            O_WRONLY | O_CREAT | O_TRUNC, 0644);
  failed |= ::posix_spawn_file_actions_addopen(&files, 2, s.errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  failed |= ::posix_spawn_file_actions_addclosefrom_np(&files, 3);
  for (const std::string& step : steps) failed |= ::posix_spawn_file_actions_addchdir_np(&files, step.c_str());
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  failed |= ::posix_spawnattr_setsigdefault(&attributes, &defaults);
  failed |= ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  if (failed != 0 || ::posix_spawn(&pid, argv[0], &files, &attributes, argv, envp) != 0) pid = -1;
  ::posix_spawnattr_destroy(&attributes);
  ::posix_spawn_file_actions_destroy(&files);
  return pid;
}

}  // namespace

Started Start(const Launch& l) {
  Started s;
  s.outFile = OutputFile("out");
  s.errFile = OutputFile("err");
  // An empty file of the test's own as standard input, not the system's /dev/null.
  s.inFile = OutputFile("in");
  std::ofstream(s.inFile).close();
  std::vector<std::string> args = l.args;
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The child's environment, made before the fork.
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    bool changed = false;
    for (const auto& [name, value] : l.env) changed |= entry.rfind(name + "=", 0) == 0;
    if (!changed) env.push_back(entry);
  }
  for (const auto& [name, value] : l.env)
    if (!value.empty()) env.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  // The folder to run in, a name at a time (it may be deeper than a whole
  // path may be long).
  std::vector<std::string> steps;
  if (!l.cwd.empty()) {
    if (l.cwd.is_absolute()) steps.push_back("/");
    for (const fs::path& part : l.cwd.relative_path())
      if (!part.empty()) steps.push_back(part.string());
  }
  // posix_spawn first: it shares the test's memory until the exec instead of
  // copying its page tables, which under the sanitizers are large. Where it
  // fails the fork below runs the child again and gives its exit status.
  if (const pid_t spawned = Spawned(l, s, argv.data(), envp.data(), steps); spawned > 0) {
    s.pid = spawned;
    return s;
  }
  const pid_t pid = ::fork();
  if (pid < 0) return s;
  if (pid == 0) {
    // The child: only async-signal-safe calls until the exec.
    const int in = l.in >= 0 ? l.in : ::open(s.inFile.c_str(), O_RDONLY);
    const int out = l.out >= 0 ? l.out : ::open(s.outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(s.errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(125);
    for (int fd = 3; fd < 1024; ++fd) ::close(fd);
    for (const std::string& step : steps)
      if (::chdir(step.c_str()) != 0) ::_exit(125);
    // SIGPIPE as a shell leaves it for a program: its default.
    ::signal(SIGPIPE, SIG_DFL);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  s.pid = pid;
  return s;
}

Ended Wait(Started& s, std::chrono::milliseconds guard) {
  Ended e;
  const auto start = std::chrono::steady_clock::now();
  int status = 0;
  bool done = false;
  while (!done) {
    const pid_t r = ::waitpid(s.pid, &status, WNOHANG);
    if (r == s.pid) {
      done = true;
      break;
    }
    if (std::chrono::steady_clock::now() - start > guard) {
      ::kill(s.pid, SIGKILL);
      ::waitpid(s.pid, &status, 0);
      status = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  e.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (done) e.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  e.out = ReadFile(s.outFile);
  e.err = ReadFile(s.errFile);
  std::error_code ec;
  fs::remove(s.outFile, ec);
  fs::remove(s.errFile, ec);
  fs::remove(s.inFile, ec);
  s.pid = -1;
  return e;
}

Ended RunProgram(const Launch& l, std::chrono::milliseconds guard) {
  Started s = Start(l);
  if (s.pid < 0) return {};
  return Wait(s, guard);
}

std::vector<std::string> OpenFiles(pid_t pid) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    std::error_code linkError;
    out.push_back(fs::read_symlink(e.path(), linkError).string());
  }
  return out;
}

std::optional<long long> ProcField(pid_t pid, const std::string& file, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field + ":", 0) != 0) continue;
    std::istringstream rest(line.substr(field.size() + 1));
    long long value = 0;
    if (rest >> value) return value;
  }
  return std::nullopt;
}

pid_t GonePid() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

}  // namespace testsupport
