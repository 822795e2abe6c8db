// Error reporting and graf's part of the exit chain.
#include "graf/error.h"
#include "graf/init.h"

#include <array>
#include <string>
#include <string_view>

#include "graf/display.h"
#include "graf/state.h"
#include "machine/registers.h"
#include "machine/runtime.h"
#include "machine/services.h"
#include "screen/console.h"

namespace graf {
namespace {

constexpr std::string_view Heading = "Fejl ved anvendelsen af KAV-graf :";

// Message n (GrafErrorCode) is entry n - 1.
constexpr std::array<std::string_view, 9> Messages = {
    "KAV-graf: Systemfonten findes ikke i aktive bibliotek",
    "KAV-menu: Ikke plads til flere ressourcer i interne lager",
    "KAV-graf: Vindue er ikke defineret",
    "KAV-graf: Procedure kan kun anvendes i grafiktilstand",
    "KAV-menu: Valgtegn er ikke defineret",
    "KAV-font: Fonten findes ikke i aktive bibliotek",
    "KAV-graf: Vindueskoordinater er uden af justering",
    "KAV-graf: Lageret er opbrugt - brug \"standalone\" kompiler",
    "KAV-menu: Ressourcerne er ikke defineret",
};

static_assert(Messages.size() == static_cast<std::size_t>(GrafErrorCode::NoResources),
              "one message for each error code");

constexpr std::string_view RunErrorLine = "K\x9Brselsfejl ved KAV-graf (se s. 467):";

}  // namespace

void UnitStart() {
  G = GrafState{};
  G.LinePattern = 0;
  G.SavedExitProc = machine::ExitProc();
  machine::SetExitProc(&GrafExitHandler);
}

void StartUnits() {
  screen::InitConsole();
  UnitStart();
}

void GrafError(uint8_t n) {
  machine::M().grafError = n;  // for the host's report
  SetCursorShape(NormalCursor);
  EnterText();
  machine::WriteLn(machine::Output(), Heading);
  if (n >= 1 && n <= Messages.size()) machine::WriteLn(machine::Output(), Messages[n - 1u]);
  machine::Halt(0);
}

void GrafExitHandler() {
  // The text screen comes back as it stands: neither TextMode nor the console
  // changes, so whatever the program wrote there last stays visible.
  if (G.TextMode == 0) {
    G.Regs.AX = machine::ShowTextScreen;
    machine::Intr(machine::VideoInt, G.Regs);
  }
  SetCursorShape(NormalCursor);
  // The chain goes on with the console driver's handler, whose output is
  // still bound when the line below is written.
  machine::SetExitProc(G.SavedExitProc);
  const uint16_t code = machine::ExitCode();
  if (code > 0) machine::WriteLn(machine::Output(), std::string(RunErrorLine) + std::to_string(code));
}

}  // namespace graf
