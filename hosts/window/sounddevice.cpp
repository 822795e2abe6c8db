/*
 * Guesses from environment variables, server sockets and device nodes whether sound can be played,
 * without opening any audio.
 */
#include "hosts/window/sounddevice.h"

#include <cstdlib>
#include <system_error>

namespace hosts {

bool SoundOutputLikely(const SoundPlaces& where) {
  // A variable set to an empty value counts as not set.
  auto set = [&](const char* name) {
    const char* v = where.env(name);
    return v && *v;
  };
  if (set("SDL_AUDIODRIVER") || set("PULSE_SERVER") || set("PIPEWIRE_REMOTE")) return true;
  std::error_code ec;
  if (set("XDG_RUNTIME_DIR")) {
    const std::filesystem::path run = where.env("XDG_RUNTIME_DIR");
    for (const char* socket : {"pulse/native", "pipewire-0"})
      if (std::filesystem::exists(run / socket, ec)) return true;
  }
  // A missing or unreadable directory sets ec instead of throwing, which ends the loop and gives
  // false.
  for (std::filesystem::directory_iterator it(where.devices, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with("pcmC") && name.ends_with("p")) return true;
  }
  return false;
}

bool SoundOutputLikely() { return SoundOutputLikely(SoundPlaces{[](const char* n) { return std::getenv(n); }}); }

}  // namespace hosts
