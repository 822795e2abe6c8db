#include "hosts/core/checkpoint.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace hosts {

CheckpointPolicy CheckpointPolicyFromEnvironment() {
  CheckpointPolicy p;
  // A whole decimal number, up to 2^40.
  auto number = [](const char* v, uint64_t& out) {
    if (!v) return false;
    const char* end = v + std::strlen(v);
    uint64_t n = 0;
    const auto [at, error] = std::from_chars(v, end, n);
    if (v == end || error != std::errc{} || at != end || n > (uint64_t{1} << 40)) return false;
    out = n;
    return true;
  };
  const char* every = std::getenv("TEGN_CHECKPOINTS");
  uint64_t n = 0;
  if (every && std::strcmp(every, "off") == 0) p.enabled = false;
  else if (every && std::strcmp(every, "every") == 0) p.spacing = {};
  else if (number(every, n)) p.spacing = std::chrono::microseconds(n);
  if (number(std::getenv("TEGN_CHECKPOINT_BUDGET"), n)) p.budget = static_cast<std::size_t>(n);
  return p;
}

#if TEGN_FIBERS

constexpr std::size_t PageBytes = 4096;

struct MemoryPage {
  uint8_t bytes[PageBytes];
};

namespace {

using Clock = std::chrono::steady_clock;

// The program's time is read at every wait, twice: from the processor's
// time-stamp counter where there is one (a few nanoseconds), else from the
// system's clock.
int64_t Ticks() {
#if defined(__x86_64__) || defined(__i386__)
  return static_cast<int64_t>(__rdtsc());
#else
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
#endif
}

// The ticks in a nanosecond, from the ticks and the system's time since the
// fiber started (once some milliseconds have passed).
void Calibrate(Checkpoints& c) {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - c.calibratedTime).count();
  if (ns >= 1000000) c.ticksPerNs = static_cast<double>(Ticks() - c.calibratedAt) / static_cast<double>(ns);
}

int64_t SpacingTicks(const Checkpoints& c) {
  return static_cast<int64_t>(static_cast<double>(c.policy.spacing.count()) * c.ticksPerNs);
}

// Room for the program's frames and for whatever the host does on the
// fiber's stack while the program waits (the window's toolkit among it);
// only what is in use at a wait is ever copied.
constexpr std::size_t FiberStackBytes = std::size_t{16} << 20;

const MemoryPage& ZeroPage() {
  static const MemoryPage zero{};
  return zero;
}

// A page of the machine's memory, counted in c.pageBytes while it lives.
std::shared_ptr<const MemoryPage> NewPage(Checkpoints& c, const uint8_t* from) {
  auto* p = new MemoryPage;
  std::memcpy(p->bytes, from, PageBytes);
  c.pageBytes += sizeof(MemoryPage);
  std::size_t* counter = &c.pageBytes;
  return std::shared_ptr<const MemoryPage>(p, [counter](const MemoryPage* q) {
    *counter -= sizeof(MemoryPage);
    delete q;
  });
}

// The machine's fields that are the host's, not the program's: left as they
// are when a checkpoint is put back.
struct HostFields {
  machine::Config config;
  machine::FaultPlan faults;
  machine::Memory memory;
  std::function<void(machine::Machine&)> poll;
  std::function<void(const std::filesystem::path&)> onSaved;
  machine::FileJournal* journal = nullptr;
  std::string transcript;
  std::function<void(uint8_t)> onTranscript;
};

HostFields TakeHostFields(machine::Machine& m) {
  HostFields h;
  h.config = m.config;
  h.faults = m.faults;
  h.memory = std::move(m.memory);  // the block itself: the program's pointers into it stay good
  h.poll = std::move(m.poll);
  h.onSaved = std::move(m.onSaved);
  h.journal = m.journal;
  h.transcript = std::move(m.transcript);
  h.onTranscript = std::move(m.onTranscript);
  return h;
}

void PutHostFields(machine::Machine& m, HostFields& h) {
  m.config = std::move(h.config);
  m.faults = h.faults;
  m.memory = std::move(h.memory);
  m.poll = std::move(h.poll);
  m.onSaved = std::move(h.onSaved);
  m.journal = h.journal;
  m.transcript = std::move(h.transcript);
  m.onTranscript = std::move(h.onTranscript);
}

