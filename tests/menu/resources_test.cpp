// The resource table: what the defining operations write into the caller's
// items and into menu's own records, and the definitions they refuse.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "machine/heap.h"
#include "machine/memory.h"
#include "tests/menu/menu_fixture.h"
#include "tests/support/casename.h"

namespace {

using menu::Mn;
using menu::ResourceItem;
using menutest::Chain;
using menutest::EditorTable;
using testsupport::Rig;

// The machine's heap block that holds a record menu obtained, or Nil when the
// address lies outside the machine's memory.
machine::FarPtr HeapAddress(const Rig& rig, const void* p) {
  const auto* b = static_cast<const uint8_t*>(p);
  const uint8_t* base = rig.m.memory.data();
  // The range is half open: an address at base plus size is already outside. Checking first keeps
  // the subtraction below from giving a meaningless offset.
  if (b < base || b >= base + rig.m.memory.size()) return machine::Nil;
  return machine::FromLinear(static_cast<uint32_t>(b - base));
}

// The body is empty because the tests only compare this function's address with an item's Action.
void CountCall() {}

// Takes heap blocks until the largest free block is smaller than size.
void ExhaustHeapBelow(uint32_t size) {
  // Going from large to small chunks keeps the number of calls low and still gets below a small
  // size. For a size of 100, the 64-byte chunks are taken until the largest free block is under
  // 100. Nothing is released, so the heap stays short for whatever the caller defines next.
  for (uint16_t chunk : {uint16_t{32768}, uint16_t{4096}, uint16_t{512}, uint16_t{64}, uint16_t{8}})
    while (machine::MaxAvail() >= size && machine::MaxAvail() >= chunk) machine::GetMem(chunk);
}

TEST(MenuTable, InitResourcesTakesARootFromTheHeapAndMakesItCurrent) {
  Rig rig;
  rig.StartUnits();
  EXPECT_EQ(Mn.CurrentResources, nullptr);  // menu's start-up: no table
  // Taken before the definition, so that the drop checked below can be put down to the root.
  const uint32_t before = machine::MaxAvail();
  menu::ResourceRoot* root = nullptr;
  menu::InitResources(root, 3, 4, std::string(120, 'x'));
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(Mn.CurrentResources, root);
  EXPECT_TRUE(machine::IsHeapBlock(HeapAddress(rig, root)));
  EXPECT_LT(machine::MaxAvail(), before);
  EXPECT_EQ(root->Column, 3);
  EXPECT_EQ(root->Row, 4);
  EXPECT_EQ(root->Title.size(), 100u);  // cut to 100 characters
  EXPECT_EQ(root->Kind, menu::KindCommand);
  EXPECT_EQ(root->Data, nullptr);
  EXPECT_EQ(root->WindowMode, 0);
  EXPECT_EQ(root->WindowBackground, 255);
  EXPECT_EQ(root->TextForeground, 0);
  EXPECT_EQ(root->TextBackground, 7);

  // A second table becomes current; the first stays where it was.
  menu::ResourceRoot* second = nullptr;
  menu::InitResources(second, 0, 0, "");
  EXPECT_NE(second, root);
  EXPECT_EQ(Mn.CurrentResources, second);
  EXPECT_TRUE(machine::IsHeapBlock(HeapAddress(rig, root)));
}

// The folding subtracts 32 from codes 97 to 125, which takes in three signs after z: '{' is 123
// and becomes 91, '['. The tilde at 126 and code 145 lie past the range and stay as given.
TEST(MenuTable, MenuLettersInAToBraceBecomeUpperCase) {
  struct Case {
    uint8_t given, kept;
  };
  const std::array<Case, 10> cases = {{{'f', 'F'},
                                       {'a', 'A'},
                                       {'z', 'Z'},
                                       {'{', '['},
                                       {'|', '\\'},
                                       {'}', ']'},
                                       {'~', '~'},
                                       {'F', 'F'},
                                       {'+', '+'},
                                       {145, 145}}};
  Rig rig;
  rig.StartUnits();
  std::array<ResourceItem, 10> items{};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    items[i].Letter = cases[i].given;
    // Size and Height start out nonzero so that the checks can tell a cleared field from an
    // untouched one.
    items[i].Size = 9;  // cleared by the definition
    items[i].Height = 4;
    items[i].Label = "label";
  }
  menu::ResourceRoot* root = nullptr;
  menu::InitResources(root, 0, 0, "");
  // The empty code addresses the root itself, so the kind and the item array are recorded there
  // and not in an item.
  menu::DefineMenu(static_cast<int16_t>(items.size()), items.data(), "", menu::KindPullDown);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(static_cast<int>(cases[i].given));
    EXPECT_EQ(items[i].Letter, cases[i].kept);
    EXPECT_EQ(items[i].Size, 0);
    EXPECT_EQ(items[i].Height, 4);  // the caller's
    EXPECT_EQ(items[i].Label, std::string_view("label"));
  }
  EXPECT_EQ(root->Kind, menu::KindPullDown);
  EXPECT_EQ(root->Data, items.data());
  // The item that had a lower-case f is reached by the code "F".
  int16_t v = 0;
  menu::DefineNumberInput(3, v, "F");
  EXPECT_EQ(items[0].Data, &v);
}

