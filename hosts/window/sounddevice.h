// Whether the window host should open audio for the bell at all. Where no
// sound card or sound server is there, opening SDL's audio makes ALSA write
// its failures straight to standard error; the bell is then only counted.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace hosts {

struct SoundPlaces {
  std::function<const char*(const char*)> env;  // getenv
  std::filesystem::path devices = "/dev/snd";   // ALSA's device nodes
};

// True when SDL_AUDIODRIVER names a driver (the user's choice stands), a
// PulseAudio or PipeWire server is named or has its socket in
// XDG_RUNTIME_DIR, or ALSA has a playback device (pcmC*D*p).
bool SoundOutputLikely(const SoundPlaces& where);
bool SoundOutputLikely();

}  // namespace hosts
