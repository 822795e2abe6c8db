// SDL2 loaded at run time: tegn is not linked with SDL2, so a headless or
// terminal run never maps it and the fifty-odd libraries it pulls in. The
// window host loads it when it starts and calls it through one table of
// function pointers; SDL's headers give their types and constants.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

namespace hosts::sdl {

// Every SDL function the window host calls: X(name) for SDL_name.
#define TEGN_SDL_FUNCTIONS(X)                                                                             \
  X(SetHint) X(InitSubSystem) X(QuitSubSystem) X(Quit) X(GetError) X(GetCurrentVideoDriver)             \
  X(GetDisplayUsableBounds) X(CreateWindow) X(DestroyWindow) X(RaiseWindow) X(SetWindowInputFocus)      \
  X(CreateRenderer) X(DestroyRenderer) X(GetRendererOutputSize) X(SetRenderDrawColor) X(RenderClear)    \
  X(RenderCopy) X(RenderPresent) X(RenderReadPixels) X(CreateTexture) X(DestroyTexture) X(UpdateTexture) \
  X(GetTicks) X(GetModState) X(StartTextInput) X(PollEvent) X(WaitEventTimeout) X(PushEvent)           \
  X(GetWindowPixelFormat) X(GetWindowSurface) X(UpdateWindowSurface) X(UpdateWindowSurfaceRects)        \
  X(LockSurface) X(UnlockSurface) X(OpenAudioDevice) X(CloseAudioDevice) X(PauseAudioDevice)            \
  X(QueueAudio) X(GetQueuedAudioSize) X(SetWindowTitle)

struct Api {
#define TEGN_SDL_SLOT(name) decltype(&::SDL_##name) name = nullptr;
  TEGN_SDL_FUNCTIONS(TEGN_SDL_SLOT)
#undef TEGN_SDL_SLOT
};

// The names SDL2's library is looked for under, in order: the run-time
// library's own name, then the development link.
extern std::vector<std::string> libraryNames;

// Opens the first of the libraries that loads and resolves every function
// of the table into api. False, with the reason naming the library, when none
// does; a library that was opened but lacks a function is closed again. The
// library it takes stays loaded to the end of the process (SDL and the system
// libraries it loads keep their state there).
bool Load(const std::vector<std::string>& names, Api& api, std::string& why);

// SDL2 for the window host, loaded from libraryNames on the first call that
// succeeds; nullptr with the reason when it cannot be loaded.
const Api* Sdl(std::string& why);

}  // namespace hosts::sdl