TEST(MenuTable, TheEditorsTableIsCompletedInPlace) {
  Rig rig;
  rig.StartUnits();
  EditorTable t;
  t.Define();
  // The checks from here on read the caller's own arrays: the definitions wrote into them, and the
  // root only points at the bar.
  const menu::ResourceRoot& root = *t.root;
  EXPECT_EQ(root.Kind, menu::KindMenuBar);
  EXPECT_EQ(root.Size, 6);
  EXPECT_EQ(root.Data, t.bar);
  EXPECT_EQ(t.bar[1].Kind, menu::KindPullDown);
  EXPECT_EQ(t.bar[1].Data, t.file);
  EXPECT_EQ(t.bar[1].Size, 5);
  EXPECT_EQ(t.bar[4].Data, nullptr);  // "+1 tegn  " is a command
  EXPECT_EQ(t.bar[4].Kind, menu::KindCommand);

  const ResourceItem& form = t.file[0];
  EXPECT_EQ(form.Kind, menu::KindForm);
  EXPECT_EQ(form.Size, 7);
  EXPECT_EQ(form.Column, 15);
  EXPECT_EQ(form.Row, 8);
  ASSERT_NE(form.Data, nullptr);
  EXPECT_TRUE(machine::IsHeapBlock(HeapAddress(rig, form.Data)));
  // Data is untyped. For a form it points to the first of its elements, which lie one after
  // another in a single heap block, so they can be indexed like an array.
  const auto* e = static_cast<const ResourceItem*>(form.Data);
  struct Element {
    uint8_t kind;
    int16_t column, row, size, height;
    const void* data;
  };
  // The expected values repeat the arguments in EditorTable::Define, in element order. Only the
  // text blocks carry a Height, their number of lines; a change to the dialog there has to be made
  // here too.
  const std::array<Element, 7> elements = {{
      {menu::KindTextBlock, 0, 0, 40, 9, t.dialogLines},
      {menu::KindTextField, 15, 2, 25, 0, &t.dialogFontName},
      {menu::KindNumberField, 15, 3, 3, 0, &t.dialogWidth},
      {menu::KindNumberField, 15, 4, 3, 0, &t.dialogHeight},
      {menu::KindNumberField, 15, 5, 3, 0, &t.dialogFirst},
      {menu::KindNumberField, 15, 6, 3, 0, &t.dialogLast},
      {menu::KindTextBlock, 35, 0, 2, 1, t.okLine},
  }};
  for (std::size_t i = 0; i < elements.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(e[i].Letter, '0' + i);
    EXPECT_EQ(e[i].Kind, elements[i].kind);
    EXPECT_EQ(e[i].Column, elements[i].column);
    EXPECT_EQ(e[i].Row, elements[i].row);
    EXPECT_EQ(e[i].Size, elements[i].size);
    EXPECT_EQ(e[i].Height, elements[i].height);
    EXPECT_EQ(e[i].Data, elements[i].data);
    EXPECT_EQ(e[i].Action, nullptr);
  }
  // The inputs' Height stays 0; their variables' capacities are known beside
  // them; the actions sit beside them.
  EXPECT_EQ(t.sample[1].Kind, menu::KindTextField);
  // Size keeps the 101 passed to DefineTextInput, although the string holds only 100 characters;
  // the capacity is asked for separately by the variable's address.
  EXPECT_EQ(t.sample[1].Size, 101);
  EXPECT_EQ(t.sample[1].Height, 0);
  EXPECT_EQ(menu::TextCapacity(&t.sampleText), 100u);
  EXPECT_EQ(t.typed[0].Size, 1);
  EXPECT_EQ(t.typed[0].Height, 0);
  EXPECT_EQ(menu::TextCapacity(&t.typedChar), 1u);
  EXPECT_EQ(t.typed[0].Data, &t.typedChar);
  EXPECT_EQ(t.typed[0].Action, &menutest::OnTypedChar);
  EXPECT_EQ(t.typed[1].Kind, menu::KindNumberField);
  EXPECT_EQ(t.typed[1].Action, &menutest::OnTypedCode);
  EXPECT_EQ(t.file[1].Data, &t.fontName);
  EXPECT_EQ(t.file[1].Action, nullptr);
}

