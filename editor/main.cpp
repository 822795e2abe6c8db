/*
 * Sets up the glyph editor, then runs the menu and carries out the chosen commands until the user
 * leaves. Start-up fills the global state E, registers menus and inputs that work on members of E,
 * and brings the font in slot 1 into the editor. The two halves meet in the resource codes: the
 * strings given at registration are the ones the command loop compares with, so a letter changed
 * in one place must change in the other.
 */
#include "editor/main.h"

#include <algorithm>
#include <string_view>

#include "editor/commands.h"
#include "editor/editglyph.h"
#include "editor/init.h"
#include "editor/screen.h"
#include "editor/state.h"
#include "font/fonttable.h"
#include "graf/display.h"
#include "graf/error.h"
#include "graf/init.h"
#include "graf/keys.h"
#include "graf/state.h"
#include "machine/runtime.h"
#include "menu/resources.h"
#include "menu/run.h"
#include "menu/state.h"

namespace editor {
namespace {

using menu::ResourceItem;

ResourceItem Item(char letter, std::string_view label) {
  ResourceItem it;
  it.Letter = static_cast<uint8_t>(letter);
  it.Label = label;
  return it;
}

// clang-format off
// The menu tables: selection letter and label (code page 865).
void FillMenus(EditorMenus& t) {
  t.Bar = {Item('P', "Pr\x9Bve  "), Item('F', "Filer  "), Item('R', "Rediger tegn  "),
           Item('T', "nyt Tegn "), Item('+', "+1 tegn  "), Item('-', "-1 tegn  ")};
  t.File = {Item('F', "ny Font"), Item('N', "fontNavn"), Item('H', "Hent font"),
            Item('G', "Gem font"), Item('A', "Afslut")};
  t.Edit = {Item('T', "rediger Tegn"), Item('K', "tegn Kopi"), Item('P', "Paste tegn")};
  t.Sample = {Item('U', "Udskriv pr\x9B" "ve"), Item('N', "Ny pr\x9B" "ve")};
  t.Type = {Item('T', "Tast et tegn"), Item('A', "tast ASCII v\x91rdi")};
}

// The new-font dialog's nine lines, each a text of up to 40 characters.
constexpr std::string_view DialogText[9] = {
    "Angiv parametre for en ny font: ",
    "========================================",
    "Fontnavn   :",
    "x-bits     :",
    "y-bits     :",
    "ASCII-fra  :",
    "ASCII-til  :",
    "<pilop> og <pilned> skifter",
    "<ESC>fortryd, <RETUR> ret",
};
// clang-format on

// A text block: records of width + 1 bytes, a length byte and the characters.
void FillLines(uint8_t* block, std::size_t width, const std::string_view* lines, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    uint8_t* rec = block + i * (width + 1);
    std::size_t len = std::min(lines[i].size(), width);
    rec[0] = static_cast<uint8_t>(len);
    std::copy_n(lines[i].begin(), len, rec + 1);
  }
}

}  // namespace

void Program() {
  menu::StartUnits();
  Main();
}

// The order matters. E is reset first, as DefineResources registers tables and variables inside
// it. EditorInit empties the whole font table, so it must come before the edited font is loaded,
// and it fills slot 3, which the first redraw selects.
void Start() {
  E = EditorState{};
  E.TypedChar = "A";
  E.SampleText = "!\"# 124 ABC abc \x92\x91";
  E.FontName = "normal";
  graf::InitGraf();
  DefineResources();
  graf::EnterGraphics();
  DefineFixedWindows();
  EditorInit();
  OpenEditedFont(true);
}

void Main() {
  Start();
  CommandLoop();
}

