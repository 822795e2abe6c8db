// The headless host through tegn's own entry: options, key script, the run,
// the exit status, the dumps and the report, with the test programs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "hosts/core/app.h"
#include "hosts/core/dumps.h"
#include "tests/hosts/programs.h"
#include "tests/support/rig.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// The start of a file's text, as long as the expected part.
std::string Head(const std::string& text, const std::string& expected) { return text.substr(0, expected.size()); }
const std::string Klar = "klar \xC3\xA6\xC3\xB8\xC3\xA5 \xE2\x96\x88\n";

struct Outcome {
  int status;
  std::string out, err;
};

Outcome Tegn(std::vector<std::string> args, const std::function<void()>& program = hoststest::EchoProgram) {
  Outcome o{};
  hosts::HostIo io{[&](std::string_view t) { o.out += t; }, [&](std::string_view t) { o.err += t; }};
  o.status = hosts::Main(args, program, hosts::Hosts{}, io);
  return o;
}

struct Headless : ::testing::Test {
  TempDir dir;
  std::string Path(const std::string& name) { return (dir.path / name).string(); }
  // Runs the echo program with a script, a dump of the text screen and a report.
  Outcome Run(const std::string& script) {
    WriteFile(Path("keys"), script);
    return Tegn({"--dir", dir.path.string(), "--keys", Path("keys"), "--dump-text", Path("screen.txt"), "--report",
                 Path("report.json")});
  }
  std::string Report() { return ReadFile(Path("report.json")); }
};

TEST_F(Headless, KeysComeOneAtATimeUntilTheScriptRunsOut) {
  Outcome o = Run("\"a\xC3\xA6\" Up Ctrl-C  # Ctrl+C is an ordinary key\n");
  EXPECT_EQ(o.status, 124);
  EXPECT_EQ(o.err, "tegn: keys exhausted\n");
  EXPECT_EQ(hoststest::echoed, (std::vector<uint8_t>{'a', 145, 0, 0x48, 3}));
  // The program has taken every key before the next one is put in.
  EXPECT_EQ(hoststest::waiting, std::vector<std::size_t>(5, 0));
  EXPECT_EQ(Report(), "{\"ended\": false, \"exit_code\": null, \"keys_read\": 4, \"keys_left\": 0, "
                      "\"text_mode\": true, \"bells\": 0, \"graf_error\": null}\n");
  std::string screen = ReadFile(Path("screen.txt"));
  EXPECT_EQ(screen, Klar + "97 145 0 72 3\n" + std::string(23, '\n'));
  // The program's console output reaches the host's standard output in UTF-8.
  EXPECT_EQ(o.out, Klar + "97 145 0 72 3 ");
}

TEST_F(Headless, ExitStatusIsTheProgramsExitCode) {
  Outcome o = Run("\"xq\" \"left over\" Enter");
  EXPECT_EQ(o.status, 7);
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(Report(), "{\"ended\": true, \"exit_code\": 7, \"keys_read\": 2, \"keys_left\": 10, "
                      "\"text_mode\": true, \"bells\": 0, \"graf_error\": null}\n");
}

TEST_F(Headless, RunTimeErrorReportGoesToStandardError) {
  Outcome o = Run("\"e\"");
  EXPECT_EQ(o.status, 201);
  EXPECT_EQ(o.err, "Runtime error 201 in EchoProgram.\n");
}

TEST_F(Headless, CtrlBreakEndsTheProgramWith255) {
  Outcome o = Run("\"a\" Ctrl-Break \"b\" \"c\"");
  EXPECT_EQ(o.status, 255);
  EXPECT_EQ(o.err, "");
  // The break ends the read that takes its event; what was typed after it
  // never reaches the program.
  EXPECT_EQ(hoststest::echoed, (std::vector<uint8_t>{'a'}));
  EXPECT_NE(o.out.find("97 ^C\n"), std::string::npos) << o.out;
  EXPECT_NE(Report().find("\"ended\": true, \"exit_code\": 255, \"keys_read\": 2, \"keys_left\": 2"), std::string::npos)
      << Report();
}

