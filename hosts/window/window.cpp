#include "hosts/window/window.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "hosts/core/picture.h"
#include "hosts/core/screenimage.h"
#include "hosts/window/notestrip.h"
#include "hosts/window/sdlapi.h"
#include "hosts/window/sounddevice.h"
#include "machine/codepage.h"
#include "machine/keynames.h"

namespace hosts {

struct WindowHost {
  Session* session = nullptr;
  const sdl::Api* sdl = nullptr;  // SDL2, loaded when the first window opened
  SDL_Window* window = nullptr;
  // The picture goes straight into the window's own pixels (no renderer, so
  // no GL) when they are 32 bits a pixel; else through a texture.
  SDL_Surface* surface = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  ImageLayout layout{};
  int scale = 1;
  PictureState picture;
  std::vector<uint32_t> image;  // the picture at scale 1, for the texture or a window too small for it
  // The bell: a short beep on the audio device, opened at the first bell.
  uint32_t bells = 0;
  bool audioTried = false;
  SDL_AudioDeviceID audio = 0;
  std::vector<int16_t> beep;
  uint32_t beeps = 0;
  bool blinkOff = false;
  uint32_t blinkAt = 0;  // SDL ticks of the next blink change
  bool present = false;  // the window must be drawn again
  bool noted = false;  // the title shows a rewind's note
  // The note strip below the machine's screen: the note while it shows.
  std::string stripNote;
  uint32_t stripUntil = 0;  // SDL ticks when it goes
  SDL_Texture* stripTexture = nullptr;
  // Alt held with digits typed on the numeric keypad: the code they make.
  bool altCode = false;
  int altValue = 0;
};

std::function<void(WindowHost&)> windowWaitHook;

namespace {

constexpr uint32_t BlinkMs = 270;

void Push(machine::Machine& m, machine::KeyId id) {
  const machine::NamedKey& k = machine::Key(id);
  machine::PushKey(m, k.ch, k.scan);
}

using machine::KeyId;
struct ScancodeKey {
  SDL_Scancode scancode;
  KeyId key;
};
// clang-format off
// The keys that are named keys of the PC, whatever the layout.
constexpr ScancodeKey ScancodeKeys[] = {
    {SDL_SCANCODE_RETURN, KeyId::Enter}, {SDL_SCANCODE_KP_ENTER, KeyId::Enter}, {SDL_SCANCODE_ESCAPE, KeyId::Esc},
    {SDL_SCANCODE_TAB, KeyId::Tab},      {SDL_SCANCODE_BACKSPACE, KeyId::Backspace},
    {SDL_SCANCODE_UP, KeyId::Up},        {SDL_SCANCODE_DOWN, KeyId::Down},
    {SDL_SCANCODE_LEFT, KeyId::Left},    {SDL_SCANCODE_RIGHT, KeyId::Right},
    {SDL_SCANCODE_HOME, KeyId::Home},    {SDL_SCANCODE_END, KeyId::End},
    {SDL_SCANCODE_PAGEUP, KeyId::PgUp},  {SDL_SCANCODE_PAGEDOWN, KeyId::PgDn},
    {SDL_SCANCODE_INSERT, KeyId::Ins},   {SDL_SCANCODE_DELETE, KeyId::Del},
    {SDL_SCANCODE_F1, KeyId::F1}, {SDL_SCANCODE_F2, KeyId::F2}, {SDL_SCANCODE_F3, KeyId::F3},
    {SDL_SCANCODE_F4, KeyId::F4}, {SDL_SCANCODE_F5, KeyId::F5}, {SDL_SCANCODE_F6, KeyId::F6},
    {SDL_SCANCODE_F7, KeyId::F7}, {SDL_SCANCODE_F8, KeyId::F8}, {SDL_SCANCODE_F9, KeyId::F9},
    {SDL_SCANCODE_F10, KeyId::F10},
};
// The keypad without Num Lock: the cursor keys.
constexpr ScancodeKey KeypadKeys[] = {
    {SDL_SCANCODE_KP_8, KeyId::Up},   {SDL_SCANCODE_KP_2, KeyId::Down}, {SDL_SCANCODE_KP_4, KeyId::Left},
    {SDL_SCANCODE_KP_6, KeyId::Right}, {SDL_SCANCODE_KP_7, KeyId::Home}, {SDL_SCANCODE_KP_1, KeyId::End},
    {SDL_SCANCODE_KP_9, KeyId::PgUp}, {SDL_SCANCODE_KP_3, KeyId::PgDn}, {SDL_SCANCODE_KP_0, KeyId::Ins},
    {SDL_SCANCODE_KP_PERIOD, KeyId::Del},
};
// clang-format on

// Pushes the key of the scancode in the map; false when it has none.
template <std::size_t N>
bool PushMapped(machine::Machine& m, const ScancodeKey (&map)[N], SDL_Scancode sc) {
  for (const ScancodeKey& row : map)
    if (row.scancode == sc) {
      Push(m, row.key);
      return true;
    }
  return false;
}

constexpr int BeepRate = 22050;
constexpr int BeepHz = 880;
constexpr int BeepMs = 120;

void Render(WindowHost& w) {
  w.sdl->SetRenderDrawColor(w.renderer, (PixelOff >> 16) & 0xFF, (PixelOff >> 8) & 0xFF, PixelOff & 0xFF, 255);
  w.sdl->RenderClear(w.renderer);
  SDL_Rect dst{0, 0, w.layout.width * w.scale, w.layout.height * w.scale};
  w.sdl->RenderCopy(w.renderer, w.texture, nullptr, &dst);
  if (w.stripTexture) {
    SDL_Rect strip{0, w.layout.height * w.scale, w.layout.width * w.scale, NoteStripHeight * w.scale};
    w.sdl->RenderCopy(w.renderer, w.stripTexture, nullptr, &strip);
  }
}

// Draws the note strip (the note, or blank) into the window's pixels.
void PaintStrip(WindowHost& w) {
  const std::vector<uint32_t> px = NoteStrip(w.layout.width, w.stripNote);
  if (!w.surface) {
    if (w.stripTexture) w.sdl->UpdateTexture(w.stripTexture, nullptr, px.data(), w.layout.width * 4);
    w.present = true;
    return;
  }
  SDL_Surface* s = w.surface;
  const int top = w.layout.height * w.scale;
  if (top >= s->h) return;
  bool lock = SDL_MUSTLOCK(s);
  if (lock && w.sdl->LockSurface(s) != 0) return;
  const int rows = std::min(NoteStripHeight * w.scale, s->h - top), cols = std::min(w.layout.width * w.scale, s->w);
  for (int y = 0; y < rows; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + (top + y) * s->pitch);
    for (int x = 0; x < cols; ++x) {
      const uint32_t c = px[static_cast<std::size_t>((y / w.scale) * w.layout.width + x / w.scale)];
      row[x] = (((c >> 16) & 0xFF) << s->format->Rshift) | (((c >> 8) & 0xFF) << s->format->Gshift) |
               ((c & 0xFF) << s->format->Bshift) | s->format->Amask;
    }
  }
  if (lock) w.sdl->UnlockSurface(s);
  SDL_Rect rect{0, top, cols, rows};
  w.sdl->UpdateWindowSurfaceRects(w.window, &rect, 1);
}

// The scale at which the picture fits the window's surface (0: not even at 1).
int SurfaceScale(const WindowHost& w) {
  return std::min({w.scale, w.surface->w / w.layout.width, w.surface->h / w.layout.height});
}

PictureTarget ImageTarget(WindowHost& w) {
  w.image.resize(static_cast<std::size_t>(w.layout.width * w.layout.height));
  PictureTarget t;
  t.pixels = reinterpret_cast<uint8_t*>(w.image.data());
  t.pitch = w.layout.width * 4;
  return t;  // 0xRRGGBB as the texture (ARGB8888) takes it
}

// Draws what changed into the window's surface and shows those rows.
void ShowOnSurface(WindowHost& w, const machine::Machine& m) {
  SDL_Surface* s = w.surface;
  bool lock = SDL_MUSTLOCK(s);
  if (lock && w.sdl->LockSurface(s) != 0) return;
  int scale = SurfaceScale(w);
  const std::vector<RowSpan>* spans;
  if (scale >= 1) {
    PictureTarget t;
    t.pixels = static_cast<uint8_t*>(s->pixels);
    t.pitch = s->pitch;
    t.scale = scale;
    t.redShift = s->format->Rshift;
    t.greenShift = s->format->Gshift;
    t.blueShift = s->format->Bshift;
    t.opaque = s->format->Amask;
    spans = &Refresh(w.picture, m, w.blinkOff, t);
  } else {
    // A window smaller than the picture: its top-left part, through the image.
    scale = 1;
    spans = &Refresh(w.picture, m, w.blinkOff, ImageTarget(w));
    int cols = std::min(s->w, w.layout.width);
    for (const RowSpan& r : *spans)
      for (int y = r.top; y < std::min(r.bottom, s->h); ++y)
        for (int x = 0; x < cols; ++x) {
          uint32_t c = w.image[static_cast<std::size_t>(y * w.layout.width + x)];
          reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch)[x] =
              (((c >> 16) & 0xFF) << s->format->Rshift) | (((c >> 8) & 0xFF) << s->format->Gshift) |
              ((c & 0xFF) << s->format->Bshift) | s->format->Amask;
        }
  }
  if (lock) w.sdl->UnlockSurface(s);
  if (w.present) {
    PaintStrip(w);  // a new or exposed surface holds no strip yet
    w.sdl->UpdateWindowSurface(w.window);
  } else if (!spans->empty()) {
    std::vector<SDL_Rect> rects;
    for (const RowSpan& r : *spans)
      rects.push_back({0, r.top * scale, w.layout.width * scale, (r.bottom - r.top) * scale});
    w.sdl->UpdateWindowSurfaceRects(w.window, rects.data(), static_cast<int>(rects.size()));
  }
  w.present = false;
}

