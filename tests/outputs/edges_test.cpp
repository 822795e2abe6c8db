// The edges of every writer, each run as the built program: a pipe that no
// one reads, a pipe whose reader leaves after the open, and a closed pipe as
// standard output. Each ends at once with its status and one line (or, for
// "Gem font", the bell), and nothing else in its folder changes. Then the
// key script read from a pipe or a device, and writes through links from
// folders deeper than a whole path may be.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/rig.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Launch;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// What a folder holds: each name with its kind, size and change time.
std::map<std::string, std::string> Listing(const fs::path& dir) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(dir, ec)) {
    struct stat st {};
    ::lstat(e.path().c_str(), &st);
    out[fs::relative(e.path(), dir).string()] = std::to_string(st.st_mode) + " " + std::to_string(st.st_size) + " " +
                                                 std::to_string(st.st_mtim.tv_sec) + "." +
                                                 std::to_string(st.st_mtim.tv_nsec);
  }
  return out;
}

std::size_t Lines(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

int Bells(const std::string& report) {
  const auto at = report.find("\"bells\": ");
  return at == std::string::npos ? -1 : std::atoi(report.c_str() + at + 9);
}

void CopyFonts(const fs::path& to) {
  for (const char* name : {"8x8font.SET", "normal.set"}) fs::copy_file(testsupport::FontsDir() / name, to / name);
}

enum class Edge { NoReader, ReaderLeaves, ClosedStdout };

const char* EdgeName(Edge e) {
  switch (e) {
    case Edge::NoReader: return "a pipe without a reader";
    case Edge::ReaderLeaves: return "a pipe whose reader leaves after the open";
    case Edge::ClosedStdout: return "a closed pipe as standard output";
  }
  return "?";
}

// One writer: where it writes (a name in the work folder), how it is run
// with its target (that path, or "-"), and what each edge ends with.
struct WriterCase {
  const char* name;
  std::string target;  // the name of its output in the work folder
  bool toStdout;       // "-" may be its output; else the closed pipe is only its standard output
  std::function<Launch(const fs::path& work, const fs::path& other, const std::string& target)> launch;
  int noReader, readerLeaves, closedStdout;  // the exit statuses
  std::vector<std::string> written;  // the other files it makes in the work folder
  bool rings = false;  // fails with the bell, not a message (the program's own save)
};

std::vector<WriterCase> Writers() {
  const std::string tegn = TEGN_PROGRAM, convert = TEGN_CONVERT_PATH;
  // tegn with a key script and an option in the run folder `other`, which
  // holds the start-up fonts.
  auto tegnWith = [tegn](std::vector<std::string> options, const std::string& script) {
    return [tegn, options, script](const fs::path&, const fs::path& other, const std::string& target) {
      CopyFonts(other);
      std::string keys = script;
      for (std::size_t at; (at = keys.find("TARGET")) != std::string::npos;) keys.replace(at, 6, target);
      WriteFile(other / "keys", keys);
      Launch l;
      l.args = {tegn, "--host", "headless", "--dir", other.string(), "--keys", (other / "keys").string()};
      for (const std::string& o : options) l.args.push_back(o == "TARGET" ? target : o);
      return l;
    };
  };
  return {
      {"tegn-convert", "out.psf", true,
       [convert](const fs::path&, const fs::path&, const std::string& target) {
         Launch l;
         l.args = {convert, (testsupport::FontsDir() / "normal.set").string(), target, "--to", "psf"};
         return l;
       },
       73, 74, 74, {}},
      {"tegn-convert --out-dir", "a.psf", false,
       [convert](const fs::path& work, const fs::path& other, const std::string&) {
         fs::copy_file(testsupport::FontsDir() / "normal.set", other / "a.set");
         fs::copy_file(testsupport::FontsDir() / "normal.set", other / "b.set");
         Launch l;
         l.args = {convert, "--to", "psf", "--out-dir", work.string(), (other / "a.set").string(),
                   (other / "b.set").string()};
         return l;
       },
       73, 74, 0, {"b.psf"}},
      {"tegn --report", "report.json", true, tegnWith({"--report", "TARGET"}, "\"fa\""), 74, 74, 74, {}},
      {"tegn --dump-text", "screen.txt", true, tegnWith({"--dump-text", "TARGET"}, "\"fa\""), 74, 74, 74, {}},
      {"tegn --dump-graphics", "screen.pbm", false, tegnWith({"--dump-graphics", "TARGET"}, "\"fa\""), 74, 74, 0, {}},
      {"!text", "keys.txt", true, tegnWith({}, "!text \"TARGET\" \"fa\""), 74, 74, 74, {}},
      {"Gem font", "out.set", false,
       [tegn](const fs::path& work, const fs::path& other, const std::string&) {
         // The fonts and the save's target in the work folder; the report,
         // which counts the bells, elsewhere.
         CopyFonts(work);
         Launch l;
         WriteFile(other / "keys", "\"fn\" Ctrl-Y \"out.set\" Enter \"g\" \"fa\"");
         l.args = {tegn,      "--host", "headless", "--dir", work.string(), "--keys", (other / "keys").string(),
                   "--report", (other / "report.json").string()};
         return l;
       },
       0, 0, 0, {}, true},
  };
}

// Waits until the program (not the child before it has become the program,
// which holds the test's own descriptors) has the file open; false when it
// ends first or the guard runs out.
bool WaitUntilOpen(pid_t pid, const std::string& program, const fs::path& file) {
  const auto start = std::chrono::steady_clock::now();
  const fs::path exe = "/proc/" + std::to_string(pid) + "/exe";
  while (std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
    std::error_code ec;
    if (fs::read_symlink(exe, ec) != fs::path(program)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    for (const std::string& f : testsupport::OpenFiles(pid))
      if (f == file.string()) return true;
    if (::kill(pid, 0) != 0) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

TEST(Edges, EveryWriterEndsAtOnceOnAPipeThatNoOneReads) {
  double slowest = 0;
  std::string slowestCase;
  for (const WriterCase& w : Writers()) {
    for (Edge edge : {Edge::NoReader, Edge::ReaderLeaves, Edge::ClosedStdout}) {
      SCOPED_TRACE(std::string(w.name) + ", " + EdgeName(edge));
      TempDir work, other;
      const fs::path fifo = work.path / w.target;
      int reader = -1, filler = -1, closedOut = -1;
      std::string target = fifo.string();
      if (edge == Edge::ClosedStdout) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        ::close(fds[0]);
        closedOut = fds[1];
        if (w.toStdout) target = "-";
      } else {
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
      }
      if (edge == Edge::ReaderLeaves) {
        // A reader that takes nothing, and a pipe already full: the writer
        // opens it and waits in its write until the reader leaves.
        reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        ::fcntl(reader, F_SETPIPE_SZ, 4096);
        filler = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        ASSERT_GE(filler, 0);
        const std::string block(4096, 'x');
        while (::write(filler, block.data(), block.size()) > 0) {
        }
        ASSERT_EQ(errno, EAGAIN);
      }
      Launch l = w.launch(work.path, other.path, target);
      l.out = closedOut;
      const auto before = Listing(work.path);
      testsupport::Started started = testsupport::Start(l);
      ASSERT_GT(started.pid, 0);
      if (closedOut >= 0) ::close(closedOut);
      if (edge == Edge::ReaderLeaves) {
        EXPECT_TRUE(WaitUntilOpen(started.pid, l.args[0], fifo));
        ::close(reader);
        ::close(filler);
      }
      // The time is taken from the moment the reader is gone (or from the
      // start, when there never was one).
      const testsupport::Ended e = testsupport::Wait(started);
      ASSERT_NE(e.status, -1) << "still running after 20 s";
      if (e.seconds > slowest) {
        slowest = e.seconds;
        slowestCase = std::string(w.name) + ", " + EdgeName(edge);
      }
      const int status = edge == Edge::NoReader ? w.noReader : edge == Edge::ReaderLeaves ? w.readerLeaves : w.closedStdout;
      EXPECT_EQ(e.status, status) << e.err;
      if (w.rings) {
        EXPECT_EQ(e.err, "");
        EXPECT_EQ(Bells(ReadFile(other.path / "report.json")), edge == Edge::ClosedStdout ? 0 : 1);
      } else if (status != 0) {
        EXPECT_EQ(Lines(e.err), 1u) << e.err;
        const std::string named = target == "-" ? std::string("-") : fifo.string();
        EXPECT_NE(e.err.find(named), std::string::npos) << e.err;
        if (edge == Edge::NoReader) {
          EXPECT_NE(e.err.find("has no reader"), std::string::npos) << e.err;
        } else {
          EXPECT_NE(e.err.find("Broken pipe"), std::string::npos) << e.err;
        }
      } else {
        EXPECT_EQ(e.err, "");
      }
      // Nothing else in the folder: the pipe as it was, the other outputs
      // of a batch, and where standard output was the pipe, the output
      // itself when it is a file.
      auto after = Listing(work.path);
      for (const std::string& n : w.written) {
        EXPECT_EQ(after.erase(n), 1u) << n;
      }
      if (edge == Edge::ClosedStdout && !w.toStdout) {
        EXPECT_EQ(after.erase(w.target), 1u) << w.target;
      }
      EXPECT_EQ(after, before);
    }
  }
  std::cout << "[   TIME   ] the slowest writer ended " << slowest * 1000 << " ms after its edge (" << slowestCase
            << ")\n";
}

}  // namespace

// The key script from a pipe or a device: read as the program asks for
// keys, never kept, a line at a time.
class Scripts : public ::testing::Test {
 protected:
  void SetUp() override {
    CopyFonts(dir.path);
    // A writer whose reader leaves gets EPIPE instead of ending this test.
    ::signal(SIGPIPE, SIG_IGN);
  }
  Launch Tegn(const std::string& keys) const {
    Launch l;
    l.args = {TEGN_PROGRAM, "--host", "headless", "--dir", dir.path.string(), "--keys", keys};
    return l;
  }
  TempDir dir;
};

bool Sanitized() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#endif
#endif
  return false;
}

// Feeds the bytes to fd again and again until the reader leaves.
std::thread Feeder(int fd, std::string bytes, std::atomic<long long>* fed = nullptr) {
  return std::thread([fd, bytes = std::move(bytes), fed] {
    for (;;) {
      const ssize_t n = ::write(fd, bytes.data(), bytes.size());
      if (n <= 0 && errno != EINTR) break;
      if (fed && n > 0) *fed += n;
    }
    ::close(fd);
  });
}

TEST_F(Scripts, AnEndlessPipeRunsInConstantMemoryAndTouchesNoDisk) {
  // TEGN_EDGE_SECONDS lengthens the run (the notes give 10 s).
  const char* given = std::getenv("TEGN_EDGE_SECONDS");
  const int seconds = given ? std::max(1, std::atoi(given)) : 2;
  TempDir tmp;
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  Launch l = Tegn("-");
  l.in = fds[0];
  l.env = {{"TMPDIR", tmp.path.string()}};
  if (Sanitized()) {
    // AddressSanitizer holds freed memory back (its quarantine) up to far
    // more than the bound, so a run's peak would grow with the keys it got
    // through in the time; without it the peak is tegn's own.
    const char* options = std::getenv("ASAN_OPTIONS");
    l.env.emplace_back("ASAN_OPTIONS", std::string(options ? options : "") + ":quarantine_size_mb=0");
  }
  testsupport::Started s = testsupport::Start(l);
  ASSERT_GT(s.pid, 0);
  ::close(fds[0]);
  std::atomic<long long> fed{0};
  std::string lines;
  while (lines.size() < 4096) lines += "\"a\"\n";
  std::thread feeder = Feeder(fds[1], lines, &fed);
  // The disk writes are counted from when tegn runs: the child made the
  // test's own copies of its output before it became tegn.
  long long firstHalf = 0, writtenBefore = -1;
  for (int tenth = 0; tenth < seconds * 10; ++tenth) {
    if (tenth == 1) writtenBefore = testsupport::ProcField(s.pid, "io", "write_bytes").value_or(-1);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(::kill(s.pid, 0), 0) << "tegn ended";
    if (tenth == seconds * 5) firstHalf = testsupport::ProcField(s.pid, "status", "VmHWM").value_or(-1);
  }
  const long long peak = testsupport::ProcField(s.pid, "status", "VmHWM").value_or(-1);
  const long long written = testsupport::ProcField(s.pid, "io", "write_bytes").value_or(-1) - writtenBefore;
  const std::vector<std::string> open = testsupport::OpenFiles(s.pid);
  ::kill(s.pid, SIGKILL);
  testsupport::Wait(s);
  feeder.join();
  std::cout << "[  MEMORY  ] " << seconds << " s of \"a\" keys (" << fed / 4 / 1000000.0 << " million): peak "
            << peak << " KiB (" << firstHalf << " KiB at half time), " << written << " bytes written to the disk\n";
  EXPECT_GT(fed, 4 * 100000) << "the script was not read";
  EXPECT_GE(writtenBefore, 0);
  EXPECT_EQ(written, 0);
  // Nothing open but the standard files and what is not a file on a disk.
  for (const std::string& f : open) {
    if (f == s.outFile.string() || f == s.errFile.string()) continue;  // the test's own copies of its output
    EXPECT_TRUE(f.rfind("pipe:", 0) == 0 || f.rfind("/dev/", 0) == 0 || f.rfind("anon_inode:", 0) == 0) << f;
  }
  EXPECT_TRUE(fs::is_empty(tmp.path));
  ASSERT_GT(peak, 0);
  // The peak does not grow with the keys read; the bound holds for the
  // optimised build (the sanitizers' own memory comes on top).
  EXPECT_LT(peak - firstHalf, 512);
  if (!Sanitized()) {
    EXPECT_LE(peak, 8 * 1024);
  }
}

TEST_F(Scripts, ADeviceOrAPipeOfZerosEndsAtItsFirstLine) {
  struct Case {
    const char* what;
    std::function<bool(const fs::path&)> make;  // false: cannot be made here
  };
  std::thread feeder;
  const Case cases[] = {
      {"a device of zeros", [](const fs::path& p) { return ::mknod(p.c_str(), S_IFCHR | 0444, makedev(1, 5)) == 0; }},
      {"a pipe fed zeros",
       [&feeder](const fs::path& p) {
         if (::mkfifo(p.c_str(), 0600) != 0) return false;
         feeder = std::thread([p] {
           // Waits for tegn to open the pipe, then writes until it leaves.
           const int fd = ::open(p.c_str(), O_WRONLY);
           if (fd < 0) return;
           const std::string zeros(65536, '\0');
           while (::write(fd, zeros.data(), zeros.size()) > 0) {
           }
           ::close(fd);
         });
         return true;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path keys = dir.path / "zeros";
    fs::remove(keys);
    if (!c.make(keys)) {
      std::cout << "[ SKIPPED  ] " << c.what << ": " << std::strerror(errno) << '\n';
      continue;
    }
    const testsupport::Ended e = testsupport::RunProgram(Tegn(keys.string()));
    if (feeder.joinable()) feeder.join();
    std::cout << "[   TIME   ] " << c.what << " as the key script ended after " << e.seconds * 1000 << " ms\n";
    EXPECT_EQ(e.status, 64);
    EXPECT_EQ(e.err, "tegn: " + keys.string() + ":1: the line is longer than 1 MiB\n");
  }
}

TEST_F(Scripts, APipedScriptNeedsNoTemporaryFolder) {
  // 3 MB of keys through a pipe, with the temporary folder missing or a file:
  // the script is never kept aside, so neither matters.
  // Lines of 100 bytes, a key and a comment each.
  std::string script;
  const std::string line = "Up # " + std::string(94, '.') + "\n";
  while (script.size() < 3000000) script += line;
  const std::size_t keys = script.size() / line.size();
  const std::string report = (dir.path / "report.json").string();
  WriteFile(dir.path / "a-file", "not a folder\n");
  for (const fs::path& tmpdir : {dir.path / "missing", dir.path / "a-file"}) {
    SCOPED_TRACE(tmpdir);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    Launch l = Tegn("-");
    l.args.insert(l.args.end(), {"--report", report});
    l.in = fds[0];
    l.env = {{"TMPDIR", tmpdir.string()}};
    testsupport::Started s = testsupport::Start(l);
    ::close(fds[0]);
    std::thread feeder([fd = fds[1], &script] {
      testsupport::WriteFile("/dev/fd/" + std::to_string(fd), script);
      ::close(fd);
    });
    const testsupport::Ended e = testsupport::Wait(s);
    feeder.join();
    EXPECT_EQ(e.status, 124) << e.err;
    EXPECT_EQ(e.err, "tegn: keys exhausted\n");
    EXPECT_NE(ReadFile(report).find("\"keys_read\": " + std::to_string(keys) + ","), std::string::npos)
        << ReadFile(report);
  }
}

// Folders deeper than a whole path may be long: a name of 200 bytes, 25 deep.
fs::path DeepFolder(const fs::path& root) {
  const std::string name(200, 'd');
  int at = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
  fs::path relative;
  for (int i = 0; i < 25; ++i) {
    if (::mkdirat(at, name.c_str(), 0755) != 0) return {};
    const int next = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY);
    ::close(at);
    at = next;
    relative /= name;
  }
  // A file and a link to it in the deepest folder.
  const int fd = ::openat(at, "real.psf", O_WRONLY | O_CREAT | O_TRUNC, 0640);
  const bool made = fd >= 0 && ::write(fd, "old\n", 4) == 4 && ::symlinkat("real.psf", at, "link.psf") == 0;
  if (fd >= 0) ::close(fd);
  ::close(at);
  return made ? relative : fs::path();
}

TEST(Edges, WritesReachFoldersOfAnyDepthAndThroughTheirLinks) {
  TempDir root;
  const fs::path deep = DeepFolder(root.path);
  ASSERT_FALSE(deep.empty());
  ASSERT_GT((root.path / deep).string().size(), static_cast<std::size_t>(PATH_MAX));
  const std::string normal = (testsupport::FontsDir() / "normal.set").string();
  TempDir reference;
  Launch first;
  first.args = {TEGN_CONVERT_PATH, normal, (reference.path / "f.psf").string()};
  ASSERT_EQ(testsupport::RunProgram(first).status, 0);
  const std::string fresh = ReadFile(reference.path / "f.psf");
  // Through the link from the deep folder itself, and by the whole long
  // path from the root, as tegn-convert's output and as tegn's report.
  struct Case {
    const char* what;
    fs::path cwd;
    std::string target;
    bool tegn;
  };
  const Case cases[] = {
      {"the link, from its folder", root.path / deep, "link.psf", false},
      {"the file by its whole path", root.path, (deep / "real.psf").string(), false},
      {"tegn's report through the link", root.path / deep, "link.psf", true},
      {"a batch into the folder by its whole path", root.path, deep.string(), false},
  };
  TempDir fonts;
  CopyFonts(fonts.path);
  WriteFile(fonts.path / "keys", "\"fa\"");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Launch l;
    l.cwd = c.cwd;
    if (c.target == deep.string()) {
      fs::copy_file(normal, fonts.path / "real.set", fs::copy_options::overwrite_existing);
      l.args = {TEGN_CONVERT_PATH, "--to", "psf", "--out-dir", c.target, (fonts.path / "real.set").string()};
    } else if (c.tegn) {
      l.args = {TEGN_PROGRAM, "--host", "headless", "--dir", fonts.path.string(), "--keys",
                (fonts.path / "keys").string(), "--report", c.target};
    } else {
      l.args = {TEGN_CONVERT_PATH, normal, c.target, "--to", "psf"};
    }
    const testsupport::Ended e = testsupport::RunProgram(l);
    EXPECT_EQ(e.status, 0) << e.err;
    EXPECT_EQ(e.err, "");
    // What was written, read back through the deep folder a name at a time.
    Launch cat;
    cat.cwd = root.path / deep;
    cat.args = {"/bin/cat", "real.psf"};
    const testsupport::Ended read = testsupport::RunProgram(cat);
    if (c.tegn) {
      EXPECT_EQ(read.out.rfind("{\"ended\": true, \"exit_code\": 0,", 0), 0u) << read.out;
    } else {
      EXPECT_EQ(read.out, fresh);
    }
    Launch list;
    list.cwd = root.path / deep;
    list.args = {"/bin/ls", "-A", "-F"};
    EXPECT_EQ(testsupport::RunProgram(list).out, "link.psf@\nreal.psf\n");
  }
}

TEST_F(Scripts, APipeThatGoesOnAfterTheProgramEndsDoesNotHoldUpTheEnd) {
  // "Afslut", then keys without end: the run ends, and what is left is read
  // only as far as it has come.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  Launch l = Tegn("-");
  l.args.insert(l.args.end(), {"--report", (dir.path / "report.json").string()});
  l.in = fds[0];
  testsupport::Started s = testsupport::Start(l);
  ::close(fds[0]);
  const std::string quit = "\"fa\"\n";
  ASSERT_EQ(::write(fds[1], quit.data(), quit.size()), static_cast<ssize_t>(quit.size()));
  std::string lines;
  while (lines.size() < 4096) lines += "\"a\"\n";
  std::thread feeder = Feeder(fds[1], lines);
  const testsupport::Ended e = testsupport::Wait(s);
  feeder.join();
  ASSERT_NE(e.status, -1) << "still running after 20 s";
  std::cout << "[   TIME   ] the run ended " << e.seconds * 1000 << " ms after its start\n";
  EXPECT_EQ(e.status, 0) << e.err;
  EXPECT_EQ(e.err, "");
  EXPECT_EQ(ReadFile(dir.path / "report.json").rfind("{\"ended\": true, \"exit_code\": 0, \"keys_read\": 2,", 0), 0u)
      << ReadFile(dir.path / "report.json");
}

TEST(Edges, GemFontWorksInAFolderOfAnyDepth) {
  // tegn's folder deeper than a whole path may be long: the fonts are read
  // from it and "Gem font" writes there, by name and through a link.
  TempDir root, keys, reference;
  const fs::path deep = DeepFolder(root.path);
  ASSERT_FALSE(deep.empty());
  for (const char* name : {"8x8font.SET", "normal.set"})
    WriteFile(root.path / deep / name, ReadFile(testsupport::FontsDir() / name));
  std::string script;
  for (const char* name : {"new.set", "link.psf"}) script += "\"fn\" Ctrl-Y \"" + std::string(name) + "\" Enter \"g\" ";
  WriteFile(keys.path / "keys", script + "\"fa\"");
  auto run = [&](const fs::path& cwd, const std::string& dir) {
    Launch l;
    l.cwd = cwd;
    l.args = {TEGN_PROGRAM, "--host", "headless", "--dir", dir, "--keys", (keys.path / "keys").string(),
              "--report", (keys.path / "report.json").string()};
    return testsupport::RunProgram(l);
  };
  CopyFonts(reference.path);
  WriteFile(reference.path / "real.psf", "old\n");
  fs::create_symlink("real.psf", reference.path / "link.psf");
  ASSERT_EQ(run(reference.path, ".").status, 0);
  const std::string saved = ReadFile(reference.path / "new.set");
  ASSERT_FALSE(saved.empty());
  ASSERT_EQ(ReadFile(reference.path / "real.psf"), saved);
  const testsupport::Ended e = run(root.path, deep.string());
  EXPECT_EQ(e.status, 0) << e.err;
  EXPECT_EQ(e.err, "");
  EXPECT_EQ(Bells(ReadFile(keys.path / "report.json")), 0);
  Launch cat;
  cat.cwd = root.path / deep;
  cat.args = {"/bin/cat", "new.set", "real.psf"};
  EXPECT_EQ(testsupport::RunProgram(cat).out, saved + saved);
  Launch list;
  list.cwd = root.path / deep;
  list.args = {"/bin/ls", "-A", "-F"};
  EXPECT_EQ(testsupport::RunProgram(list).out, "8x8font.SET\nlink.psf@\nnew.set\nnormal.set\nreal.psf\n");
}