TEST_F(Headless, DirectivesDumpTheScreenWhenTheProgramAsksForTheNextKey) {
  WriteFile(Path("keys"), "\"a\" !text " + Path("one.txt") + " \"g\" !graphics \"" + Path("two.pbm") + "\" \"t\"\n!text " +
                              Path("three.txt"));
  Outcome o = Tegn({"--dir", dir.path.string(), "--keys", Path("keys"), "--dump-graphics", Path("end.png"),
                    "--report", Path("report.json")});
  EXPECT_EQ(o.status, 124);
  EXPECT_EQ(Head(ReadFile(Path("one.txt")), Klar + "97\n"), Klar + "97\n");
  EXPECT_EQ(Head(ReadFile(Path("three.txt")), Klar + "97 103 116\n"), Klar + "97 103 116\n");
  // The graphics dump shows the pattern the program drew after "g".
  std::string pbm = ReadFile(Path("two.pbm"));
  ASSERT_EQ(pbm.size(), 11 + 90u * 344);
  EXPECT_EQ(pbm.substr(0, 11), "P4\n720 344\n");
  int lone = 11 + (343 - hoststest::LoneY) * 90 + hoststest::LoneX / 8;
  EXPECT_EQ(static_cast<uint8_t>(pbm[static_cast<std::size_t>(lone)]), 0x80 >> (hoststest::LoneX % 8));
  EXPECT_TRUE(fs::exists(Path("end.png")));
  EXPECT_NE(Report().find("\"keys_left\": 0, \"text_mode\": true"), std::string::npos) << Report();
}

TEST_F(Headless, BadCommandLinesExitWith64AndOneLine) {
  WriteFile(Path("bad.keys"), "Enter\n  Entr\n");
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"a.bdf", "file.set"}, "unexpected argument 'file.set'"},
      {{"a.bdf"}, "--dir does not go with FONT"},
      {{"--screen", "huge"}, "--screen must be large or small"},
      {{"--host"}, "--host needs a value"},
      {{"--heap", "999999999"}, "--heap: at most"},
      {{"--heap=12k"}, "--heap needs a number"},
      {{"--scale", "0"}, "--scale needs a whole number from 1"},
      {{"--dump-graphics", "x.gif"}, ".pbm or .png"},
      {{"--dir", Path("missing")}, "--dir: no such directory: " + Path("missing")},
      {{"--keys", Path("missing.keys")}, "cannot read the key script " + Path("missing.keys")},
      {{"--keys", dir.path.string()}, "it is a directory"},
      {{"--keys", Path("bad.keys")}, Path("bad.keys") + ":2: unknown key 'Entr'"},
      // Control bytes of a name are shown as '?', so the message stays one line.
      {{"--keys", Path("a\nb\x1B.keys")}, "cannot read the key script " + Path("a?b?.keys")},
      {{"--dir", Path("x\ry")}, "--dir: no such directory: " + Path("x?y")},
  };
  for (const auto& [args, part] : cases) {
    std::vector<std::string> a = {"--dir", dir.path.string()};
    a.insert(a.end(), args.begin(), args.end());
    Outcome o = Tegn(a);
    EXPECT_EQ(o.status, 64) << part;
    EXPECT_NE(o.err.find(part), std::string::npos) << o.err;
    EXPECT_EQ(o.err.rfind("tegn: ", 0), 0u) << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    EXPECT_EQ(o.out, "");
  }
}

TEST_F(Headless, OptionsConfigureTheMachine) {
  WriteFile(Path("keys"), "");
  static machine::Config seen;
  Outcome o = Tegn({"--dir=" + dir.path.string(), "--keys", Path("keys"), "--screen", "small", "--vpc", "--heap",
                    "0x1000", "--dump-graphics", Path("g.pbm")},
                   [] { seen = machine::M().config; });
  EXPECT_EQ(o.status, 0);
  EXPECT_FALSE(seen.largeScreen);
  EXPECT_TRUE(seen.vpcQueue);
  EXPECT_EQ(seen.heapSize, 0x1000u);
  EXPECT_EQ(fs::canonical(seen.dir), fs::canonical(dir.path));
  EXPECT_EQ(ReadFile(Path("g.pbm")).substr(0, 11), "P4\n560 256\n");
}