void ShowOnTexture(WindowHost& w, const machine::Machine& m) {
  for (const RowSpan& r : Refresh(w.picture, m, w.blinkOff, ImageTarget(w))) {
    SDL_Rect rect{0, r.top, w.layout.width, r.bottom - r.top};
    w.sdl->UpdateTexture(w.texture, &rect, &w.image[static_cast<std::size_t>(r.top * w.layout.width)],
                         w.layout.width * 4);
    w.present = true;
  }
  if (!w.present) return;
  Render(w);
  w.sdl->RenderPresent(w.renderer);
  w.present = false;
}

// A short square wave with soft edges, the PC speaker's beep.
std::vector<int16_t> BeepSamples(int rate) {
  int n = rate * BeepMs / 1000, edge = rate / 200, period = std::max(2, rate / BeepHz);
  std::vector<int16_t> v(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    double gain = std::min({1.0, static_cast<double>(i) / edge, static_cast<double>(n - 1 - i) / edge});
    v[static_cast<std::size_t>(i)] = static_cast<int16_t>(std::lround((i % period < period / 2 ? 6000 : -6000) * gain));
  }
  return v;
}

// Beeps for the bells rung since the last look; the audio device opens at the
// first one, unless there is plainly no sound device to open (no card, no
// sound server: ALSA would only complain on standard error). Where none
// opens the bells stay counted and silent. Bells rung
// while a beep is still playing add none.
void Ring(WindowHost& w, const machine::Machine& m) {
  if (m.bells == w.bells) return;
  w.bells = m.bells;
  if (!w.audioTried) {
    w.audioTried = true;
    if (SoundOutputLikely() && w.sdl->InitSubSystem(SDL_INIT_AUDIO) == 0) {
      SDL_AudioSpec want{}, have{};
      want.freq = BeepRate;
      want.format = AUDIO_S16SYS;
      want.channels = 1;
      want.samples = 512;
      w.audio = w.sdl->OpenAudioDevice(nullptr, 0, &want, &have, 0);
      if (w.audio != 0) {
        w.beep = BeepSamples(BeepRate);
        w.sdl->PauseAudioDevice(w.audio, 0);
      } else {
        w.sdl->QuitSubSystem(SDL_INIT_AUDIO);
      }
    }
  }
  if (w.audio == 0 || w.sdl->GetQueuedAudioSize(w.audio) > 0) return;
  if (w.sdl->QueueAudio(w.audio, w.beep.data(), static_cast<uint32_t>(w.beep.size() * sizeof(int16_t))) == 0) ++w.beeps;
}

