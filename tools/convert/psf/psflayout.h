// What the PSF reader and writer share: the headers' magic numbers, sizes
// and flags, the Unicode table's marks and the largest glyph side.
#pragma once

#include <cstddef>
#include <cstdint>

namespace convert::psf {

constexpr uint8_t Psf1Magic[2] = {0x36, 0x04};
constexpr uint8_t Psf2Magic[4] = {0x72, 0xB5, 0x4A, 0x86};
constexpr std::size_t Psf1HeaderSize = 4;
constexpr std::size_t Psf2HeaderSize = 32;
constexpr uint8_t Psf1Has512 = 0x01;
constexpr uint8_t Psf1HasTable = 0x02;
constexpr uint8_t Psf1HasSequences = 0x04;
constexpr uint32_t Psf2HasTable = 0x01;
constexpr char32_t Psf1Separator = 0xFFFE;
constexpr char32_t Psf1End = 0xFFFF;
constexpr uint8_t Psf2Separator = 0xFE;
constexpr uint8_t Psf2End = 0xFF;
// A PSF 2 glyph side beyond which no console font goes.
constexpr int MaxPsfSide = 512;

}  // namespace convert::psf
