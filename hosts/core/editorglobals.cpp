#include "hosts/core/editorglobals.h"

#include <type_traits>

#include "editor/state.h"
#include "font/fonttable.h"
#include "graf/state.h"
#include "menu/state.h"
#include "screen/console.h"

namespace hosts {
namespace {

// Every global of the units that a run changes. A unit that gains one adds
// it here (the checkpoint test lists the units' writable symbols).
struct Globals {
  screen::ConsoleState C;
  graf::GrafState G;
  menu::MenuState Mn;
  font::FontState F;
  editor::EditorState E;
};

// Plain records but for menu's list of text variables: copied by value.
static_assert(std::is_trivially_copyable_v<screen::ConsoleState>);
static_assert(std::is_trivially_copyable_v<graf::GrafState>);
static_assert(std::is_trivially_copyable_v<font::FontState>);
static_assert(std::is_trivially_copyable_v<editor::EditorState>);

std::shared_ptr<void> Save() {
  return std::make_shared<Globals>(Globals{screen::C, graf::G, menu::Mn, font::F, editor::E});
}

std::size_t Bytes(const void* saved) {
  const auto& g = *static_cast<const Globals*>(saved);
  return sizeof(Globals) + g.Mn.TextVariables.capacity() * sizeof(menu::TextVariable);
}

void Restore(const void* saved) {
  const auto& g = *static_cast<const Globals*>(saved);
  screen::C = g.C;
  graf::G = g.G;
  // Assigned in place: the list keeps its storage when it has room.
  menu::Mn = g.Mn;
  font::F = g.F;
  editor::E = g.E;
}

}  // namespace

const ProgramState EditorGlobals{Save, Bytes, Restore};

}  // namespace hosts