// Shows the machine's screen when it changed (or the window needs it).
void Show(WindowHost& w, const machine::Machine& m) {
  Ring(w, m);
  bool blinking = Blinking(w.picture);
  if (blinking && SDL_TICKS_PASSED(w.sdl->GetTicks(), w.blinkAt)) {
    w.blinkOff = !w.blinkOff;
    w.blinkAt = w.sdl->GetTicks() + BlinkMs;
  }
  if (!blinking) w.blinkOff = false;
  if (w.surface) ShowOnSurface(w, m);
  else ShowOnTexture(w, m);
}

[[noreturn]] void SwitchOff(WindowHost& w) {
  w.session->held += "tegn: the window was closed; the machine was switched off\n";
  machine::Stop(0);
}

void KeyDown(WindowHost& w, machine::Machine& m, const SDL_KeyboardEvent& k) {
  SDL_Scancode sc = k.keysym.scancode;
  uint16_t mod = k.keysym.mod;
  bool ctrl = (mod & KMOD_CTRL) != 0;
  bool alt = (mod & KMOD_ALT) != 0 && (mod & KMOD_MODE) == 0;
  // Alt+Backspace undoes the last key, Alt+Shift+Backspace (or F12) redoes it: the
  // host rewinds the machine, the program sees nothing.
  if (alt && !ctrl && sc == SDL_SCANCODE_BACKSPACE) {
    w.session->rewind.request = (mod & KMOD_SHIFT) ? 1 : -1;
    return;
  }
  if (!ctrl && !alt && sc == SDL_SCANCODE_F12) {  // F12 redoes too, as in the terminal
    w.session->rewind.request = 1;
    return;
  }
  // Ctrl+Pause is the break key; laptops lack Pause, so Ctrl+F12 is one too.
  if (ctrl && (sc == SDL_SCANCODE_PAUSE || sc == SDL_SCANCODE_F12)) {
    machine::PressCtrlBreak(m);
    return;
  }
  if (alt && sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_0) {
    w.altCode = true;
    w.altValue = (w.altValue * 10 + (sc == SDL_SCANCODE_KP_0 ? 0 : sc - SDL_SCANCODE_KP_1 + 1)) % 1000;
    return;
  }
  const bool numLock = (mod & KMOD_NUM) != 0;
  if (PushMapped(m, ScancodeKeys, sc)) return;
  if (!numLock && PushMapped(m, KeypadKeys, sc)) return;
  // Ctrl with a letter of the layout: its control code (Ctrl+C too: an
  // ordinary key here). AltGr (reported as Ctrl+Right Alt by some systems) is no Ctrl.
  SDL_Keycode sym = k.keysym.sym;
  if (ctrl && (mod & KMOD_RALT) == 0 && sym >= SDLK_a && sym <= SDLK_z) {
    auto n = static_cast<uint8_t>(sym - SDLK_a);
    machine::PushKey(m, static_cast<uint8_t>(n + 1), machine::LetterScans[n]);
  }
  // Everything else that types a character arrives as text.
}