// Letters simply count on from '0', so the eleventh element gets '0' + 10, which is ':' in ASCII,
// and a code must use that character to reach it.
TEST(MenuTable, FormElementsAreLetteredByPosition) {
  Rig rig;
  rig.StartUnits();
  std::array<ResourceItem, 1> bar = {{{'D', "Dialog"}}};
  menu::ResourceRoot* root = nullptr;
  menu::InitResources(root, 0, 0, "");
  menu::DefineMenu(1, bar.data(), "", menu::KindMenuBar);
  menu::DefineForm(1, 2, 11, "D");
  const auto* e = static_cast<const ResourceItem*>(bar[0].Data);
  EXPECT_EQ(e[0].Letter, '0');
  EXPECT_EQ(e[9].Letter, '9');
  EXPECT_EQ(e[10].Letter, ':');  // the eleventh
  int16_t v = 0;
  menu::DefineNumberField(4, 5, 2, v, "D:");
  EXPECT_EQ(e[10].Data, &v);
  EXPECT_EQ(e[10].Column, 4);
}

// The editor's bar and its "Filer" pull-down alone, on a rig with the units
// started.
struct BarAndFile {
  Rig rig;
  EditorTable t;
  BarAndFile() {
    rig.StartUnits();
    menu::InitResources(t.root, 0, 0, "");
    // The bar has to come first: the code "F" below is looked up among its items.
    menu::DefineMenu(6, t.bar, "", menu::KindMenuBar);
    menu::DefineMenu(5, t.file, "F", menu::KindPullDown);
  }
};

// An action has its own place in the item, apart from Data, Kind and Size, so neither definition
// overwrites the other.
TEST(MenuTable, ActionsAttachBesideTheResourceInEitherOrder) {
  BarAndFile x;
  EditorTable& t = x.t;
  // On a field that has its data: the field stays as it was.
  menu::DefineTextInput(60, t.fontName, "FN");
  menu::BindAction(CountCall, "FN");
  EXPECT_EQ(t.file[1].Action, &CountCall);
  EXPECT_EQ(t.file[1].Data, &t.fontName);
  EXPECT_EQ(t.file[1].Kind, menu::KindTextField);
  EXPECT_EQ(t.file[1].Size, 60);
  // Before the resource: defining it keeps the action.
  menu::BindAction(CountCall, "FG");
  EXPECT_EQ(t.file[3].Action, &CountCall);
  EXPECT_EQ(t.file[3].Data, nullptr);
  EXPECT_EQ(t.file[3].Kind, menu::KindCommand);  // a command with an action
  menu::DefineTextInput(10, t.sampleText, "FG");
  EXPECT_EQ(t.file[3].Action, &CountCall);
  EXPECT_EQ(t.file[3].Data, &t.sampleText);
  // On a pull-down's item of the bar.
  menu::BindAction(CountCall, "F");
  // A one-letter code stops at the bar's item and does not go down into the pull-down, so the
  // action lands on the item that opens the menu.
  EXPECT_EQ(t.bar[1].Action, &CountCall);
  EXPECT_EQ(t.bar[1].Data, t.file);
}