// A slot of the machine's file table is kept (empty) when its file closes.
bool AnyFileOpen(const machine::Machine& m) {
  return std::any_of(m.files.begin(), m.files.end(), [](const machine::OpenFile* f) { return f != nullptr; });
}

// The first checkpoint after `position` (the list is by position).
std::vector<std::unique_ptr<Checkpoint>>::iterator After(Checkpoints& c, std::size_t position) {
  return std::upper_bound(c.list.begin(), c.list.end(), position,
                          [](std::size_t p, const std::unique_ptr<Checkpoint>& k) { return p < k->position; });
}

void DropAt(Checkpoints& c, std::size_t i) {
  c.otherBytes -= c.list[i]->bytes;
  c.list.erase(c.list.begin() + static_cast<std::ptrdiff_t>(i));
  ++c.dropped;
}

// Copies the suspended run into k: its stack, the program's globals, the
// machine, and the pages of memory that differ from the checkpoint before.
void Take(Checkpoints& c, Checkpoint& k, machine::Machine& m) {
  k.stack.resize(StackInUse(c.fiber, k.context));
  CopyStackOut(c.fiber, k.context, k.stack.data());
  k.program = c.program->save();

  HostFields h = TakeHostFields(m);
  k.machine = m;
  PutHostFields(m, h);

  const Checkpoint* before = k.position > 0 ? CheckpointAtOrBefore(c, k.position - 1) : nullptr;
  const std::size_t n = m.memory.size() / PageBytes;
  k.pages.resize(n);
  for (std::size_t p = 0; p < n; ++p) {
    const uint8_t* now = m.memory.data() + p * PageBytes;
    // Kept as nothing while it holds only zeros.
    const bool kept = before && p < before->pages.size() && before->pages[p];
    const MemoryPage* was = kept ? before->pages[p].get() : &ZeroPage();
    if (std::memcmp(now, was->bytes, PageBytes) == 0) {
      if (kept) k.pages[p] = before->pages[p];
    } else {
      k.pages[p] = NewPage(c, now);
    }
  }
  k.bytes = sizeof(Checkpoint) + sizeof(FiberContext) + k.stack.capacity() + c.program->bytes(k.program.get()) +
            k.pages.capacity() * sizeof(k.pages[0]) + k.machine.handlers.capacity() * sizeof(machine::Handler) +
            (k.machine.freeList.capacity() + k.machine.allocated.capacity()) * sizeof(machine::HeapBlock) +
            k.machine.runError.capacity();
  c.otherBytes += k.bytes;
  ++c.taken;
}

// Puts checkpoint k back into the machine, the globals and the fiber's stack.
void Put(Checkpoints& c, const Checkpoint& k, machine::Machine& m) {
  HostFields h = TakeHostFields(m);
  m = k.machine;
  PutHostFields(m, h);
  const std::size_t n = std::min(k.pages.size(), m.memory.size() / PageBytes);
  for (std::size_t p = 0; p < n; ++p) {
    uint8_t* now = m.memory.data() + p * PageBytes;
    const uint8_t* was = k.pages[p] ? k.pages[p]->bytes : ZeroPage().bytes;
    if (std::memcmp(now, was, PageBytes) != 0) std::memcpy(now, was, PageBytes);
  }
  c.program->restore(k.program.get());
  CopyStackIn(c.fiber, k.context, k.stack.data());
  c.work = k.work;
  c.since = 0;
  ++c.restored;
}

// Over the budget: drops the checkpoint whose loss leaves the smallest gap
// for its age, until the rest fit. The first and the last stay, and so does
// `keep` (just taken: the fiber goes on from it).
void Thin(Checkpoints& c, const Checkpoint* keep) {
  while (CheckpointBytes(c) > c.policy.budget && c.list.size() > 2) {
    std::size_t best = 0;
    double bestCost = 0;
    for (std::size_t i = 1; i + 1 < c.list.size(); ++i) {
      if (c.list[i].get() == keep) continue;
      const auto gap = static_cast<double>(c.list[i + 1]->work - c.list[i - 1]->work);
      const int64_t age = c.work > c.list[i]->work ? c.work - c.list[i]->work : c.list[i]->work - c.work;
      const double cost = gap / static_cast<double>(age + SpacingTicks(c) + 1);
      if (best == 0 || cost < bestCost) {
        best = i;
        bestCost = cost;
      }
    }
    if (best == 0) return;
    DropAt(c, best);
  }
}

}  // namespace

