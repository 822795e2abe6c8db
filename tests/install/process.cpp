/*
 * Runs a child process with its standard streams tied to files in the given folder, waits for it,
 * and hands back what the files hold. Files, unlike pipes, cannot fill up and block the child
 * while the parent waits. Their names are fixed, so two runs must not share a folder at the same
 * time.
 */
#include "tests/install/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "tests/support/rig.h"

extern char** environ;

namespace installtest {

Ran Run(const std::filesystem::path& dir, const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  const std::filesystem::path outPath = dir / ".out", errPath = dir / ".err", inPath = dir / ".in";
  // An empty file of the test's folder as standard input, not the system's /dev/null.
  { std::ofstream(inPath).close(); }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // File actions run in the order they were added: with the folder change last, a relative `dir`
  // still names the right stream files.
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> envStrings;
  for (char** e = environ; *e; ++e) envStrings.emplace_back(*e);
  for (const std::string& e : env) envStrings.push_back(e);
  // Pointers are taken only once envStrings is complete, as its growth could move the strings.
  std::vector<char*> envp;
  for (std::string& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);
  Ran r;
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data()) == 0) {
    int wait = 0;
    // A failed start or death by a signal leaves the status at -1.
    if (waitpid(pid, &wait, 0) == pid && WIFEXITED(wait)) r.status = WEXITSTATUS(wait);
  }
  posix_spawn_file_actions_destroy(&actions);
  r.out = testsupport::ReadFile(outPath);
  r.err = testsupport::ReadFile(errPath);
  std::filesystem::remove(outPath);
  std::filesystem::remove(errPath);
  std::filesystem::remove(inPath);
  return r;
}

// The name travels as the shell's $0, so it is never parsed as shell code.
bool Have(const std::string& program) {
  testsupport::TempDir dir;
  return Run(dir.path, {"sh", "-c", "command -v \"$0\" >/dev/null", program}).status == 0;
}

}  // namespace installtest