TEST_F(Headless, HelpAndAFailedDumpAreReported) {
  Outcome help = Tegn({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--dump-graphics"), std::string::npos);
  WriteFile(Path("keys"), "\"q\"");
  Outcome o = Tegn({"--dir", dir.path.string(), "--keys", Path("keys"), "--dump-text", Path("no/such/dir/t.txt")});
  EXPECT_EQ(o.status, 74);  // not the program's 7: the run's result is incomplete
  EXPECT_NE(o.err.find("tegn: cannot write " + Path("no/such/dir/t.txt")), std::string::npos) << o.err;
}

}  // namespace

namespace {

// tegn reading its key script from standard input, which is a pipe holding
// the script (the test process's own standard input, put back after).
Outcome TegnFromPipe(const std::string& script, std::vector<std::string> args) {
  int fds[2];
  if (::pipe(fds) != 0) return Outcome{-1, "", "no pipe"};
  // The scripts here are far smaller than a pipe's buffer.
  const bool written = ::write(fds[1], script.data(), script.size()) == static_cast<ssize_t>(script.size());
  ::close(fds[1]);
  const int saved = ::dup(0);
  ::dup2(fds[0], 0);
  ::close(fds[0]);
  std::clearerr(stdin);
  args.insert(args.end(), {"--keys", "-"});
  Outcome o = written ? Tegn(args) : Outcome{-1, "", "not written"};
  ::dup2(saved, 0);
  ::close(saved);
  std::clearerr(stdin);
  return o;
}

}  // namespace

TEST_F(Headless, AFaultInAScriptFileStopsTegnBeforeTheProgramStarts) {
  // However late the fault, no key is given: the file is checked whole first.
  std::string script;
  for (int i = 0; i < 3000; ++i) script += "\"x\" Up\n";
  script += "Up Entr\n";
  hoststest::echoed.clear();
  Outcome o = Run(script);
  EXPECT_EQ(o.status, 64);
  EXPECT_EQ(o.err, "tegn: " + Path("keys") + ":3001: unknown key 'Entr' (text to type goes in double quotes)\n");
  EXPECT_TRUE(hoststest::echoed.empty());
  EXPECT_FALSE(fs::exists(Path("report.json")));
  EXPECT_EQ(o.out, "");
}

TEST_F(Headless, APipedScriptIsReadAsTheRunGoes) {
  // Never kept aside (the temporary folder named here does not exist): the
  // script is read once, and a fault in it ends the run where it is reached.
  struct Case {
    const char* name;
    std::string script;
    int status;
    std::vector<uint8_t> echoed;
    std::string err;
    std::string report;  // the report's start
  };
  const std::string fault = "tegn: <stdin>:3: unknown key 'Entr' (text to type goes in double quotes)\n";
  const Case cases[] = {
      {"Good", "\"ab\"\nUp\n", 124, {'a', 'b', 0, 0x48}, "tegn: keys exhausted\n",
       "{\"ended\": false, \"exit_code\": null, \"keys_read\": 3, \"keys_left\": 0,"},
      // The keys before the fault are given; the run stops at it.
      {"FaultReached", "\"ab\"\nUp\nEntr \"c\"\n", 64, {'a', 'b', 0, 0x48}, fault,
       "{\"ended\": false, \"exit_code\": null, \"keys_read\": 3, \"keys_left\": 0,"},
      // The program ends first: the rest is read all the same, the keys left
      // counted up to the fault, which is reported.
      {"FaultAfterTheEnd", "\"q\" Up\nDown\nEntr\n", 64, {'q'}, fault,
       "{\"ended\": true, \"exit_code\": 7, \"keys_read\": 1, \"keys_left\": 2,"},
      {"EndedBeforeTheRest", "\"q\" Up\nDown\n", 7, {'q'}, "",
       "{\"ended\": true, \"exit_code\": 7, \"keys_read\": 1, \"keys_left\": 2,"},
      // A run read as it goes is not recorded: Undo is a fault at its line.
      {"Undo", "\"ab\"\nUp\n  Undo \"c\"\n", 64, {'a', 'b', 0, 0x48},
       "tegn: <stdin>:3: Undo needs a key script that is a file (one read from a pipe or a device is not recorded)\n",
       "{\"ended\": false, \"exit_code\": null, \"keys_read\": 3, \"keys_left\": 0,"},
  };
  const char* tmp = std::getenv("TMPDIR");
  const std::string saved = tmp ? tmp : "";
  ::setenv("TMPDIR", Path("missing").c_str(), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hoststest::echoed.clear();
    Outcome o = TegnFromPipe(c.script, {"--dir", dir.path.string(), "--report", Path("report.json")});
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(hoststest::echoed, c.echoed);
    EXPECT_EQ(o.err, c.err);
    EXPECT_EQ(Report().rfind(c.report, 0), 0u) << Report();
  }
  if (tmp) ::setenv("TMPDIR", saved.c_str(), 1);
  else ::unsetenv("TMPDIR");
}