// The walk goes through F to H and ends there, because H has no data to descend into; the
// remaining letters X and Y are ignored. That holds only for defining a resource: "FNX", past a
// field, and an action on "FHX" are both refused below.
TEST(MenuTable, ACodeThroughAnItemWithoutDataDefinesTheResourceThere) {
  BarAndFile x;
  EditorTable& t = x.t;
  menu::DefineTextInput(20, t.fontName, "FHXY");
  EXPECT_EQ(t.file[2].Data, &t.fontName);
  EXPECT_EQ(t.file[2].Kind, menu::KindTextField);
  EXPECT_EQ(t.file[2].Size, 20);
}

// ---- Refused definitions: each stops the program with its GrafError.

struct Refusal {
  const char* name;
  uint8_t error;
  // A plain function pointer takes only lambdas that capture nothing, which is why the bodies
  // reach their table and variables through the globals below.
  void (*body)();
};

// The number is the error of a Refusal. The text is searched for in the console output, so it has
// to match character for character.
const char* Message(uint8_t n) {
  switch (n) {
    case 5: return "KAV-menu: Valgtegn er ikke defineret";
    case 8: return "KAV-graf: Lageret er opbrugt - brug \"standalone\" kompiler";
    case 9: return "KAV-menu: Ressourcerne er ikke defineret";
    default: return "";
  }
}

// A table for the refusal bodies, which run as the program.
EditorTable* table = nullptr;
int16_t number = 0;
std::array<ResourceItem, 9> nine{};

// Leaves the pull-down in the mixed state the cases need: "FN" is a field with data, while "FF"
// and "FH" are still without.
void TableWithFile() {
  menu::InitResources(table->root, 0, 0, "");
  menu::DefineMenu(6, table->bar, "", menu::KindMenuBar);
  menu::DefineMenu(5, table->file, "F", menu::KindPullDown);
  menu::DefineTextInput(60, table->fontName, "FN");
}

// The count must follow the list: an extra entry does not compile, and a missing one leaves a last
// element whose body is null.
const std::array<Refusal, 16> refusals = {{
    {"DefineMenuWithoutTable", 9, [] { menu::DefineMenu(6, table->bar, "", menu::KindMenuBar); }},
    {"DefineFormWithoutTable", 9, [] { menu::DefineForm(0, 0, 3, ""); }},
    {"BindActionWithoutTable", 9, [] { menu::BindAction(CountCall, "F"); }},
    {"RunMenuWithoutTable", 9, [] { menu::RunMenu(); }},
    {"UnknownLetterOnTheBar", 5, [] { TableWithFile(); menu::DefineNumberInput(3, number, "X"); }},
    {"UnknownLetterInAPullDown", 5, [] { TableWithFile(); menu::DefineNumberInput(3, number, "FZ"); }},
    {"CodeWhileTheTopIsUndefined", 5,
     [] {
       // The root alone has no items yet, so there is nothing in which to look up the letter F.
       menu::InitResources(table->root, 0, 0, "");
       menu::DefineNumberInput(3, number, "F");
     }},
    {"RedefiningAField", 5, [] { TableWithFile(); menu::DefineNumberInput(3, number, "FN"); }},
    {"RedefiningAPullDown", 5,
     [] { TableWithFile(); menu::DefineMenu(3, table->edit, "F", menu::KindPullDown); }},
    {"CodeGoingOnBelowAField", 5,
     [] { TableWithFile(); menu::DefineNumberInput(3, number, "FNX"); }},
    {"ActionThroughACommand", 5, [] { TableWithFile(); menu::BindAction(CountCall, "FHX"); }},
    {"ActionOnTheEmptyCode", 5, [] { TableWithFile(); menu::BindAction(CountCall, ""); }},
    {"BarOfNineItems", 5,
     [] {
       menu::InitResources(table->root, 0, 0, "");
       // The limit belongs to the bar: ten items were accepted as a pull-down in the test of the
       // letters.
       menu::DefineMenu(9, nine.data(), "", menu::KindMenuBar);
     }},
    {"ARootWithoutMemory", 8,
     [] {
       ExhaustHeapBelow(sizeof(menu::ResourceRoot));
       menu::InitResources(table->root, 0, 0, "");
     }},
    {"AFormWithoutMemory", 8,
     [] {
       // The table comes before the exhaustion because its root needs heap too; in the other order
       // the program would stop at the root and never reach the form.
       TableWithFile();
       // The 7 is the element count passed to DefineForm below, and the two have to change
       // together.
       ExhaustHeapBelow(7 * sizeof(ResourceItem));
       menu::DefineForm(15, 8, 7, "FF");
     }},
    {"AFormBeyondASegment", 8,
     [] {
       TableWithFile();
       // The heap is not used up here, so it is the size of 2000 items in one block that gets
       // refused.
       menu::DefineForm(15, 8, 2000, "FF");
     }},
}};
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class Refused : public ::testing::TestWithParam<Refusal> {};