void DefineResources() {
  EditorMenus& t = E.Menus;
  FillMenus(t);
  FillLines(t.DialogLines.data(), 40, DialogText, 9);
  constexpr std::string_view ok[1] = {"OK"};
  FillLines(t.OkLine.data(), 2, ok, 1);

  menu::ResourceRoot* root = nullptr;
  menu::InitResources(root, 0, 0, "");
  // Each count must equal the size of its table in EditorMenus. The last strings build the codes:
  // bar letter F, then H in the menu registered under "F", gives "FH". No menu is registered under
  // + or -, so their codes are the single letter.
  menu::DefineMenu(6, t.Bar.data(), "", menu::KindMenuBar);
  menu::DefineMenu(5, t.File.data(), "F", menu::KindPullDown);
  menu::DefineMenu(3, t.Edit.data(), "R", menu::KindPullDown);
  menu::DefineMenu(2, t.Sample.data(), "P", menu::KindPullDown);
  menu::DefineMenu(2, t.Type.data(), "T", menu::KindPullDown);
  menu::DefineForm(15, 8, 7, "FF");
  menu::DefineTextBlock(0, 0, 40, 9, t.DialogLines.data(), "FF0");
  // The row numbers 2 to 6 are the indexes in DialogText of the labels the fields belong to, so
  // moving a line there means changing them here.
  menu::DefineTextField(15, 2, 25, E.DialogFontName, "FF1");
  menu::DefineNumberField(15, 3, 3, E.DialogWidth, "FF2");
  menu::DefineNumberField(15, 4, 3, E.DialogHeight, "FF3");
  menu::DefineNumberField(15, 5, 3, E.DialogFirst, "FF4");
  menu::DefineNumberField(15, 6, 3, E.DialogLast, "FF5");
  menu::DefineTextBlock(35, 0, 2, 1, t.OkLine.data(), "FF6");
  // What the sample input stores is cut to the 100 characters of SampleText.
  menu::DefineTextInput(101, E.SampleText, "PN");
  menu::DefineTextInput(60, E.FontName, "FN");
  menu::DefineTextInput(1, E.TypedChar, "TT");
  menu::DefineNumberInput(3, E.TypedCode, "TA");
  // The command loop has no branch for these two codes; the bound functions do the work.
  menu::BindAction(&OnTypedChar, "TT");
  menu::BindAction(&OnTypedCode, "TA");
}

// Without load, the editor is reset to whatever slot 1 holds. At start-up that slot is still
// empty, so a failed first load ends in SelectFont's NoFont error.
bool OpenEditedFont(bool load) {
  // A file that cannot be opened leaves the edited font as it was.
  bool failed = false;
  if (load) font::LoadFont(EditedFontSlot, font::FontFileName(E.FontName), failed);
  font::SelectFont(EditedFontSlot);
  // A reference to the global current font, which every SelectFont rewrites. The values are copied
  // into E before RedrawEditor, which selects the cell font for a while.
  const auto& cf = font::F.CurrentFont;
  E.DialogWidth = cf.width;
  E.DialogHeight = cf.height;
  E.DialogFirst = cf.first;
  E.DialogLast = cf.last;
  E.DialogFontName = E.FontName;
  E.CurrentCode = cf.first;
  E.EditWidth = cf.width;
  E.EditHeight = cf.height;
  E.EditLast = cf.last;
  E.EditFirst = cf.first;
  // The cursor in the middle; a font 1 pixel wide or high has it at 1.
  E.CursorX = static_cast<int16_t>(std::max(1, E.EditWidth / 2));
  E.CursorY = static_cast<int16_t>(std::max(1, E.EditHeight / 2));
  // The window sizes follow from the font, so they are set before anything is drawn: an 8 x 16
  // font gives a grid window reaching to 9 * 8 + 15 = 87 across and 5 * 16 + 6 = 86 up.
  LayoutEditorWindows();
  DrawInfoPanel();
  RedrawEditor();
  return !failed;
}

void CommandLoop() {
  for (;;) {
    menu::RunMenu();
    const menu::ResourceCode c = menu::Mn.ChosenCode;
    // A code without a branch below changes nothing here, and the menu runs again.
    if (c == "FH") {
      LoadEditedFont();
    } else if (c == "FG") {
      SaveEditedFont();
    } else if (c == "FA") {
      // The program ends by returning through Main to the run-time.
      graf::EnterText();
      return;
    } else if (c == "RT") {
      EditGlyph();
    } else if (c == "RK") {
      CopyGlyph();
    } else if (c == "RP") {
      PasteGlyph();
    } else if (c == "+") {
      NextCode();
    } else if (c == "-") {
      PreviousCode();
    } else if (c == "PU") {
      ShowSample();
    } else if (c == "FF6" && graf::G.LastKey == graf::KeyReturn) {
      // Reached only when Return was the last key on the "OK" block; with another key the dialog's
      // values are not used.
      NewFontFromDialog();
    }
  }
}

}  // namespace editor
