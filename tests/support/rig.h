// Test fixtures: a machine with a temporary folder, keys, and the program's
// start-up as the run-time performs it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "machine/keynames.h"
#include "machine/machine.h"
#include "tests/support/files.h"

namespace testsupport {

// A fresh folder under the system's temporary folder, removed afterwards.
struct TempDir {
  std::filesystem::path path;
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
};

std::filesystem::path FontsDir();  // the built 8x8font.SET and normal.set

struct Rig {
  TempDir dir;
  machine::Machine m;

  // A machine whose current directory is the temporary folder, holding the
  // shipped font files when withFonts.
  explicit Rig(machine::Config config = {}, bool withFonts = true);

  void Select();  // makes this machine current
  // Runs the start-ups of the console, graf and menu as the run-time does
  // before a main program (machine made current first).
  void StartUnits();
  // StartUnits, then InitGraf.
  void StartGraf();

  // Runs a program (with the unit start-ups first when startUnits) until it
  // ends or the keys run out (status 124).
  machine::RunResult Run(const std::function<void()>& body, bool startUnits = true);

  // Keys: a named key ("Up", "F1", "Enter", ...), ordinary characters (code
  // page 865 bytes), or any event.
  void Key(std::string_view name);
  void Type(std::string_view cp865);
  void Event(uint8_t ch, uint8_t scan);
  // Keys in turn, each a named key, "^A" .. "^Z" (a control key, with its
  // letter's scan code), "@c" (no character, the scan code c) or characters
  // typed.
  void Press(std::initializer_list<std::string_view> keys);

  // The text screen's row as the machine shows it (code page 865 bytes), and
  // its attribute byte as stored at (col, row).
  std::string TextRow(int row) const;
  uint8_t TextAttr(int col, int row) const;
  bool Pixel(int x, int y) const { return machine::FramePixel(m, x, y); }
  std::filesystem::path Path(std::string_view name) const { return dir.path / name; }
};

}  // namespace testsupport
