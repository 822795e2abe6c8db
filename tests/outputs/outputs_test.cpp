// Every writer of the system against every kind of output target: tegn-convert,
// tegn's report and dumps, and the editor's "Gem font" through the headless
// host. A regular file is replaced whole keeping its mode (and owner), a link
// is followed to its file, a device or a pipe is written through, and what may
// not be replaced (read-only, several names, a folder, a link to nothing) is
// refused with the target as it was. "Hent font" reads only regular files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "editor/program.h"
#include "hosts/core/app.h"
#include "tests/support/rig.h"
#include "tests/support/screenread.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// What a writer did with a target.
enum class Outcome { Written, Refused, WriteError };

// The kinds of target, each made fresh at dir/name.
enum class Kind { Regular, ReadOnly, LinkToFile, DanglingLink, HardLinked, Fifo, NullDevice, FullDevice, Folder, Stdout };

const char* KindName(Kind k) {
  switch (k) {
    case Kind::Regular: return "regular file";
    case Kind::ReadOnly: return "read-only file";
    case Kind::LinkToFile: return "link to a file";
    case Kind::DanglingLink: return "link to nothing";
    case Kind::HardLinked: return "file of two names";
    case Kind::Fifo: return "pipe";
    case Kind::NullDevice: return "copy of /dev/null";
    case Kind::FullDevice: return "copy of /dev/full";
    case Kind::Folder: return "folder";
    case Kind::Stdout: return "-";
  }
  return "?";
}

const std::string Old = "the old content\n";

struct Target {
  Kind kind;
  fs::path dir;
  std::string name;    // what the writer is given
  fs::path file;       // the file whose content is looked at
  int reader = -1;     // the pipe's reading end
  std::string skipped; // why this kind cannot be made here
  uid_t uid = 0;
  ~Target() {
    if (reader >= 0) ::close(reader);
  }
  fs::path Path() const { return kind == Kind::Stdout ? fs::path("-") : dir / name; }
};

bool MakeDevice(const fs::path& p, unsigned minor, std::string& skipped) {
  if (::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0) return true;
  skipped = std::string("mknod is not permitted here: ") + std::strerror(errno);
  return false;
}

void Make(Target& t) {
  const fs::path p = t.dir / t.name;
  t.file = p;
  switch (t.kind) {
    case Kind::Regular:
      WriteFile(p, Old);
      ::chmod(p.c_str(), 0640);
      // Where the test may, the file belongs to someone else: the owner stays.
      if (::geteuid() == 0 && ::chown(p.c_str(), 4321, 4321) == 0) t.uid = 4321;
      break;
    case Kind::ReadOnly:
      WriteFile(p, Old);
      ::chmod(p.c_str(), 0444);
      break;
    case Kind::LinkToFile:
      fs::create_directory(t.dir / "sub");
      t.file = t.dir / "sub" / ("real-" + t.name);
      WriteFile(t.file, Old);
      ::chmod(t.file.c_str(), 0600);
      fs::create_symlink(fs::path("sub") / t.file.filename(), p);
      break;
    case Kind::DanglingLink:
      fs::create_symlink("missing", p);
      break;
    case Kind::HardLinked:
      WriteFile(p, Old);
      fs::create_hard_link(p, t.dir / "other-name");
      break;
    case Kind::Fifo:
      ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0);
      // Open for reading first, so that the writer finds a reader.
      t.reader = ::open(p.c_str(), O_RDONLY | O_NONBLOCK);
      ASSERT_GE(t.reader, 0);
      break;
    case Kind::NullDevice: MakeDevice(p, 3, t.skipped); break;
    case Kind::FullDevice: MakeDevice(p, 7, t.skipped); break;
    case Kind::Folder: fs::create_directory(p); break;
    case Kind::Stdout: break;
  }
}

std::string Drain(int fd) {
  std::string got;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  return got;
}

