#include "editor/program.h"

#include <algorithm>
#include <array>
#include <tuple>
#include <string_view>

#include "editor/commands.h"
#include "editor/editglyph.h"
#include "editor/cellfont.h"
#include "editor/layout.h"
#include "editor/state.h"
#include "font/fonttable.h"
#include "graf/display.h"
#include "graf/error.h"
#include "graf/init.h"
#include "graf/keys.h"
#include "graf/state.h"
#include "machine/runtime.h"
#include "menu/resources.h"
#include "menu/unitstart.h"
#include "menu/run.h"
#include "menu/state.h"

namespace editor {
namespace {

using menu::ResourceItem;

// The ResourceCodes the editor defines, each named once: the pull-downs (the
// bar's letters), the new-font dialog and its elements, and the inputs. A
// menu item's code is its menu's code followed by its letter.
namespace code {
constexpr std::string_view Bar = "";
constexpr std::string_view File = "F";
constexpr std::string_view Edit = "R";
constexpr std::string_view Sample = "P";
constexpr std::string_view Type = "T";
constexpr std::string_view NewFontForm = "FF";
constexpr std::string_view FormText = "FF0";
constexpr std::string_view FormName = "FF1";
constexpr std::string_view FormWidth = "FF2";
constexpr std::string_view FormHeight = "FF3";
constexpr std::string_view FormFirst = "FF4";
constexpr std::string_view FormLast = "FF5";
constexpr std::string_view FormOk = "FF6";
constexpr std::string_view SampleInput = "PN";
constexpr std::string_view FontNameInput = "FN";
constexpr std::string_view CharInput = "TT";
constexpr std::string_view CodeInput = "TA";
}  // namespace code

// The end of the program: the text screen, then back through Main to the
// run-time.
void EndProgram() { graf::EnterText(); }

// The dialog's OK makes the font only when it was left with Return.
void NewFontIfConfirmed() {
  if (graf::G.LastKey == graf::KeyReturn) NewFontFromDialog();
}

// clang-format off
// The menus' items, each menu's in its order: the menu's code, the selection
// letter, the label (code page 865), and the command the command loop runs
// when the item is chosen (none for an item that opens a level of its own: a
// pull-down, the dialog, an input).
struct MenuEntry {
  std::string_view menu;
  char letter;
  std::string_view label;
  void (*command)();
};
constexpr MenuEntry MenuEntries[] = {
    {code::Bar,    'P', "Pr\x9Bve  ",        nullptr},
    {code::Bar,    'F', "Filer  ",           nullptr},
    {code::Bar,    'R', "Rediger tegn  ",    nullptr},
    {code::Bar,    'T', "nyt Tegn ",         nullptr},
    {code::Bar,    '+', "+1 tegn  ",         &NextCode},
    {code::Bar,    '-', "-1 tegn  ",         &PreviousCode},
    {code::File,   'F', "ny Font",           nullptr},
    {code::File,   'N', "fontNavn",          nullptr},
    {code::File,   'H', "Hent font",         &LoadEditedFont},
    {code::File,   'G', "Gem font",          &SaveEditedFont},
    {code::File,   'A', "Afslut",            &EndProgram},
    {code::Edit,   'T', "rediger Tegn",      &EditGlyph},
    {code::Edit,   'K', "tegn Kopi",         &CopyGlyph},
    {code::Edit,   'P', "Paste tegn",        &PasteGlyph},
    {code::Sample, 'U', "Udskriv pr\x9B" "ve", &ShowSample},
    {code::Sample, 'N', "Ny pr\x9B" "ve",    nullptr},
    {code::Type,   'T', "Tast et tegn",      nullptr},
    {code::Type,   'A', "tast ASCII v\x91rdi", nullptr},
};
// clang-format on

constexpr std::size_t ItemsOf(std::string_view menu) {
  std::size_t n = 0;
  for (const MenuEntry& e : MenuEntries) n += e.menu == menu;
  return n;
}

template <std::size_t N>
void FillMenu(std::array<ResourceItem, N>& items, std::string_view menu) {
  static_assert(N > 0);
  std::size_t i = 0;
  for (const MenuEntry& e : MenuEntries) {
    if (e.menu != menu) continue;
    items[i].Letter = static_cast<uint8_t>(e.letter);
    items[i].Label = e.label;
    ++i;
  }
}

void FillMenus(EditorMenus& t) {
  static_assert(ItemsOf(code::Bar) == std::tuple_size_v<decltype(t.Bar)>);
  static_assert(ItemsOf(code::File) == std::tuple_size_v<decltype(t.File)>);
  static_assert(ItemsOf(code::Edit) == std::tuple_size_v<decltype(t.Edit)>);
  static_assert(ItemsOf(code::Sample) == std::tuple_size_v<decltype(t.Sample)>);
  static_assert(ItemsOf(code::Type) == std::tuple_size_v<decltype(t.Type)>);
  FillMenu(t.Bar, code::Bar);
  FillMenu(t.File, code::File);
  FillMenu(t.Edit, code::Edit);
  FillMenu(t.Sample, code::Sample);
  FillMenu(t.Type, code::Type);
}

// The command of a chosen ResourceCode: a menu item's, or the dialog's OK.
void (*CommandOf(const menu::ResourceCode& chosen))() {
  const std::string_view c = chosen.view();
  if (c == code::FormOk) return &NewFontIfConfirmed;
  for (const MenuEntry& e : MenuEntries)
    if (e.command && c.size() == e.menu.size() + 1 && c.starts_with(e.menu) && c.back() == e.letter) return e.command;
  return nullptr;
}

// clang-format off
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

// The selected font's glyph size and codes, as the dialog shows them and as
// the editor works with them.
void TakeFontShape(int16_t& width, int16_t& height, int16_t& first, int16_t& last) {
  const auto& cf = font::F.CurrentFont;
  width = cf.width;
  height = cf.height;
  first = cf.first;
  last = cf.last;
}

}  // namespace

void Program() {
  menu::StartUnits();
  Main();
}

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
  menu::DefineMenu(6, t.Bar.data(), code::Bar, menu::KindMenuBar);
  menu::DefineMenu(5, t.File.data(), code::File, menu::KindPullDown);
  menu::DefineMenu(3, t.Edit.data(), code::Edit, menu::KindPullDown);
  menu::DefineMenu(2, t.Sample.data(), code::Sample, menu::KindPullDown);
  menu::DefineMenu(2, t.Type.data(), code::Type, menu::KindPullDown);
  menu::DefineForm(15, 8, 7, code::NewFontForm);
  menu::DefineTextBlock(0, 0, 40, 9, t.DialogLines.data(), code::FormText);
  menu::DefineTextField(15, 2, 25, E.DialogFontName, code::FormName);
  menu::DefineNumberField(15, 3, 3, E.DialogWidth, code::FormWidth);
  menu::DefineNumberField(15, 4, 3, E.DialogHeight, code::FormHeight);
  menu::DefineNumberField(15, 5, 3, E.DialogFirst, code::FormFirst);
  menu::DefineNumberField(15, 6, 3, E.DialogLast, code::FormLast);
  menu::DefineTextBlock(35, 0, 2, 1, t.OkLine.data(), code::FormOk);
  // What the sample input stores is cut to the 100 characters of SampleText.
  menu::DefineTextInput(101, E.SampleText, code::SampleInput);
  menu::DefineTextInput(60, E.FontName, code::FontNameInput);
  menu::DefineTextInput(1, E.TypedChar, code::CharInput);
  menu::DefineNumberInput(3, E.TypedCode, code::CodeInput);
  menu::BindAction(&OnTypedChar, code::CharInput);
  menu::BindAction(&OnTypedCode, code::CodeInput);
}

bool OpenEditedFont(bool load) {
  // A file that cannot be opened leaves the edited font as it was.
  bool failed = false;
  if (load) font::LoadFont(EditedFontSlot, font::FontFileName(E.FontName), failed);
  font::SelectFont(EditedFontSlot);
  TakeFontShape(E.DialogWidth, E.DialogHeight, E.DialogFirst, E.DialogLast);
  E.DialogFontName = E.FontName;
  E.CurrentCode = font::F.CurrentFont.first;
  TakeFontShape(E.EditWidth, E.EditHeight, E.EditFirst, E.EditLast);
  // The cursor in the middle; a font 1 pixel wide or high has it at 1.
  E.CursorX = static_cast<int16_t>(std::max(1, E.EditWidth / 2));
  E.CursorY = static_cast<int16_t>(std::max(1, E.EditHeight / 2));
  LayoutEditorWindows();
  DrawInfoPanel();
  RedrawEditor();
  return !failed;
}

void CommandLoop() {
  for (;;) {
    menu::RunMenu();
    void (*command)() = CommandOf(menu::Mn.ChosenCode);
    if (!command) continue;
    command();
    // "Afslut": the program ends by returning through Main to the run-time.
    if (command == &EndProgram) return;
  }
}

}  // namespace editor
