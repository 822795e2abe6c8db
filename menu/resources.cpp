// The resource table: the root, the defining operations and the resolution of
// a ResourceCode to the item where a resource is defined.
#include "menu/resources.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "graf/error.h"
#include "machine/heap.h"
#include "machine/memory.h"
#include "menu/state.h"

namespace menu {
namespace {

// The run keeps the letters of at most this many nested levels, and the bar's
// column table has a place for at most this many items.
constexpr int16_t MaxLevels = 8;
constexpr int16_t MaxBarItems = 8;

bool HoldsItems(uint8_t kind) {
  return kind == KindMenuBar || kind == KindPullDown || kind == KindForm;
}

// The Size, Kind, Data and Action of every item are reset; a menu's letters
// in "a".."}" become their upper-case partners, a form's elements are lettered
// "0", "1", ... by position.
void InitItems(void* data, int16_t count, uint8_t kind) {
  if (data == nullptr) return;
  auto* items = static_cast<ResourceItem*>(data);
  for (int16_t i = 1; i <= count; ++i) {
    ResourceItem& it = items[i - 1];
    it.Size = 0;
    it.Kind = KindCommand;
    it.Data = nullptr;
    it.Action = nullptr;
    if (kind == KindForm)
      it.Letter = static_cast<uint8_t>(47 + i);
    else if (it.Letter >= 'a' && it.Letter <= '}')
      it.Letter = static_cast<uint8_t>(it.Letter - 32);
  }
}

struct Definition {
  int16_t column, row, size, height;
  void* data;
  ResourceCode code;
  uint8_t kind;
};

void Resolve(const Definition& d, ResourceItem* items, int16_t count) {
  // A resource below the deepest level the run can enter could never be
  // reached; the run's path has no place for its letter.
  if (Mn.MenuDepth > MaxLevels || items == nullptr) graf::GrafError(graf::GrafErrorCode::LetterUndefined);
  const auto length = static_cast<int16_t>(d.code.size());
  const uint8_t letter = d.code[static_cast<std::size_t>(Mn.MenuDepth - 1)];
  ResourceItem* item = nullptr;
  for (int16_t i = 0; i < count && item == nullptr; ++i)
    if (items[i].Letter == letter) item = &items[i];
  if (item == nullptr) graf::GrafError(graf::GrafErrorCode::LetterUndefined);

  if (d.kind == KindAction && Mn.MenuDepth == length) {
    item->Action = Mn.PendingAction;
    return;
  }
  if (item->Data != nullptr) {
    // The code ends at an item that already holds a resource (nothing is
    // redefined), or goes on below a field, which holds no items.
    if (Mn.MenuDepth >= length || !HoldsItems(item->Kind)) graf::GrafError(graf::GrafErrorCode::LetterUndefined);
    ++Mn.MenuDepth;
    Resolve(d, static_cast<ResourceItem*>(item->Data), item->Size);
    return;
  }
  // An action needs the item its whole code names; an item without data on
  // the way would otherwise be turned into an empty action record.
  if (d.kind == KindAction) graf::GrafError(graf::GrafErrorCode::LetterUndefined);
  item->Data = d.data;
  item->Kind = d.kind;
  item->Size = d.size;
  item->Height = d.height;
  item->Column = d.column;
  item->Row = d.row;
  if (HoldsItems(d.kind)) InitItems(d.data, d.size, d.kind);
}

void RequireTable() {
  if (Mn.CurrentResources == nullptr) graf::GrafError(graf::GrafErrorCode::NoResources);
}

// A block of the heap for count records of type T, after the memory test.
template <typename T>
machine::FarPtr GetRecords(uint32_t count) {
  const uint32_t bytes = count * static_cast<uint32_t>(sizeof(T));
  if (bytes > 0xFFFF || machine::MaxAvail() < bytes) graf::GrafError(graf::GrafErrorCode::OutOfMemory);
  return machine::GetMem(static_cast<uint16_t>(bytes));
}

}  // namespace

void InitResources(ResourceRoot*& root, int16_t column, int16_t row, Str title) {
  machine::FarPtr p = GetRecords<ResourceRoot>(1);
  new (machine::Ptr(p)) ResourceRoot{};
  ResourceRoot* r = std::launder(reinterpret_cast<ResourceRoot*>(machine::Ptr(p)));
  r->Column = column;
  r->Row = row;
  r->Title = title;
  root = r;
  Mn.CurrentResources = r;
}

void DefineResource(int16_t column, int16_t row, int16_t size, int16_t height, void* data,
                    ResourceCode code, uint8_t kind) {
  RequireTable();
  if (kind == KindMenuBar && size > MaxBarItems) graf::GrafError(graf::GrafErrorCode::LetterUndefined);
  ResourceRoot& root = *Mn.CurrentResources;
  if (code.empty()) {
    // The root has no action of its own; a binding there would replace the
    // top resource by an empty one.
    if (kind == KindAction) graf::GrafError(graf::GrafErrorCode::LetterUndefined);
    root.Kind = kind;
    root.Size = size;
    root.Height = height;
    root.Data = data;
    if (HoldsItems(kind)) InitItems(data, size, kind);
    return;
  }
  if (!HoldsItems(root.Kind)) graf::GrafError(graf::GrafErrorCode::LetterUndefined);
  Mn.MenuDepth = 1;
  Resolve(Definition{column, row, size, height, data, code, kind},
          static_cast<ResourceItem*>(root.Data), root.Size);
}

void DefineMenu(int16_t size, ResourceItem* items, ResourceCode code, uint8_t kind) {
  DefineResource(0, 0, size, 0, items, code, kind);
}

void DefineNumberInput(int16_t digits, int16_t& variable, ResourceCode code) {
  DefineResource(0, 0, digits, 0, &variable, code, KindNumberField);
}

void DefineNumberField(int16_t column, int16_t row, int16_t digits, int16_t& variable,
                       ResourceCode code) {
  DefineResource(column, row, digits, 0, &variable, code, KindNumberField);
}

void DefineTextBlock(int16_t column, int16_t row, int16_t width, int16_t lines, uint8_t* text,
                     ResourceCode code) {
  DefineResource(column, row, width, lines, text, code, KindTextBlock);
}

void DefineTextResource(int16_t column, int16_t row, int16_t length, uint8_t* variable,
                        int16_t capacity, ResourceCode code) {
  RequireTable();
  auto& known = Mn.TextVariables;
  auto it = std::find_if(known.begin(), known.end(),
                         [&](const TextVariable& t) { return t.address == variable; });
  if (it == known.end()) it = known.insert(known.end(), TextVariable{variable, 0});
  it->capacity = capacity;
  DefineResource(column, row, length, 0, variable, code, KindTextField);
}

std::size_t TextCapacity(const void* variable) {
  for (const TextVariable& t : Mn.TextVariables)
    if (t.address == variable)
      return t.capacity <= 0 || t.capacity > 100 ? 100 : static_cast<std::size_t>(t.capacity);
  return 100;
}

void DefineForm(int16_t column, int16_t row, int16_t count, ResourceCode code) {
  RequireTable();
  if (count < 0) count = 0;
  // A form of no elements still gets a record, so that it stays a form (it
  // ends at once when run) rather than becoming a command.
  const uint32_t records = count > 0 ? static_cast<uint32_t>(count) : 1u;
  machine::FarPtr p = GetRecords<ResourceItem>(records);
  uint8_t* base = machine::Ptr(p);
  for (uint32_t i = 0; i < records; ++i) new (base + i * sizeof(ResourceItem)) ResourceItem{};
  auto* elements = std::launder(reinterpret_cast<ResourceItem*>(base));
  DefineResource(column, row, count, 0, elements, code, KindForm);
}

void BindAction(ActionProc action, ResourceCode code) {
  Mn.PendingAction = action;
  DefineResource(0, 0, 0, 0, nullptr, code, KindAction);
}

}  // namespace menu