mode_t ModeOf(const fs::path& p) {
  struct stat st {};
  if (::lstat(p.c_str(), &st) != 0) return 0;
  return st.st_mode;
}

// No temporary file was left beside the target or the file a link names.
void ExpectNoTemporaries(const fs::path& dir) {
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(dir, ec)) {
    std::string n = e.path().filename().string();
    EXPECT_EQ(n.find(".tegn-"), std::string::npos) << "left behind: " << e.path();
  }
}

// What the target holds after the writer; written is what it wrote (standard
// output or the pipe's content), fresh the bytes a new regular file gets.
void Check(const Target& t, Outcome outcome, const std::string& written, const std::string& fresh) {
  SCOPED_TRACE(KindName(t.kind));
  const fs::path p = t.dir / t.name;
  switch (t.kind) {
    case Kind::Regular:
      EXPECT_EQ(outcome, Outcome::Written);
      EXPECT_EQ(ReadFile(p), fresh);
      EXPECT_EQ(ModeOf(p), S_IFREG | 0640);
      if (t.uid) {
        struct stat st {};
        ::stat(p.c_str(), &st);
        EXPECT_EQ(st.st_uid, t.uid);
        EXPECT_EQ(st.st_gid, t.uid);
      }
      break;
    case Kind::ReadOnly:
      EXPECT_EQ(outcome, Outcome::Refused);
      EXPECT_EQ(ReadFile(p), Old);
      EXPECT_EQ(ModeOf(p), S_IFREG | 0444);
      break;
    case Kind::LinkToFile:
      EXPECT_EQ(outcome, Outcome::Written);
      EXPECT_TRUE(fs::is_symlink(p));
      EXPECT_EQ(ReadFile(t.file), fresh);
      EXPECT_EQ(ModeOf(t.file), S_IFREG | 0600);
      break;
    case Kind::DanglingLink:
      EXPECT_EQ(outcome, Outcome::Refused);
      EXPECT_TRUE(fs::is_symlink(p));
      EXPECT_FALSE(fs::exists(t.dir / "missing"));
      break;
    case Kind::HardLinked:
      EXPECT_EQ(outcome, Outcome::Refused);
      EXPECT_EQ(ReadFile(p), Old);
      EXPECT_EQ(ReadFile(t.dir / "other-name"), Old);
      EXPECT_EQ(fs::hard_link_count(p), 2u);
      break;
    case Kind::Fifo:
      EXPECT_EQ(outcome, Outcome::Written);
      EXPECT_TRUE(S_ISFIFO(ModeOf(p)));
      EXPECT_EQ(written, fresh);
      break;
    case Kind::NullDevice:
      EXPECT_EQ(outcome, Outcome::Written);
      EXPECT_TRUE(S_ISCHR(ModeOf(p)));
      break;
    case Kind::FullDevice:
      EXPECT_EQ(outcome, Outcome::WriteError);
      EXPECT_TRUE(S_ISCHR(ModeOf(p)));
      break;
    case Kind::Folder:
      EXPECT_EQ(outcome, Outcome::Refused);
      EXPECT_TRUE(fs::is_directory(p));
      EXPECT_TRUE(fs::is_empty(p));
      break;
    case Kind::Stdout:
      EXPECT_EQ(outcome, Outcome::Written);
      EXPECT_EQ(written, fresh);
      break;
  }
  ExpectNoTemporaries(t.dir);
}

const Kind AllKinds[] = {Kind::Regular, Kind::ReadOnly,   Kind::LinkToFile, Kind::DanglingLink, Kind::HardLinked,
                         Kind::Fifo,    Kind::NullDevice, Kind::FullDevice, Kind::Folder,       Kind::Stdout};

// A writer: writes to target (a path, or "-"), returns its outcome, the
// bytes it sent to standard output and its messages.
struct Written {
  Outcome outcome;
  std::string out;
  std::string err;
  bool speaks = true;  // says why in a message (the editor only rings the bell)
};
using Writer = std::function<Written(const fs::path& work, const std::string& target)>;