Checkpoint* CheckpointAtOrBefore(Checkpoints& c, std::size_t position) {
  auto it = After(c, position);
  return it == c.list.begin() ? nullptr : std::prev(it)->get();
}

void DropCheckpointsAfter(Checkpoints& c, std::size_t position) {
  while (!c.list.empty() && c.list.back()->position > position) DropAt(c, c.list.size() - 1);
}

void DropCheckpoints(Checkpoints& c) {
  while (!c.list.empty()) DropAt(c, c.list.size() - 1);
  c.since = 0;
}

void AtWait(Checkpoints& c, machine::Machine& m, std::size_t position) {
  if (!c.on) return;
  if (c.timing) {
    const int64_t d = Ticks() - c.resumed;
    c.since += d;
    c.work += d;
    c.timing = false;
  }
  if (!c.list.empty() && c.since < SpacingTicks(c)) return;
  // Only at a plain wait: no file open, no exception being handled.
  if (AnyFileOpen(m) || std::current_exception() || std::uncaught_exceptions() != 0) return;
  const auto where = After(c, position);
  if (where != c.list.begin() && (*std::prev(where))->position == position) {
    c.since = 0;
    return;
  }
  auto k = std::make_unique<Checkpoint>();
  k->position = position;
  k->work = c.work;
  Checkpoint* at = k.get();
  c.list.insert(where, std::move(k));
  c.call = CheckpointCall::Take;
  c.subject = at;
  c.machine = &m;
  YieldFiber(c.fiber, at->context);
  // Copied; or, later, put back and resumed here.
  c.call = CheckpointCall::None;
  c.subject = nullptr;
  c.since = 0;
}

void LeaveWait(Checkpoints& c) {
  if (!c.on) return;
  c.resumed = Ticks();
  c.timing = true;
}

bool CanRestore(const Checkpoints& c, const machine::Machine& m) { return c.on && !AnyFileOpen(m); }

void RestoreCheckpoint(Checkpoints& c, machine::Machine& m, Checkpoint& k) {
  c.call = CheckpointCall::Restore;
  c.subject = &k;
  c.machine = &m;
  YieldFiber(c.fiber, c.fiber.abandoned);
  std::terminate();  // the abandoned frames are never resumed
}

bool RunWithCheckpoints(Checkpoints& c, const std::function<void()>& body) {
  if (!MakeFiber(c.fiber, body, FiberStackBytes)) return false;
  c.calibratedAt = Ticks();
  c.calibratedTime = Clock::now();
  const FiberContext* next = &c.fiber.start;
  for (;;) {
    ResumeFiber(c.fiber, *next);
    if (c.fiber.finished) break;
    Checkpoint& k = *c.subject;
    if (c.call == CheckpointCall::Take) {
      auto t0 = Clock::now();
      Take(c, k, *c.machine);
      Calibrate(c);
      Thin(c, &k);
      c.peakBytes = std::max(c.peakBytes, CheckpointBytes(c));
      c.takeTime += Clock::now() - t0;
    } else {
      Put(c, k, *c.machine);
    }
    next = &k.context;
  }
  std::exception_ptr failure = c.fiber.failure;
  FreeFiber(c.fiber);
  c.timing = false;
  if (failure) std::rethrow_exception(failure);
  return true;
}

#else

// No fibers (WebAssembly): no checkpoints; a rewind replays from the start.
Checkpoint* CheckpointAtOrBefore(Checkpoints&, std::size_t) { return nullptr; }
void DropCheckpointsAfter(Checkpoints&, std::size_t) {}
void DropCheckpoints(Checkpoints&) {}
void AtWait(Checkpoints&, machine::Machine&, std::size_t) {}
void LeaveWait(Checkpoints&) {}
bool CanRestore(const Checkpoints&, const machine::Machine&) { return false; }
void RestoreCheckpoint(Checkpoints&, machine::Machine&, Checkpoint&) { std::terminate(); }
bool RunWithCheckpoints(Checkpoints&, const std::function<void()>&) { return false; }

#endif

}  // namespace hosts
