// The window host (SDL2): the machine's monitor at an integer scale, pixel
// exact, and the PC keyboard from the real one.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "hosts/core/session.h"

namespace hosts {

struct WindowHost;

// Opens the window for the session; nullopt with the reason when there is no display.
std::optional<Device> OpenWindow(Session& s, std::string& why);

// For tests: called each time the window host is about to wait for the
// user, with the machine's screen shown.
extern std::function<void(WindowHost&)> windowWaitHook;
// The window's pixels (0xRRGGBB, rows from the top) as it shows them now.
std::vector<uint32_t> ReadWindowPixels(WindowHost& w, int& width, int& height);
int WindowScale(const WindowHost& w);
// Whether the picture goes straight into the window's pixels (no renderer).
bool WindowDrawsDirectly(const WindowHost& w);
// The audio device for the bell opened, and the beeps it was given.
bool WindowHasAudio(const WindowHost& w);
uint32_t WindowBeeps(const WindowHost& w);
// The session the window belongs to (its rewind's note, for one).
const Session& WindowSession(const WindowHost& w);
// Makes the window the one that gets the keyboard.
void FocusWindow(WindowHost& w);
// As if the user closed the window.
void RequestClose(WindowHost& w);

}  // namespace hosts