// The same writer over every kind of target.
void Table(const Writer& write, const std::string& name, bool withStdout) {
  TempDir refDir;
  const Written ref = write(refDir.path, (refDir.path / name).string());
  ASSERT_EQ(ref.outcome, Outcome::Written) << ref.err;
  const std::string fresh = ReadFile(refDir.path / name);
  ASSERT_FALSE(fresh.empty());
  for (Kind k : AllKinds) {
    if (k == Kind::Stdout && !withStdout) continue;
    TempDir dir;
    Target t{k, dir.path, name, {}, -1, {}, 0};
    Make(t);
    if (!t.skipped.empty()) {
      std::cout << "[ SKIPPED  ] " << KindName(k) << ": " << t.skipped << '\n';
      continue;
    }
    const Written r = write(dir.path, t.Path().string());
    const std::string written = k == Kind::Fifo ? Drain(t.reader) : r.out;
    Check(t, r.outcome, written, fresh);
    if (!r.speaks) continue;
    if (r.outcome != Outcome::Written) {
      EXPECT_NE(r.err, "") << KindName(k);
    }
    if (k == Kind::FullDevice) {
      EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
    }
  }
}

// Runs a program with standard output and error caught in files.
struct Spawned {
  int status = -1;
  std::string out, err;
};
Spawned Spawn(const fs::path& work, const std::vector<std::string>& args) {
  const fs::path out = work.parent_path() / (work.filename().string() + ".out");
  const fs::path err = work.parent_path() / (work.filename().string() + ".err");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  Spawned s;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    s.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  s.out = ReadFile(out);
  s.err = ReadFile(err);
  fs::remove(out);
  fs::remove(err);
  return s;
}

TEST(Outputs, TegnConvert) {
  Table(
      [](const fs::path& work, const std::string& target) {
        Spawned s = Spawn(work, {TEGN_CONVERT_PATH, (testsupport::FontsDir() / "normal.set").string(), target,
                                 "--to", "set"});
        Written r{Outcome::Written, s.out, s.err};
        if (s.status == 73) r.outcome = Outcome::Refused;
        else if (s.status == 74) r.outcome = Outcome::WriteError;
        else EXPECT_EQ(s.status, 0) << s.err;
        // A failure is one line.
        if (s.status != 0) {
          EXPECT_EQ(std::count(s.err.begin(), s.err.end(), '\n'), 1) << s.err;
        }
        return r;
      },
      "out.set", true);
}

// tegn in this process, with standard output caught for "-".
struct Tegn {
  int status = -1;
  std::string out, err;
};
Tegn RunTegn(const fs::path& work, std::vector<std::string> args, const std::string& script) {
  TempDir run;
  for (const char* name : {"8x8font.SET", "normal.set"}) fs::copy_file(testsupport::FontsDir() / name, run.path / name);
  WriteFile(run.path / "keys", script);
  std::vector<std::string> all = {"--dir", work.empty() ? run.path.string() : work.string(), "--keys",
                                  (run.path / "keys").string()};
  all.insert(all.end(), args.begin(), args.end());
  Tegn t;
  hosts::HostIo io{[&](std::string_view) {}, [&](std::string_view s) { t.err += s; }};
  std::fflush(stdout);
  const int saved = ::dup(1);
  const fs::path out = run.path / "stdout";
  const int to = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ::dup2(to, 1);
  ::close(to);
  t.status = hosts::Main(all, &editor::Program, hosts::Hosts{}, io);
  std::fflush(stdout);
  ::dup2(saved, 1);
  ::close(saved);
  t.out = ReadFile(out);
  return t;
}

