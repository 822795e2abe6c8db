#include "hosts/window/sdlapi.h"

#include <dlfcn.h>

#include <cstring>
#include <string_view>

namespace hosts::sdl {

std::vector<std::string> libraryNames = {"libSDL2-2.0.so.0", "libSDL2.so"};

namespace {

struct LoaderState {
  bool loaded = false;
  Api api;
};
LoaderState L;

std::string LastError() {
  const char* e = ::dlerror();
  return e ? e : "unknown error";
}

// Fills every slot from the library; false with the first name it lacks.
bool Resolve(void* library, Api& api, std::string& missing) {
  bool ok = true;
  auto get = [&](auto& slot, const char* name) {
    void* p = ::dlsym(library, name);
    if (!p) {
      if (ok) missing = name;
      ok = false;
      return;
    }
    static_assert(sizeof slot == sizeof p);
    std::memcpy(&slot, &p, sizeof p);
  };
#define TEGN_SDL_RESOLVE(name) get(api.name, "SDL_" #name);
  TEGN_SDL_FUNCTIONS(TEGN_SDL_RESOLVE)
#undef TEGN_SDL_RESOLVE
  return ok;
}

}  // namespace

bool Load(const std::vector<std::string>& names, Api& api, std::string& why) {
  why.clear();
  bool opened = false;  // a later name's reason replaces the first only when it got further
  for (const std::string& name : names) {
    void* library = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      if (why.empty()) {
        // dlerror starts with the file's name when the file itself is missing.
        std::string e = LastError();
        if (std::string_view(e).starts_with(name + ": ")) e.erase(0, name.size() + 2);
        why = "cannot load the SDL2 library " + name + " (" + e + ")";
      }
      continue;
    }
    Api found;
    std::string missing;
    if (Resolve(library, found, missing)) {
      api = found;
      why.clear();
      return true;
    }
    ::dlclose(library);
    if (!opened) why = "the SDL2 library " + name + " has no " + missing + " (SDL 2.0.5 or later is needed)";
    opened = true;
  }
  if (why.empty()) why = "no SDL2 library to load";
  return false;
}

const Api* Sdl(std::string& why) {
  if (!L.loaded) L.loaded = Load(libraryNames, L.api, why);
  return L.loaded ? &L.api : nullptr;
}

}  // namespace hosts::sdl
