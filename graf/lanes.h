// Sixteen bytes at a time, through the compiler's vector types where it has
// them (GCC 12 and later, clang): the frame buffer's block copies and the
// system-font text use them. Without them, or with GRAF_NO_LANES defined (the
// tests build graf once that way), GRAF_LANES stays undefined and the callers
// move byte by byte. A 16-bit lane is two bytes in memory order,
// whatever the host's byte order; lanes are numbered from the lowest address.
#pragma once

#if !defined(GRAF_NO_LANES) && (defined(__clang__) || (defined(__GNUC__) && __GNUC__ >= 12))
#define GRAF_LANES 1

#include <cstdint>
#include <cstring>

namespace graf::lanes {

using U8x8 = uint8_t __attribute__((vector_size(8)));
using U8x16 = uint8_t __attribute__((vector_size(16)));
using U16x8 = uint16_t __attribute__((vector_size(16)));
using U32x4 = uint32_t __attribute__((vector_size(16)));
using U64x2 = uint64_t __attribute__((vector_size(16)));

template <class V>
inline V Load(const uint8_t* p) {
  V v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <class V>
inline void Store(uint8_t* p, V v) {
  std::memcpy(p, &v, sizeof v);
}

// The two bytes of every lane exchanged.
inline U16x8 SwapBytes(U16x8 v) { return static_cast<U16x8>((v << 8) | (v >> 8)); }

// An 8 x 8 matrix of 16-bit lanes transposed: lane j of v[i] becomes lane i
// of v[j].
inline void Transpose(U16x8 (&v)[8]) {
  const U16x8 a0 = __builtin_shufflevector(v[0], v[1], 0, 8, 1, 9, 2, 10, 3, 11);
  const U16x8 a1 = __builtin_shufflevector(v[0], v[1], 4, 12, 5, 13, 6, 14, 7, 15);
  const U16x8 a2 = __builtin_shufflevector(v[2], v[3], 0, 8, 1, 9, 2, 10, 3, 11);
  const U16x8 a3 = __builtin_shufflevector(v[2], v[3], 4, 12, 5, 13, 6, 14, 7, 15);
  const U16x8 a4 = __builtin_shufflevector(v[4], v[5], 0, 8, 1, 9, 2, 10, 3, 11);
  const U16x8 a5 = __builtin_shufflevector(v[4], v[5], 4, 12, 5, 13, 6, 14, 7, 15);
  const U16x8 a6 = __builtin_shufflevector(v[6], v[7], 0, 8, 1, 9, 2, 10, 3, 11);
  const U16x8 a7 = __builtin_shufflevector(v[6], v[7], 4, 12, 5, 13, 6, 14, 7, 15);
  // a0: lanes 0..3 of v[0] and v[1] interleaved; a1: lanes 4..7; and so on.
  const auto w = [](U16x8 x) { return reinterpret_cast<U32x4>(x); };
  const U32x4 b0 = __builtin_shufflevector(w(a0), w(a2), 0, 4, 1, 5);
  const U32x4 b1 = __builtin_shufflevector(w(a0), w(a2), 2, 6, 3, 7);
  const U32x4 b2 = __builtin_shufflevector(w(a1), w(a3), 0, 4, 1, 5);
  const U32x4 b3 = __builtin_shufflevector(w(a1), w(a3), 2, 6, 3, 7);
  const U32x4 b4 = __builtin_shufflevector(w(a4), w(a6), 0, 4, 1, 5);
  const U32x4 b5 = __builtin_shufflevector(w(a4), w(a6), 2, 6, 3, 7);
  const U32x4 b6 = __builtin_shufflevector(w(a5), w(a7), 0, 4, 1, 5);
  const U32x4 b7 = __builtin_shufflevector(w(a5), w(a7), 2, 6, 3, 7);
  // b0: lanes 0 and 1 of v[0..3]; b1: lanes 2 and 3; b2, b3: lanes 4..7.
  const auto q = [](U32x4 x) { return reinterpret_cast<U64x2>(x); };
  const auto h = [](U64x2 x) { return reinterpret_cast<U16x8>(x); };
  v[0] = h(__builtin_shufflevector(q(b0), q(b4), 0, 2));
  v[1] = h(__builtin_shufflevector(q(b0), q(b4), 1, 3));
  v[2] = h(__builtin_shufflevector(q(b1), q(b5), 0, 2));
  v[3] = h(__builtin_shufflevector(q(b1), q(b5), 1, 3));
  v[4] = h(__builtin_shufflevector(q(b2), q(b6), 0, 2));
  v[5] = h(__builtin_shufflevector(q(b2), q(b6), 1, 3));
  v[6] = h(__builtin_shufflevector(q(b3), q(b7), 0, 2));
  v[7] = h(__builtin_shufflevector(q(b3), q(b7), 1, 3));
}

// The bytes of a and b interleaved: b[0], a[0], b[1], a[1], ...
inline U8x16 Interleave(U8x8 b, U8x8 a) {
  return __builtin_shufflevector(b, a, 0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15);
}

}  // namespace graf::lanes

#endif
