// The rewind's checkpoints for the runs of a scope (TEGN_CHECKPOINTS and
// TEGN_CHECKPOINT_BUDGET), and the policies tests take turns with.
#pragma once

#include <cstdlib>

namespace testsupport {

// Null leaves a variable unset; both are unset again at the scope's end.
struct CheckpointMode {
  explicit CheckpointMode(const char* every, const char* budget = nullptr) {
    Set("TEGN_CHECKPOINTS", every);
    Set("TEGN_CHECKPOINT_BUDGET", budget);
  }
  ~CheckpointMode() {
    ::unsetenv("TEGN_CHECKPOINTS");
    ::unsetenv("TEGN_CHECKPOINT_BUDGET");
  }
  CheckpointMode(const CheckpointMode&) = delete;
  CheckpointMode& operator=(const CheckpointMode&) = delete;
  static void Set(const char* name, const char* value) {
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
};

// At every wait within a small budget, at every wait, as a run takes them,
// and none (a rewind replays from the start).
constexpr const char* CheckpointPolicies[4][2] = {
    {"every", "1048576"}, {"every", nullptr}, {nullptr, nullptr}, {"off", nullptr}};

}  // namespace testsupport
