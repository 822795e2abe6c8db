/*
 * Supplies the menu tests with ready-made tables, actions that log their calls, and readers that
 * turn the screen back into bytes and text. A table's Define needs the machine's units started
 * first, because menu takes the root from the heap. Keys are queued before Menu runs the loop, and
 * the readers then inspect the rig. The actions share the global log with the tests and end the
 * loop through MenuDone.
 */
#include "tests/menu/menu_fixture.h"

#include <cstring>

#include "graf/state.h"
#include "machine/memory.h"
#include "screen/console.h"

namespace menutest {

const std::vector<std::string> DialogLines = {
    "Angiv parametre for en ny font: ", std::string(40, '='), "Fontnavn   :", "x-bits     :",
    "y-bits     :", "ASCII-fra  :", "ASCII-til  :", "<pilop> og <pilned> skifter",
    "<ESC>fortryd, <RETUR> ret"};

ActionLog Actions;

void OnTypedChar() {
  ++Actions.typedChar;
  Actions.keyAtTypedChar = graf::G.LastKey;
  if (graf::G.LastKey != 27) menu::Mn.MenuDone = true;
}

void OnTypedCode() {
  ++Actions.typedCode;
  if (graf::G.LastKey != 27) menu::Mn.MenuDone = true;
}

EditorTable::EditorTable() {
  for (std::size_t i = 0; i < DialogLines.size(); ++i) {
    dialogLines[i * 41] = static_cast<uint8_t>(DialogLines[i].size());
    std::memcpy(&dialogLines[i * 41 + 1], DialogLines[i].data(), DialogLines[i].size());
  }
}

void Chain::Define(int levels) {
  menu::ResourceRoot* root = nullptr;
  menu::InitResources(root, 0, 0, "");
  for (auto& m : menus) m[0] = ResourceItem{'A', "Aaa"};
  menu::DefineMenu(1, menus[0].data(), "", menu::KindMenuBar);
  std::string code;
  for (int d = 1; d < levels; ++d) {
    // The code grows before the definition, so its parent exists: "AA" attaches menus[2] to the
    // item of menus[1], which "A" defined one pass earlier.
    code += 'A';
    menu::DefineMenu(1, menus[static_cast<std::size_t>(d)].data(), code, menu::KindPullDown);
  }
}

void EditorTable::Define(bool withActions) {
  // The log is global, so counts from an earlier test must be dropped here.
  Actions = ActionLog{};
  menu::InitResources(root, 0, 0, title);
  // Parents come before children, since a code is looked up through the items already defined:
  // "FF1" needs the form at "FF", which needs the menu at "F".
  menu::DefineMenu(6, bar, "", menu::KindMenuBar);
  menu::DefineMenu(5, file, "F", menu::KindPullDown);
  menu::DefineMenu(3, edit, "R", menu::KindPullDown);
  menu::DefineMenu(2, sample, "P", menu::KindPullDown);
  menu::DefineMenu(2, typed, "T", menu::KindPullDown);
  menu::DefineForm(15, 8, 7, "FF");
  menu::DefineTextBlock(0, 0, 40, 9, dialogLines, "FF0");
  menu::DefineTextField(15, 2, 25, dialogFontName, "FF1");
  menu::DefineNumberField(15, 3, 3, dialogWidth, "FF2");
  menu::DefineNumberField(15, 4, 3, dialogHeight, "FF3");
  menu::DefineNumberField(15, 5, 3, dialogFirst, "FF4");
  menu::DefineNumberField(15, 6, 3, dialogLast, "FF5");
  menu::DefineTextBlock(35, 0, 2, 1, okLine, "FF6");
  menu::DefineTextInput(101, sampleText, "PN");
  menu::DefineTextInput(60, fontName, "FN");
  menu::DefineTextInput(1, typedChar, "TT");
  menu::DefineNumberInput(3, typedCode, "TA");
  if (withActions) {
    menu::BindAction(OnTypedChar, "TT");
    menu::BindAction(OnTypedCode, "TA");
  }
}

void Press(testsupport::Rig& rig, std::initializer_list<std::string_view> keys) { rig.Press(keys); }

bool Menu() {
  try {
    menu::RunMenu();
    return true;
  } catch (const machine::Stopped&) {
    return false;
  }
}

Ended RunProgram(testsupport::Rig& rig, const std::function<void()>& body) {
  rig.m.transcript.clear();
  auto r = rig.Run(body);
  return {r.ended, r.status, rig.m.transcript};
}

std::vector<uint8_t> CellBytes(const testsupport::Rig& rig, int col, int row) {
  // Pixel rows count up from the bottom: cell row 1 has its top line at maxY - 8.
  const int maxY = machine::ScreenHeight(rig.m) - 1;
  std::vector<uint8_t> cell(8);
  for (int k = 0; k < 8; ++k)
    for (int i = 0; i < 8; ++i)
      if (rig.Pixel(8 * col + i, maxY - 8 * row - k))
        cell[static_cast<std::size_t>(k)] |= static_cast<uint8_t>(0x80 >> i);
  return cell;
}

std::string MenuText(const testsupport::Rig& rig, int col, int row, int n, bool highlighted) {
  const uint8_t* glyphs = machine::Ptr(graf::G.SystemGlyphs);
  std::string s;
  for (int i = 0; i < n; ++i) {
    const auto cell = CellBytes(rig, col + i, row);
    int found = -1;
    for (int c = 32; c < 256 && found < 0; ++c) {
      bool same = true;
      for (int k = 0; k < 8 && same; ++k) {
        const auto g = glyphs[8 * c + k];
        // The complement is computed as int, so it is cut back to a byte before comparing: 0x18
        // must give 0xE7.
        same = cell[static_cast<std::size_t>(k)] == (highlighted ? g : static_cast<uint8_t>(~g));
      }
      if (same) found = c;
    }
    s += found < 0 ? '?' : static_cast<char>(found);
  }
  return s;
}

std::string Cells(const testsupport::Rig& rig, int col, int row, int n) {
  return rig.TextRow(row).substr(static_cast<std::size_t>(col), static_cast<std::size_t>(n));
}

uint8_t PcAttr(const testsupport::Rig& rig, int col, int row) {
  const uint8_t stored = rig.TextAttr(col, row);
  return rig.m.config.vpcQueue ? stored : screen::MachineToPcAttr(stored);
}

}  // namespace menutest
