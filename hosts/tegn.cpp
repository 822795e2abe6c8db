// tegn: the font editor on the emulated machine, shown by one of the hosts.
#include <csignal>
#include <string>
#include <vector>

#include "editor/program.h"
#include "hosts/core/app.h"
#include "hosts/core/installed.h"
#include "hosts/terminal/terminal.h"
#ifdef TEGN_WINDOW_HOST
#include "hosts/window/window.h"
#endif

int main(int argc, char** argv) {
  // A reader that has gone is a write error of the dump, report or save
  // that meets it, not a signal that ends the run.
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> args(argv + 1, argv + argc);
  hosts::Hosts hosts;
  hosts.terminal = hosts::OpenTerminal;
  hosts.startFiles = hosts::EditorStartFiles;
  hosts.sharedFonts = hosts::InstalledSharedFonts();
#ifdef TEGN_WINDOW_HOST
  hosts.window = hosts::OpenWindow;
#endif
  return hosts::Main(args, editor::Program, hosts);
}
