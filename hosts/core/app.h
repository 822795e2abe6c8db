// tegn as a whole: the command line, the choice of host, the run, the exit status.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "hosts/core/session.h"

namespace hosts {

// Opens an interactive host's device for a session, or says why it cannot.
using DeviceOpener = std::function<std::optional<Device>(Session& s, std::string& why)>;

struct Hosts {
  DeviceOpener window;    // empty when tegn is built without the window host
  DeviceOpener terminal;
  // The files the program reads from its folder at start-up. When one is not
  // there and the program ends with exit code 0 (its own message then says
  // why), a line on standard error names them, the folder and the way out.
  std::vector<std::string> startFiles;
  // An installed tegn's shipped fonts (hosts/core/installed.h): the start files
  // are read from there when the folder has none. Empty: only the folder.
  std::filesystem::path sharedFonts;
};

// The editor's start-up files.
inline const std::vector<std::string> EditorStartFiles = {"8x8font.SET", "normal.set"};

// True when the environment names a display for the window host.
bool DisplayAvailable();

// Runs tegn with the arguments after its name and the program to run;
// returns the exit status.
int Main(const std::vector<std::string>& args, const std::function<void()>& program, const Hosts& hosts,
         HostIo io = StandardIo());

}  // namespace hosts