Writer TegnWriter(const std::string& option) {
  return [option](const fs::path&, const std::string& target) {
    Tegn t = RunTegn({}, {option, target}, "\"fa\"");
    Written r{Outcome::Written, t.out, t.err};
    if (t.status == 74) r.outcome = t.err.find("No space left") != std::string::npos ? Outcome::WriteError : Outcome::Refused;
    else EXPECT_EQ(t.status, 0) << t.err;
    return r;
  };
}

TEST(Outputs, TegnReport) { Table(TegnWriter("--report"), "report.json", true); }
TEST(Outputs, TegnTextDump) { Table(TegnWriter("--dump-text"), "screen.txt", true); }
TEST(Outputs, TegnGraphicsDump) { Table(TegnWriter("--dump-graphics"), "screen.pbm", false); }

// The bells of a run, from its report.
int Bells(const std::string& report) {
  auto at = report.find("\"bells\": ");
  return at == std::string::npos ? -1 : std::atoi(report.c_str() + at + 9);
}

// "Gem font" of the start-up font under the given name, in the folder of the
// target; a failed save rings the bell.
TEST(Outputs, GemFont) {
  Table(
      [](const fs::path& work, const std::string& target) {
        for (const char* name : {"8x8font.SET", "normal.set"}) {
          std::error_code ec;
          fs::copy_file(testsupport::FontsDir() / name, work / name, ec);
        }
        TempDir reportDir;
        const fs::path report = reportDir.path / "report.json";
        const std::string name = fs::path(target).filename().string();
        Tegn t = RunTegn(work, {"--report", report.string()}, "\"fn\" Ctrl-Y \"" + name + "\" Enter \"g\" \"fa\"");
        EXPECT_EQ(t.status, 0) << t.err;
        const int bells = Bells(ReadFile(report));
        EXPECT_GE(bells, 0);
        // The machine's file layer tells a refused create from a failed write
        // only to the program, which rings the bell for both.
        Written r{bells == 0 ? Outcome::Written : Outcome::Refused, "", "", false};
        if (bells && S_ISCHR(ModeOf(target))) r.outcome = Outcome::WriteError;
        return r;
      },
      "out.set", false);
}

// "Hent font" of what is not a regular file fails as a missing file does (the
// font in the editor stays); a link to a font loads it.
TEST(Outputs, HentFontReadsOnlyRegularFiles) {
  const std::string normal = ReadFile(testsupport::FontsDir() / "normal.set");
  const std::string other = testsupport::MakeFontFile(12, 10, 65, 90, [](int c, int x, int y) { return (c + x + y) % 2 == 1; });
  struct Case {
    const char* what;
    std::function<bool(const fs::path&)> make;  // false: cannot be made here
    const std::string* expected;                // what "Gem font" writes afterwards
  };
  const Case cases[] = {
      {"pipe", [](const fs::path& p) { return ::mkfifo(p.c_str(), 0644) == 0; }, &normal},
      {"device", [](const fs::path& p) { return ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; }, &normal},
      {"folder", [](const fs::path& p) { return fs::create_directory(p); }, &normal},
      {"link to a font",
       [&other](const fs::path& p) {
         fs::create_directory(p.parent_path() / "sub");
         WriteFile(p.parent_path() / "sub" / "real.set", other);
         fs::create_symlink("sub/real.set", p);
         return true;
       },
       &other},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    for (const char* name : {"8x8font.SET", "normal.set"}) fs::copy_file(testsupport::FontsDir() / name, dir.path / name);
    if (!c.make(dir.path / "in.set")) {
      std::cout << "[ SKIPPED  ] " << c.what << ": " << std::strerror(errno) << '\n';
      continue;
    }
    Tegn t = RunTegn(dir.path, {},
                     "\"fn\" Ctrl-Y \"in.set\" Enter \"h\" \"fn\" Ctrl-Y \"out.set\" Enter \"g\" \"fa\"");
    EXPECT_EQ(t.status, 0) << t.err;
    EXPECT_EQ(ReadFile(dir.path / "out.set"), *c.expected);
  }
}

}  // namespace