void KeyUp(WindowHost& w, machine::Machine& m, const SDL_KeyboardEvent& k) {
  if (k.keysym.scancode != SDL_SCANCODE_LALT && k.keysym.scancode != SDL_SCANCODE_RALT) return;
  if (w.altCode) {
    auto code = static_cast<uint8_t>(w.altValue % 256);
    if (code != 0) machine::PushKey(m, code, 0);
  }
  w.altCode = false;
  w.altValue = 0;
}

void Text(WindowHost& w, machine::Machine& m, const char* text) {
  SDL_Keymod mod = w.sdl->GetModState();
  if (w.altCode || (mod & KMOD_LALT)) return;  // Alt with a key types no character
  if ((mod & KMOD_CTRL) && !(mod & (KMOD_RALT | KMOD_MODE))) return;  // Ctrl keys were taken as keys
  std::string_view t = text;
  std::size_t i = 0;
  while (i < t.size()) {
    auto u = machine::DecodeUtf8(t, i);
    if (!u) return;
    if (*u >= 32 && *u < 127) {
      auto c = static_cast<uint8_t>(*u);
      machine::PushKey(m, c, machine::ScanForChar(c));
    } else if (auto c = machine::UnicodeToCp865(*u); c && *c >= 0x80) {
      machine::PushKey(m, *c, 0);
    }
  }
}

void Handle(WindowHost& w, machine::Machine& m, const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT: SwitchOff(w);
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) SwitchOff(w);
      if (w.surface && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        // The old surface is gone with the old size.
        SDL_Surface* s = w.sdl->GetWindowSurface(w.window);
        if (s) w.surface = s;
        Forget(w.picture);
      }
      w.present = true;  // exposed, resized, shown: draw it again
      return;
    case SDL_KEYDOWN: KeyDown(w, m, e.key); return;
    case SDL_KEYUP: KeyUp(w, m, e.key); return;
    case SDL_TEXTINPUT: Text(w, m, e.text.text); return;
    default: return;
  }
}

// After a rewind: the whole picture again, the bells as they now stand (a
// replay rings none), and a note in the title until the next key.
void Rewound(WindowHost& w, machine::Machine& m, const std::string& note) {
  w.bells = m.bells;
  Forget(w.picture);
  w.present = true;
  w.sdl->SetWindowTitle(w.window, ("tegn \u00B7 " + note).c_str());
  w.noted = true;
  w.stripNote = note;
  w.stripUntil = w.sdl->GetTicks() + NoteMs;
  PaintStrip(w);
}

