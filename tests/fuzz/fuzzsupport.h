// Shared by the fuzz targets and the soak: the shipped fonts, on the disk (a
// temporary folder, for the soak) or in a folder in memory (for the fuzz
// targets: no disk, no sync), and a started machine kept as a snapshot that
// each input starts from instead of starting the units and reading the fonts
// again.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/state.h"
#include "font/fonttable.h"
#include "graf/state.h"
#include "machine/machine.h"
#include "menu/state.h"
#include "screen/console.h"
#include "tests/support/files.h"

namespace fuzzsupport {

// The folder of this process's runs on the disk, made once, holding
// 8x8font.SET and normal.set, removed when the process exits; files other
// than those two are removed before each run.
const std::filesystem::path& Folder();
void CleanFolder();
// Whole files, as the tests read and write them (a write that fails ends the
// run).
using testsupport::ReadFile;
using testsupport::WriteFile;

// An unfinished save's temporary file (".NAME.tegn-PID-XXXXXX"); a font named
// with an empty name is the file ".set", not one of these.
bool IsTemporary(const std::filesystem::path& p);

// A machine reset for the folder on the disk.
machine::Machine& FreshMachine();

// The folder in memory that the fuzz targets' machines use, and the shipped
// fonts that ResetMemoryFolder puts back in it.
machine::MemoryFolder& Memory();
void ResetMemoryFolder();

// The machine of the folder in memory, laid out on the first call only: a
// snapshot's start-up runs on it, and Restore then sets it for each input.
machine::Machine& MemoryMachine();

// Everything a run changes: the machine and every unit's state record.
struct Snapshot {
  machine::Machine machine;     // its memory kept apart, below
  std::vector<uint8_t> memory;
  screen::ConsoleState console;
  graf::GrafState graf;
  font::FontState font;
  menu::MenuState menu;
  editor::EditorState editor;
  bool taken = false;
};

// Taken inside a run (no file open).
void Take(Snapshot& s);
// Puts it back into m before the next run. With wholeMemory false only the
// memory below the heap and the blocks allocated when it was taken are put
// back: enough for a run that only allocates and frees.
void Restore(const Snapshot& s, machine::Machine& m, bool wholeMemory);

// The invariants of a .set file's bytes as the editor reads them: the header
// of a sound font and all its bytes present. Empty when sound, else what is wrong.
std::string CheckSetFile(std::string_view bytes);

}  // namespace fuzzsupport