TEST_P(Refused, StopsWithItsGrafErrorAndLeavesTheItemsAlone) {
  Rig rig;
  EditorTable t;
  // Has to precede RunProgram, since the bodies define through this pointer.
  table = &t;
  // Set anew for each case because the array is global. The letter is lower case on purpose: a
  // definition that got as far as the items would turn 'q' into 'Q', and the check below would
  // show it.
  for (auto& it : nine) it = ResourceItem{'q', "Q"};
  auto r = menutest::RunProgram(rig, GetParam().body);
  // The program has to end by itself, yet with status 0, so the refusal can be recognised only by
  // its output.
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.output.find("Fejl ved anvendelsen af KAV-graf :"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find(Message(GetParam().error)), std::string::npos) << r.output;
  // Nothing of a refused definition reached the caller's items.
  EXPECT_EQ(nine[0].Letter, 'q');
  // Both values are right, depending on the case: null where the body never called TableWithFile,
  // and the font name where it did. A redefinition that got through would leave the address of
  // number here.
  EXPECT_EQ(t.file[1].Data == nullptr || t.file[1].Data == &t.fontName, true);
  EXPECT_EQ(t.file[1].Action, nullptr);
  // This is the item H, through which "ActionThroughACommand" tries to pass; the action must not
  // stick to it on the way.
  EXPECT_EQ(t.file[2].Action, nullptr);
  EXPECT_EQ(t.file[2].Data, nullptr);
}

INSTANTIATE_TEST_SUITE_P(MenuTable, Refused, ::testing::ValuesIn(refusals), testsupport::CaseName{});

// ---- The depth of the tree: eight levels of letters at most.

TEST(MenuTable, ResourcesUpToTheEighthLevelAreDefined) {
  Rig rig;
  rig.StartUnits();
  Chain c;
  // Fills menus[0], the bar, to menus[7], so the single item of menus[7] is the one an
  // eight-letter code reaches.
  c.Define(8);  // pull-downs at codes of 1 to 7 letters
  int16_t v = 0;
  menu::DefineNumberInput(3, v, "AAAAAAAA");  // the eighth letter
  EXPECT_EQ(c.menus[7][0].Data, &v);
}

TEST(MenuTable, AResourceBelowTheEighthLevelIsRefused) {
  Rig rig;
  // Static storage lets the lambda use the chain without a capture, and the test can still read it
  // after the program has ended.
  static Chain c;
  auto r = menutest::RunProgram(rig, [] {
    // Nine levels use the whole array, the last menu being menus[8]; a larger count would run past
    // its end.
    c.Define(9);  // pull-downs at codes of 1 to 8 letters
    static int16_t v = 0;
    menu::DefineNumberInput(3, v, "AAAAAAAAA");
  });
  EXPECT_TRUE(r.ended);
  EXPECT_NE(r.output.find(Message(5)), std::string::npos) << r.output;
  // The item that the nine-letter code names is still empty, so the refusal came before anything
  // was written to it.
  EXPECT_EQ(c.menus[8][0].Data, nullptr);
}

}  // namespace