// The strip's note goes after a moment, or with the next key.
void EndStripNote(WindowHost& w) {
  if (w.stripNote.empty()) return;
  w.stripNote.clear();
  PaintStrip(w);
}

// The note goes with the next key given.
void ClearNote(WindowHost& w, const machine::Machine& m) {
  if (!w.stripNote.empty() && (!m.keys.empty() || SDL_TICKS_PASSED(w.sdl->GetTicks(), w.stripUntil)))
    EndStripNote(w);
  if (!w.noted || m.keys.empty()) return;
  w.sdl->SetWindowTitle(w.window, "tegn");
  w.noted = false;
}

void Peek(WindowHost& w, machine::Machine& m) {
  SDL_Event e;
  while (w.sdl->PollEvent(&e)) Handle(w, m, e);
  ClearNote(w, m);
  Show(w, m);
}

void Wait(WindowHost& w, machine::Machine& m) {
  while (m.keys.empty() && w.session->rewind.request == 0) {
    Show(w, m);
    if (windowWaitHook) windowWaitHook(w);
    SDL_Event e;
    int timeout = -1;  // idle until the user does something
    if (Blinking(w.picture)) {
      auto left = static_cast<int32_t>(w.blinkAt - w.sdl->GetTicks());
      timeout = std::max<int32_t>(left, 1);
    }
    if (!w.stripNote.empty()) {
      auto left = std::max<int32_t>(static_cast<int32_t>(w.stripUntil - w.sdl->GetTicks()), 1);
      timeout = timeout < 0 ? left : std::min(timeout, left);
    }
    if (w.sdl->WaitEventTimeout(&e, timeout)) {
      Handle(w, m, e);
      while (w.sdl->PollEvent(&e)) Handle(w, m, e);
    }
    if (!w.stripNote.empty() && SDL_TICKS_PASSED(w.sdl->GetTicks(), w.stripUntil)) EndStripNote(w);
  }
  ClearNote(w, m);
  Show(w, m);
}

void Close(WindowHost& w) {
  if (w.audio != 0) {
    w.sdl->CloseAudioDevice(w.audio);
    w.sdl->QuitSubSystem(SDL_INIT_AUDIO);
    w.audio = 0;
  }
  if (w.stripTexture) w.sdl->DestroyTexture(w.stripTexture);
  if (w.texture) w.sdl->DestroyTexture(w.texture);
  if (w.renderer) w.sdl->DestroyRenderer(w.renderer);
  if (w.window) w.sdl->DestroyWindow(w.window);
  w.texture = nullptr;
  w.renderer = nullptr;
  w.surface = nullptr;
  w.window = nullptr;
  w.sdl->QuitSubSystem(SDL_INIT_VIDEO);
  w.sdl->Quit();
}

// The scale for the window: the one asked for, held to what the display
// holds (with a note), or fitted to nine tenths of it.
int ChooseScale(Session& s, const sdl::Api& api, const ImageLayout& l) {
  SDL_Rect r{};
  bool known = api.GetDisplayUsableBounds(0, &r) == 0 && r.w > 0 && r.h > 0;
  const int width = l.width, height = l.height + NoteStripHeight;  // the window at scale 1
  int asked = s.options.scale;
  if (asked > 0) {
    if (!known || (width * asked <= r.w && height * asked <= r.h)) return asked;
    int held = std::clamp(std::min(r.w / width, r.h / height), 1, asked);
    if (s.io.err)
      s.io.err("tegn: --scale " + std::to_string(asked) + " makes a window of " + std::to_string(width * asked) +
               " x " + std::to_string(height * asked) + ", larger than the display's " + std::to_string(r.w) +
               " x " + std::to_string(r.h) + "; using --scale " + std::to_string(held) + "\n");
    return held;
  }
  if (!known) return 2;
  return std::clamp(std::min(r.w * 9 / 10 / width, r.h * 9 / 10 / height), 1, MaxScale);
}

}  // namespace

