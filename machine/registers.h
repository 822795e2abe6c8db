// The register block handed to a software interrupt: ten 16-bit words. The
// registers are loaded from it and all ten are written back on return, so a
// register that a call does not set keeps what the previous call left.
#pragma once

#include <cstdint>

#include "machine/farptr.h"

namespace machine {

struct RegisterBlock {
  uint16_t AX = 0, BX = 0, CX = 0, DX = 0, BP = 0, SI = 0, DI = 0, DS = 0, ES = 0, Flags = 0;

  [[nodiscard]] uint8_t AL() const { return static_cast<uint8_t>(AX); }
  [[nodiscard]] uint8_t AH() const { return static_cast<uint8_t>(AX >> 8); }
  [[nodiscard]] uint8_t BL() const { return static_cast<uint8_t>(BX); }
  [[nodiscard]] uint8_t BH() const { return static_cast<uint8_t>(BX >> 8); }
  [[nodiscard]] uint8_t CL() const { return static_cast<uint8_t>(CX); }
  [[nodiscard]] uint8_t CH() const { return static_cast<uint8_t>(CX >> 8); }
  [[nodiscard]] uint8_t DL() const { return static_cast<uint8_t>(DX); }
  [[nodiscard]] uint8_t DH() const { return static_cast<uint8_t>(DX >> 8); }
  void SetAL(uint8_t v) { AX = static_cast<uint16_t>((AX & 0xFF00) | v); }
  void SetAH(uint8_t v) { AX = static_cast<uint16_t>((AX & 0x00FF) | (v << 8)); }
  void SetBL(uint8_t v) { BX = static_cast<uint16_t>((BX & 0xFF00) | v); }
  void SetBH(uint8_t v) { BX = static_cast<uint16_t>((BX & 0x00FF) | (v << 8)); }
  void SetCL(uint8_t v) { CX = static_cast<uint16_t>((CX & 0xFF00) | v); }
  void SetDL(uint8_t v) { DX = static_cast<uint16_t>((DX & 0xFF00) | v); }
  void SetDH(uint8_t v) { DX = static_cast<uint16_t>((DX & 0x00FF) | (v << 8)); }
};

// The zero flag in Flags.
constexpr uint16_t ZeroFlag = 0x40;

// Raises software interrupt n with the block: the machine's services, whose
// numbers and functions are those of machine/services.h.
void Intr(uint8_t n, RegisterBlock& r);

}  // namespace machine
