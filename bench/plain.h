// The plain loops the benchmarks are made of: a step repeated once an
// iteration, and the references of plain memory work, a memcpy or a memset of
// n bytes.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace bench {

// Runs f once an iteration, what it stores kept.
template <class F>
void Repeat(benchmark::State& state, F f) {
  for (auto _ : state) {
    f();
    benchmark::ClobberMemory();
  }
}

inline void Copy(benchmark::State& state, std::size_t n) {
  std::vector<uint8_t> a(n, 1), b(n);
  Repeat(state, [&] {
    std::memcpy(b.data(), a.data(), n);
    benchmark::DoNotOptimize(b.data());
  });
}

// A new value each iteration.
inline void Set(benchmark::State& state, std::size_t n) {
  std::vector<uint8_t> b(n);
  Repeat(state, [&] {
    std::memset(b.data(), static_cast<int>(state.iterations() & 0xFF), n);
    benchmark::DoNotOptimize(b.data());
  });
}

}  // namespace bench
