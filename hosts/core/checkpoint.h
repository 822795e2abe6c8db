// Checkpoints: the whole state of a run at a key wait, kept so that an undo
// or a redo resumes the run there and replays only the steps after it.
//
// The program runs on a fiber (fiber.h). When it waits for a key with the
// keyboard empty, its state is the machine (memory and registers), the
// units' globals (a ProgramState names them) and the fiber's stack: a
// checkpoint copies all three. The machine's memory is kept in pages shared
// with the checkpoint before, so a checkpoint costs about what its steps
// changed. Resuming one copies them back and switches into the saved frames,
// which go on from the wait as if the replay had just come to it.
//
// Checkpoints are taken when the program has run for `spacing` since the
// last one (its time in the machine, not the host's waits for the user), so
// that a rewind replays at most about that long. Within `budget` bytes they
// thin out with age: close together near the live position, further apart
// back in the history.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "hosts/core/fiber.h"
#include "machine/machine.h"

namespace hosts {

// What a program keeps outside the machine's memory: its units' globals.
struct ProgramState {
  // A copy of them, and the bytes it holds.
  std::shared_ptr<void> (*save)() = nullptr;
  std::size_t (*bytes)(const void* saved) = nullptr;
  // Puts a copy back: every global as it was.
  void (*restore)(const void* saved) = nullptr;
};

struct CheckpointPolicy {
  bool enabled = true;
  std::chrono::nanoseconds spacing = std::chrono::milliseconds(2);
  std::size_t budget = std::size_t{48} << 20;
};

struct MemoryPage;

struct Checkpoint {
  std::size_t position = 0;         // the steps given before the wait
  int64_t work = 0;                 // the program's time from its start to here (in clock ticks)
  machine::Machine machine;         // all but its memory and the host's fields
  std::vector<std::shared_ptr<const MemoryPage>> pages;
  std::shared_ptr<void> program;
  std::vector<uint8_t> stack;
  FiberContext context;             // where the fiber waits
  std::size_t bytes = 0;            // held by this checkpoint alone, pages aside
};

// A request from the fiber to the thread.
enum class CheckpointCall : uint8_t { None, Take, Restore };

struct Checkpoints {
  bool on = false;
  const ProgramState* program = nullptr;
  CheckpointPolicy policy;
#if TEGN_FIBERS
  Fiber fiber;
#endif
  std::size_t pageBytes = 0;  // held by the pages of all of them (counted down as they go)
  std::size_t otherBytes = 0;
  std::vector<std::unique_ptr<Checkpoint>> list;  // by position
  // The program's time since the last checkpoint taken or resumed, and in
  // all, in ticks of a clock read at every wait (the processor's time-stamp
  // counter where there is one), and the ticks in a nanosecond (measured
  // against the system's clock as the run goes).
  int64_t since = 0;
  int64_t work = 0;
  int64_t resumed = 0;  // when the program last went on from a wait
  bool timing = false;
  double ticksPerNs = 1;
  int64_t calibratedAt = 0;
  std::chrono::steady_clock::time_point calibratedTime{};
  // The call in progress.
  CheckpointCall call = CheckpointCall::None;
  Checkpoint* subject = nullptr;
  machine::Machine* machine = nullptr;
  // Counts, for tests and the benchmarks.
  uint64_t taken = 0, restored = 0, dropped = 0;
  std::size_t peakBytes = 0;  // the most they held once thinned
  std::chrono::nanoseconds takeTime{};  // spent taking them
};

// The policy, with what the environment asks for (for tests and benchmarks):
// TEGN_CHECKPOINTS "off", "every" (each wait) or the spacing in microseconds;
// TEGN_CHECKPOINT_BUDGET the budget in bytes. Anything else is the default.
CheckpointPolicy CheckpointPolicyFromEnvironment();

// Bytes the checkpoints hold in all.
inline std::size_t CheckpointBytes(const Checkpoints& c) { return c.pageBytes + c.otherBytes; }

// The checkpoint with the greatest position at or before `position`, or null.
Checkpoint* CheckpointAtOrBefore(Checkpoints& c, std::size_t position);
// The checkpoints after `position` are no longer of this run.
void DropCheckpointsAfter(Checkpoints& c, std::size_t position);
void DropCheckpoints(Checkpoints& c);

// At a key wait with the keyboard empty, on the fiber: the program's time is
// counted, and a checkpoint is taken when it is due. Returns again each time
// a checkpoint taken here is resumed (the run's record says where it stands).
void AtWait(Checkpoints& c, machine::Machine& m, std::size_t position);
// The program goes on from the wait: its time counts from now.
void LeaveWait(Checkpoints& c);
// True when the machine can be taken back to a checkpoint now (no files open).
bool CanRestore(const Checkpoints& c, const machine::Machine& m);
// From the fiber: resumes the run at checkpoint k. Does not return.
[[noreturn]] void RestoreCheckpoint(Checkpoints& c, machine::Machine& m, Checkpoint& k);

// Runs `body` on a fiber and serves its checkpoint calls until it returns
// (rethrowing what it threw). False when no fiber could be made: the caller
// runs the body itself, without checkpoints.
bool RunWithCheckpoints(Checkpoints& c, const std::function<void()>& body);

}  // namespace hosts
