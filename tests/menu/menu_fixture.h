// Fixtures of the menu tests: the font editor's menu and dialog table, built
// afresh for every test (menu completes the item arrays in place), and ways to
// run the menu and read back what it shows.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string_view>
#include <string>
#include <vector>

#include "graf/state.h"
#include "machine/machine.h"
#include "machine/text.h"
#include "menu/resources.h"
#include "menu/run.h"
#include "menu/state.h"
#include "tests/support/rig.h"

namespace menutest {

using machine::Str;
using menu::ResourceItem;

// The editor's menu tree with the variables it binds, defined with the
// editor's sequence of calls.
struct EditorTable {
  ResourceItem bar[6] = {{'P', "Pr\x9B" "ve  "},     {'F', "Filer  "},
                         {'R', "Rediger tegn  "},    {'T', "nyt Tegn "},
                         {'+', "+1 tegn  "},         {'-', "-1 tegn  "}};
  ResourceItem file[5] = {{'F', "ny Font"},   {'N', "fontNavn"}, {'H', "Hent font"},
                          {'G', "Gem font"},  {'A', "Afslut"}};
  ResourceItem edit[3] = {{'T', "rediger Tegn"}, {'K', "tegn Kopi"}, {'P', "Paste tegn"}};
  ResourceItem sample[2] = {{'U', "Udskriv pr\x9B" "ve"}, {'N', "Ny pr\x9B" "ve"}};
  ResourceItem typed[2] = {{'T', "Tast et tegn"}, {'A', "tast ASCII v\x91rdi"}};

  uint8_t dialogLines[9 * 41] = {};
  uint8_t okLine[3] = {2, 'O', 'K'};

  Str sampleText = "Hej";
  Str fontName = "normal";
  machine::Text<1> typedChar = "A";
  int16_t typedCode = 65;
  Str dialogFontName = "normal";
  int16_t dialogWidth = 8, dialogHeight = 8, dialogFirst = 32, dialogLast = 126;

  Str title;  // of the bar
  menu::ResourceRoot* root = nullptr;

  EditorTable();
  void Define(bool withActions = true);
};

// The start of most menu tests: a rig with graf started and a table defined
// on it, the editor's unless another is named.
template <class Table = EditorTable>
struct Started {
  testsupport::Rig rig;
  Table t;
  explicit Started(machine::Config config = {}) : rig(config) {
    rig.StartGraf();
    t.Define();
  }
  // Presses the keys, then runs the menu (see Menu).
  bool Run(std::initializer_list<std::string_view> keys);
};

// A tree as deep as it goes: a bar and pull-downs at codes of 1 to
// levels - 1 letters ("A", "AA", ...), one item 'A' each.
struct Chain {
  std::array<std::array<ResourceItem, 1>, 9> menus{};
  void Define(int levels);
};

// The dialog's nine lines, each as the form shows it.
extern const std::vector<std::string> DialogLines;

// The actions bound to "TT" and "TA": counted, and ending the run unless the
// input was left with Escape.
struct ActionLog {
  int typedChar = 0;
  int typedCode = 0;
  uint8_t keyAtTypedChar = 0;
};
extern ActionLog Actions;
void OnTypedChar();
void OnTypedCode();

// Keys for the run, as Rig::Press takes them: a named key ("Enter", "Up",
// ...), a control key ("^Y"), an extended code ("@F": the code of F with no
// character), or characters typed (code page 865).
void Press(testsupport::Rig& rig, std::initializer_list<std::string_view> keys);

// Runs the menu; false when the keys ran out before it ended (the levels then
// stay open on the screen as they were).
bool Menu();

template <class Table>
bool Started<Table>::Run(std::initializer_list<std::string_view> keys) {
  Press(rig, keys);
  return Menu();
}

// The program (the unit start-ups included) on the rig; for the cases that
// end it with a GrafError.
struct Ended {
  bool ended;
  int status;
  std::string output;  // what the console wrote
};
Ended RunProgram(testsupport::Rig& rig, const std::function<void()>& body);

// Graphics mode: the frame-buffer bytes of a character cell (col, row of the
// screen), top pixel row first, and the text that n cells show in the system
// font, drawn normally in a menu window (cleared glyph on set pixels) or
// highlighted (set glyph on cleared pixels); '?' where a cell shows neither.
std::vector<uint8_t> CellBytes(const testsupport::Rig& rig, int col, int row);
std::string MenuText(const testsupport::Rig& rig, int col, int row, int n, bool highlighted);

// Text mode: the characters of n cells and the PC attribute of a cell.
std::string Cells(const testsupport::Rig& rig, int col, int row, int n);
uint8_t PcAttr(const testsupport::Rig& rig, int col, int row);

}  // namespace menutest
