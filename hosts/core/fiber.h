// A fiber: a function run on a stack of its own, in the thread that starts
// it. The fiber hands control back to the thread's own stack when it yields,
// and the thread resumes it at a context the fiber saved; while the fiber is
// suspended its stack is plain bytes that the thread may copy out and, later,
// back in, to resume it at a point it has already passed (checkpoint.h).
//
// One fiber at a time runs in a thread. The sanitizer is told of every
// switch, so that the fiber's frames are checked as any other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>

#if !defined(__EMSCRIPTEN__)
#include <boost/context/detail/fcontext.hpp>
#define TEGN_FIBERS 1
#endif

namespace hosts {

#if TEGN_FIBERS

// Where a fiber waits: its registers are on its own stack, at `sp`.
struct FiberContext {
  boost::context::detail::fcontext_t sp = nullptr;
  // The lowest address of the fiber's stack in use when it was saved here.
  const uint8_t* low = nullptr;
};

struct Fiber {
  uint8_t* base = nullptr;  // the stack's mapping, a guard page at its foot
  std::size_t mapped = 0;
  uint8_t* bottom = nullptr;  // the usable stack: [bottom, top)
  uint8_t* top = nullptr;
  FiberContext start;       // where the fiber's body begins
  FiberContext abandoned;   // saved by a yield that is never resumed
  boost::context::detail::fcontext_t thread = nullptr;  // the thread, waiting for the fiber
  const void* threadBottom = nullptr;  // ... its bounds, for the sanitizer
  std::size_t threadSize = 0;
  std::function<void()> body;
  bool finished = false;
  std::exception_ptr failure;  // what the body threw
};

// Maps the fiber's stack and makes its body ready; false when the system
// gives no memory for it.
bool MakeFiber(Fiber& f, std::function<void()> body, std::size_t stackBytes);
void FreeFiber(Fiber& f);

// From the thread: runs the fiber from context `at` until it yields or its
// body returns (then `finished` is set).
void ResumeFiber(Fiber& f, const FiberContext& at);
// From inside the fiber: saves where it is into `at` and returns to the
// thread. Returns when the thread resumes `at`.
void YieldFiber(Fiber& f, FiberContext& at);

// The fiber's stack bytes in use at `at`: [at.low, f.top).
inline std::size_t StackInUse(const Fiber& f, const FiberContext& at) {
  return static_cast<std::size_t>(f.top - at.low);
}
// Copies the stack in use at `at` out (into `out`, StackInUse bytes) or
// back in. The fiber must be suspended.
void CopyStackOut(const Fiber& f, const FiberContext& at, uint8_t* out);
void CopyStackIn(Fiber& f, const FiberContext& at, const uint8_t* in);

#else

struct FiberContext {
  const uint8_t* low = nullptr;
};

#endif

// False where a suspended fiber's frames cannot be copied and resumed (no
// fibers, or a sanitizer that keeps frames off the stack).
bool StackCopiesWork();

}  // namespace hosts
