#include "hosts/core/fiber.h"

#if TEGN_FIBERS

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#define TEGN_ASAN 1
#endif

namespace hosts {
namespace {

namespace ctx = boost::context::detail;

// Below the stack pointer of a suspended fiber: nothing it needs, but a
// margin is copied too.
constexpr std::size_t BelowFrame = 256;

void StartSwitch(void** fakeStack, const void* bottom, std::size_t size) {
#if TEGN_ASAN
  __sanitizer_start_switch_fiber(fakeStack, bottom, size);
#else
  (void)fakeStack, (void)bottom, (void)size;
#endif
}

void FinishSwitch(void* fakeStack, const void** bottom, std::size_t* size) {
#if TEGN_ASAN
  __sanitizer_finish_switch_fiber(fakeStack, bottom, size);
#else
  (void)fakeStack, (void)bottom, (void)size;
#endif
}

void Entry(ctx::transfer_t from) {
  auto* f = static_cast<Fiber*>(from.data);
  f->thread = from.fctx;
  FinishSwitch(nullptr, &f->threadBottom, &f->threadSize);
  try {
    f->body();
  } catch (...) {
    f->failure = std::current_exception();
  }
  f->finished = true;
  StartSwitch(nullptr, f->threadBottom, f->threadSize);
  ctx::jump_fcontext(f->thread, nullptr);
}

// The bytes [p, p + n) of a suspended fiber's stack, for a plain copy: the
// sanitizer's marks between its frames' variables are lifted (the frames
// are only checked less closely once resumed).
void Unmark(const uint8_t* p, std::size_t n) {
#if TEGN_ASAN
  __asan_unpoison_memory_region(p, n);
#else
  (void)p, (void)n;
#endif
}

}  // namespace

bool MakeFiber(Fiber& f, std::function<void()> body, std::size_t stackBytes) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t size = (stackBytes + page - 1) / page * page + page;
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
  if (p == MAP_FAILED) return false;
  f.base = static_cast<uint8_t*>(p);
  f.mapped = size;
  mprotect(f.base, page, PROT_NONE);  // the guard page: an overflow faults at once
  f.bottom = f.base + page;
  f.top = f.base + size;
  f.body = std::move(body);
  f.finished = false;
  f.failure = nullptr;
  f.start.sp = ctx::make_fcontext(f.top, static_cast<std::size_t>(f.top - f.bottom), Entry);
  f.start.low = f.top;
  return true;
}

void FreeFiber(Fiber& f) {
  if (f.base) munmap(f.base, f.mapped);
  f.base = f.bottom = f.top = nullptr;
  f.mapped = 0;
  f.body = nullptr;
}

void ResumeFiber(Fiber& f, const FiberContext& at) {
  void* fake = nullptr;
  StartSwitch(&fake, f.bottom, static_cast<std::size_t>(f.top - f.bottom));
  const ctx::transfer_t back = ctx::jump_fcontext(at.sp, &f);
  FinishSwitch(fake, nullptr, nullptr);
  // The fiber yielded, naming where to keep its context (none: it ended).
  if (auto* saved = static_cast<FiberContext*>(back.data)) {
    const auto* sp = static_cast<const uint8_t*>(back.fctx);
    saved->sp = back.fctx;
    saved->low = static_cast<std::size_t>(sp - f.bottom) > BelowFrame ? sp - BelowFrame : f.bottom;
  }
}

void YieldFiber(Fiber& f, FiberContext& at) {
  void* fake = nullptr;
  StartSwitch(&fake, f.threadBottom, f.threadSize);
  const ctx::transfer_t back = ctx::jump_fcontext(f.thread, &at);
  FinishSwitch(fake, &f.threadBottom, &f.threadSize);
  f.thread = back.fctx;
}

void CopyStackOut(const Fiber& f, const FiberContext& at, uint8_t* out) {
  const std::size_t n = StackInUse(f, at);
  Unmark(at.low, n);
  std::memcpy(out, at.low, n);
}

void CopyStackIn(Fiber& f, const FiberContext& at, const uint8_t* in) {
  Unmark(f.bottom, static_cast<std::size_t>(f.top - f.bottom));
  std::memcpy(const_cast<uint8_t*>(at.low), in, StackInUse(f, at));
}

bool StackCopiesWork() {
#if TEGN_ASAN
  return __asan_get_current_fake_stack() == nullptr;
#else
  return true;
#endif
}

}  // namespace hosts

#else

namespace hosts {

bool StackCopiesWork() { return false; }

}  // namespace hosts

#endif