std::optional<Device> OpenWindow(Session& s, std::string& why) {
  const sdl::Api* api = sdl::Sdl(why);
  if (!api) return std::nullopt;
  api->SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");  // nearest: pixel exact
  // The window's pixels as they are, not through a GL texture: GL buys a
  // picture of two colours nothing, and where it is Mesa's software
  // renderer it costs milliseconds of CPU and tens of MiB a window.
  api->SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (api->InitSubSystem(SDL_INIT_VIDEO) != 0) {
    why = api->GetError();
    return std::nullopt;
  }
  // Without a display SDL falls back to drivers that show nothing; a window
  // there would wait for keys that nobody can type. Only a user who names
  // such a driver (SDL_VIDEODRIVER) gets one.
  const char* driver = api->GetCurrentVideoDriver();
  std::string_view name = driver ? driver : "";
  if ((name == "offscreen" || name == "dummy" || name == "evdev") && !std::getenv("SDL_VIDEODRIVER")) {
    why = "no display (SDL found only its \"" + std::string(name) + "\" driver)";
    api->QuitSubSystem(SDL_INIT_VIDEO);
    api->Quit();
    return std::nullopt;
  }
  auto w = std::make_shared<WindowHost>();
  w->session = &s;
  w->sdl = api;
  int gw = s.options.largeScreen ? 720 : 560, gh = s.options.largeScreen ? 344 : 256;
  w->layout = LayoutFor(gw, gh);
  w->scale = ChooseScale(s, *api, w->layout);
  // The machine's screen, and below it the note strip.
  w->window = api->CreateWindow("tegn", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                w->layout.width * w->scale, (w->layout.height + NoteStripHeight) * w->scale, 0);
  if (w->window && SDL_BYTESPERPIXEL(api->GetWindowPixelFormat(w->window)) == 4)
    w->surface = api->GetWindowSurface(w->window);
  if (w->window && (!w->surface || w->surface->format->BytesPerPixel != 4)) {
    w->surface = nullptr;
    w->renderer = api->CreateRenderer(w->window, -1, 0);
    if (w->renderer) {
      w->texture = api->CreateTexture(w->renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                      w->layout.width, w->layout.height);
      w->stripTexture = api->CreateTexture(w->renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                           w->layout.width, NoteStripHeight);
      if (w->stripTexture) PaintStrip(*w);
    }
  }
  if (!w->surface && !w->texture) {
    why = api->GetError();
    Close(*w);
    return std::nullopt;
  }
  api->StartTextInput();
  Device d;
  d.peek = [w](machine::Machine& m) { Peek(*w, m); };
  d.wait = [w](machine::Machine& m) { Wait(*w, m); };
  d.rewound = [w](machine::Machine& m, const std::string& note) { Rewound(*w, m, note); };
  d.notice = [w](const std::string& line) {
    w->sdl->SetWindowTitle(w->window, ("tegn \u00B7 " + line).c_str());
    w->noted = true;
  };
  d.close = [w] { Close(*w); };
  return d;
}

std::vector<uint32_t> ReadWindowPixels(WindowHost& w, int& width, int& height) {
  if (w.surface) {
    SDL_Surface* s = w.surface;
    width = s->w;
    height = s->h;
    std::vector<uint32_t> px(static_cast<std::size_t>(width * height));
    bool lock = SDL_MUSTLOCK(s);
    if (lock && w.sdl->LockSurface(s) != 0) return px;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        uint32_t v = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch)[x];
        px[static_cast<std::size_t>(y * width + x)] = (((v >> s->format->Rshift) & 0xFF) << 16) |
                                                      (((v >> s->format->Gshift) & 0xFF) << 8) |
                                                      ((v >> s->format->Bshift) & 0xFF);
      }
    if (lock) w.sdl->UnlockSurface(s);
    return px;
  }
  w.sdl->GetRendererOutputSize(w.renderer, &width, &height);
  std::vector<uint32_t> px(static_cast<std::size_t>(width * height));
  Render(w);
  w.sdl->RenderReadPixels(w.renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), width * 4);
  w.sdl->RenderPresent(w.renderer);
  for (auto& p : px) p &= 0xFFFFFF;
  return px;
}

const Session& WindowSession(const WindowHost& w) { return *w.session; }

int WindowScale(const WindowHost& w) { return w.scale; }
bool WindowDrawsDirectly(const WindowHost& w) { return w.surface != nullptr; }
bool WindowHasAudio(const WindowHost& w) { return w.audio != 0; }
uint32_t WindowBeeps(const WindowHost& w) { return w.beeps; }

void FocusWindow(WindowHost& w) {
  w.sdl->RaiseWindow(w.window);
  w.sdl->SetWindowInputFocus(w.window);
}

void RequestClose(WindowHost& w) {
  SDL_Event e{};
  e.type = SDL_QUIT;
  w.sdl->PushEvent(&e);
}

}  // namespace hosts
