// How a run of the editor ends, counted in C++ throws: "Afslut" ends by
// return paths (nothing is thrown from the key script's start to the exit
// status), while Ctrl-Break, a graf error and a run-time error keep ending
// by unwinding to the run-time, with their exit codes and messages.
//
// This program counts every throw by standing in for the C++ run-time's
// __cxa_throw and handing each one on to the real one.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "editor/program.h"
#include "hosts/core/app.h"
#include "machine/runtime.h"
#include "tests/support/checkpointmode.h"
#include "tests/support/headless.h"

namespace {
std::atomic<int> throws{0};
}  // namespace

// (The compiler's own declaration has the type information as void*.)
extern "C" [[noreturn]] void __cxa_throw(void* object, void* type, void (*destroy)(void*)) {
  using Throw = void (*)(void*, void*, void (*)(void*));
  static const auto real = reinterpret_cast<Throw>(dlsym(RTLD_NEXT, "__cxa_throw"));
  ++throws;
  real(object, type, destroy);
  __builtin_unreachable();
}

namespace {

using testsupport::ReadFile;

struct Ending : testsupport::HeadlessEditor {
  // tegn with the headless host and the script; the throws it made.
  int Run(const std::string& script, int& thrown) {
    const int before = throws;
    const int status = RunTegn(script, {"--report", Path("report.json")});
    thrown = throws - before;
    return status;
  }
};

TEST_F(Ending, TheCounterSeesAThrow) {
  const int before = throws;
  try {
    throw 1;
  } catch (int) {
  }
  EXPECT_EQ(throws - before, 1);
}

TEST_F(Ending, AfslutThrowsNothing) {
  // Also after a saved font, and after an undo: it resumes the run at a
  // checkpoint, and without checkpoints it abandons the run once to replay
  // it (its one throw) before the replayed run ends.
  struct Case {
    std::string script;
    const char* checkpoints;  // TEGN_CHECKPOINTS
    int throws;
  };
  for (const Case& c : {Case{"\"fa\"", nullptr, 0}, Case{"\"fg\" \"fa\"", nullptr, 0},
                        Case{"\"fg\" Undo \"a\"", nullptr, 0}, Case{"\"fg\" Undo \"a\"", "every", 0},
                        Case{"\"fg\" Undo \"a\"", "off", 1}}) {
    const std::string& script = c.script;
    int thrown = -1;
    {
      testsupport::CheckpointMode mode(c.checkpoints);
      EXPECT_EQ(Run(script, thrown), 0) << script;
    }
    EXPECT_EQ(thrown, c.throws) << script << " " << (c.checkpoints ? c.checkpoints : "");
    EXPECT_EQ(err, "");
    EXPECT_NE(ReadFile(Path("report.json")).find("\"ended\": true, \"exit_code\": 0,"), std::string::npos);
    // The exit chain ran: graf's handler gave the text screen back.
    EXPECT_NE(ReadFile(Path("report.json")).find("\"text_mode\": true"), std::string::npos);
  }
}

TEST_F(Ending, OtherEndsKeepTheirCodesAndMessages) {
  struct Case {
    const char* name;
    const char* script;
    int status;
    const char* report;  // what the report begins with
  };
  const Case cases[] = {
      {"CtrlBreak", "Ctrl-Break", 255, "{\"ended\": true, \"exit_code\": 255,"},
      {"KeysExhausted", "\"f\"", 124, "{\"ended\": false, \"exit_code\": null,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int thrown = 0;
    EXPECT_EQ(Run(c.script, thrown), c.status);
    EXPECT_GE(thrown, 1);  // these end by unwinding to the run-time
    EXPECT_EQ(ReadFile(Path("report.json")).rfind(c.report, 0), 0u) << ReadFile(Path("report.json"));
  }
}

// The exit chain of a program whose main returns, and of one that halts:
// both run every procedure, and the normal end's code is 0.
int chainRan = 0;
machine::Handler saved = nullptr;
void Procedure() {
  ++chainRan;
  machine::SetExitProc(saved);
}
void Last() { chainRan += 10; }

TEST_F(Ending, ReturningFromMainRunsTheExitChainAsHalt) {
  for (bool halts : {false, true}) {
    machine::Config config;
    config.dir = dir.path;
    machine::Machine m;
    machine::Reset(m, config);
    chainRan = 0;
    const int before = throws;
    static bool halt;
    halt = halts;
    const machine::RunResult r = machine::Run(m, [] {
      machine::SetExitProc(&Last);
      saved = machine::ExitProc();
      machine::SetExitProc(&Procedure);
      if (halt) machine::Halt(3);
    });
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(r.status, halts ? 3 : 0);
    EXPECT_EQ(chainRan, 11);
    EXPECT_TRUE(m.ended);
    EXPECT_EQ(throws - before, halts ? 1 : 0);
  }
}

}  // namespace
