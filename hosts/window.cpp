/*
 * Runs the machine's screen and keyboard in an SDL2 window. OpenWindow builds one WindowHost, and
 * the callbacks of the Device it returns share its ownership. Peek handles the events already
 * waiting and returns, while Wait blocks until a key is queued. Both pass events to Handle, which
 * queues keys in the machine or switches it off, and then call Show, which composes a new picture
 * only when the screen or the blink phase has changed.
 */
#include "hosts/window.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "hosts/screenimage.h"
#include "hosts/sdlapi.h"
#include "machine/codepage.h"
#include "machine/keynames.h"

namespace hosts {

struct WindowHost {
  Session* session = nullptr;
  const sdl::Api* sdl = nullptr;  // SDL2, loaded when the first window opened
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  ImageLayout layout{};
  int scale = 1;
  bool haveLast = false;
  // What the texture now holds, once haveLast is set; Wait also asks it whether a blink is due.
  ScreenState last;
  std::vector<uint32_t> image;
  bool blinkOff = false;
  uint32_t blinkAt = 0;  // SDL ticks of the next blink change
  bool present = false;  // the window must be drawn again
  // Alt held with digits typed on the numeric keypad: the code they make.
  bool altCode = false;
  int altValue = 0;
};

// Runs on each round of Wait after the screen is shown and before it blocks, so an event the hook
// pushes ends that wait.
std::function<void(WindowHost&)> windowWaitHook;

namespace {

constexpr uint32_t BlinkMs = 270;

void Push(machine::Machine& m, std::string_view name) {
  if (auto k = machine::FindNamedKey(name)) machine::PushKey(m, k->ch, k->scan);
}

void Render(WindowHost& w) {
  w.sdl->SetRenderDrawColor(w.renderer, (PixelOff >> 16) & 0xFF, (PixelOff >> 8) & 0xFF, PixelOff & 0xFF, 255);
  w.sdl->RenderClear(w.renderer);
  SDL_Rect dst{0, 0, w.layout.width * w.scale, w.layout.height * w.scale};
  w.sdl->RenderCopy(w.renderer, w.texture, nullptr, &dst);
}

// Shows the machine's screen when it changed (or the window needs it).
void Show(WindowHost& w, const machine::Machine& m) {
  ScreenState now = Capture(m);
  bool blinking = AnyBlink(now), blinked = false;
  // The macro compares by signed difference, so blinking goes on when the 32-bit tick counter
  // wraps.
  if (blinking && SDL_TICKS_PASSED(w.sdl->GetTicks(), w.blinkAt)) {
    w.blinkOff = !w.blinkOff;
    w.blinkAt = w.sdl->GetTicks() + BlinkMs;
    blinked = true;
  }
  if (!blinking) w.blinkOff = false;
  bool changed = !w.haveLast || !SameScreen(now, w.last) || blinked;
  if (changed) {
    if (!w.haveLast || now.width != w.last.width || now.height != w.last.height) w.layout = LayoutFor(now.width, now.height);
    Compose(now, w.blinkOff, w.image);
    w.sdl->UpdateTexture(w.texture, nullptr, w.image.data(), w.layout.width * 4);
    w.last = std::move(now);
    w.haveLast = true;
    w.present = true;
  }
  // A window event sets present without a change of screen; the texture is then drawn again with
  // nothing composed.
  if (!w.present) return;
  Render(w);
  w.sdl->RenderPresent(w.renderer);
  w.present = false;
}

// Handle relies on this not returning: its SDL_QUIT case has no break and would run on into the
// window events.
[[noreturn]] void SwitchOff(WindowHost& w) {
  w.session->held += "tegn: the window was closed; the machine was switched off\n";
  machine::Stop(0);
}

// The order of the tests matters: the break key comes before the plain function keys, and Alt with
// keypad digits before the keypad's cursor keys. Named keys go by scancode, their place on the
// keyboard, but Ctrl letters by keysym, so they follow the layout.
void KeyDown(WindowHost& w, machine::Machine& m, const SDL_KeyboardEvent& k) {
  SDL_Scancode sc = k.keysym.scancode;
  uint16_t mod = k.keysym.mod;
  bool ctrl = (mod & KMOD_CTRL) != 0;
  bool alt = (mod & KMOD_ALT) != 0 && (mod & KMOD_MODE) == 0;
  // Ctrl+Pause is the break key; laptops lack Pause, so Ctrl+F12 is one too.
  if (ctrl && (sc == SDL_SCANCODE_PAUSE || sc == SDL_SCANCODE_F12)) {
    machine::PressCtrlBreak(m);
    return;
  }
  if (alt && sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_0) {
    w.altCode = true;
    // Keeps the last three digits: 1, 3, 4 give 134, and a further 5 makes 1345, kept as 345. The
    // keypad's scancodes run from 1 to 9 and then 0, so 0 needs its own case.
    w.altValue = (w.altValue * 10 + (sc == SDL_SCANCODE_KP_0 ? 0 : sc - SDL_SCANCODE_KP_1 + 1)) % 1000;
    return;
  }
  bool numLock = (mod & KMOD_NUM) != 0;
  switch (sc) {
    case SDL_SCANCODE_RETURN: case SDL_SCANCODE_KP_ENTER: Push(m, "Enter"); return;
    case SDL_SCANCODE_ESCAPE: Push(m, "Esc"); return;
    case SDL_SCANCODE_TAB: Push(m, "Tab"); return;
    case SDL_SCANCODE_BACKSPACE: Push(m, "Backspace"); return;
    case SDL_SCANCODE_UP: Push(m, "Up"); return;
    case SDL_SCANCODE_DOWN: Push(m, "Down"); return;
    case SDL_SCANCODE_LEFT: Push(m, "Left"); return;
    case SDL_SCANCODE_RIGHT: Push(m, "Right"); return;
    case SDL_SCANCODE_HOME: Push(m, "Home"); return;
    case SDL_SCANCODE_END: Push(m, "End"); return;
    case SDL_SCANCODE_PAGEUP: Push(m, "PgUp"); return;
    case SDL_SCANCODE_PAGEDOWN: Push(m, "PgDn"); return;
    case SDL_SCANCODE_INSERT: Push(m, "Ins"); return;
    case SDL_SCANCODE_DELETE: Push(m, "Del"); return;
    default: break;
  }
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F10) {
    // The scan codes are consecutive, from 0x3B for F1 to 0x44 for F10; character 0 marks a key
    // that types nothing.
    machine::PushKey(m, 0, static_cast<uint8_t>(0x3B + (sc - SDL_SCANCODE_F1)));
    return;
  }
  if (!numLock) {  // the keypad as cursor keys
    switch (sc) {
      case SDL_SCANCODE_KP_8: Push(m, "Up"); return;
      case SDL_SCANCODE_KP_2: Push(m, "Down"); return;
      case SDL_SCANCODE_KP_4: Push(m, "Left"); return;
      case SDL_SCANCODE_KP_6: Push(m, "Right"); return;
      case SDL_SCANCODE_KP_7: Push(m, "Home"); return;
      case SDL_SCANCODE_KP_1: Push(m, "End"); return;
      case SDL_SCANCODE_KP_9: Push(m, "PgUp"); return;
      case SDL_SCANCODE_KP_3: Push(m, "PgDn"); return;
      case SDL_SCANCODE_KP_0: Push(m, "Ins"); return;
      case SDL_SCANCODE_KP_PERIOD: Push(m, "Del"); return;
      default: break;
    }
  }
  // Ctrl with a letter of the layout: its control code (Ctrl+C too: an
  // ordinary key here). AltGr (reported as Ctrl+Right Alt by some systems) is no Ctrl.
  SDL_Keycode sym = k.keysym.sym;
  // Ctrl+C gives n = 2, so character 3 with the scan code of C.
  if (ctrl && (mod & KMOD_RALT) == 0 && sym >= SDLK_a && sym <= SDLK_z) {
    auto n = static_cast<uint8_t>(sym - SDLK_a);
    machine::PushKey(m, static_cast<uint8_t>(n + 1), machine::LetterScans[n]);
  }
  // Everything else that types a character arrives as text.
}

void KeyUp(WindowHost& w, machine::Machine& m, const SDL_KeyboardEvent& k) {
  if (k.keysym.scancode != SDL_SCANCODE_LALT && k.keysym.scancode != SDL_SCANCODE_RALT) return;
  if (w.altCode) {
    // The code wraps at a byte: 345 gives 89. A result of 0, as from 256, queues nothing.
    auto code = static_cast<uint8_t>(w.altValue % 256);
    if (code != 0) machine::PushKey(m, code, 0);
  }
  w.altCode = false;
  w.altValue = 0;
}

void Text(WindowHost& w, machine::Machine& m, const char* text) {
  SDL_Keymod mod = w.sdl->GetModState();
  // Keypad digits of an Alt code can arrive as text too and must not be queued twice. Right Alt is
  // let through, as it is AltGr on many layouts.
  if (w.altCode || (mod & KMOD_LALT)) return;  // Alt with a key types no character
  if ((mod & KMOD_CTRL) && !(mod & (KMOD_RALT | KMOD_MODE))) return;  // Ctrl keys were taken as keys
  std::string_view t = text;
  std::size_t i = 0;
  while (i < t.size()) {
    auto u = machine::DecodeUtf8(t, i);
    // Malformed UTF-8 drops the rest of the text; the characters before it stay queued.
    if (!u) return;
    if (*u >= 32 && *u < 127) {
      auto c = static_cast<uint8_t>(*u);
      machine::PushKey(m, c, machine::ScanForChar(c));
    } else if (auto c = machine::UnicodeToCp865(*u); c && *c >= 0x80) {
      // Characters beyond ASCII get scan code 0, just as codes typed with Alt do. Those that code
      // page 865 lacks are dropped.
      machine::PushKey(m, *c, 0);
    }
  }
}

void Handle(WindowHost& w, machine::Machine& m, const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT: SwitchOff(w);
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) SwitchOff(w);
      w.present = true;  // exposed, resized, shown: draw it again
      return;
    case SDL_KEYDOWN: KeyDown(w, m, e.key); return;
    case SDL_KEYUP: KeyUp(w, m, e.key); return;
    case SDL_TEXTINPUT: Text(w, m, e.text.text); return;
    default: return;
  }
}

void Peek(WindowHost& w, machine::Machine& m) {
  SDL_Event e;
  while (w.sdl->PollEvent(&e)) Handle(w, m, e);
  Show(w, m);
}

void Wait(WindowHost& w, machine::Machine& m) {
  while (m.keys.empty()) {
    Show(w, m);
    if (windowWaitHook) windowWaitHook(w);
    SDL_Event e;
    int timeout = -1;  // idle until the user does something
    // Show has just brought w.last up to date, so this tells whether the picture on the window
    // blinks.
    if (AnyBlink(w.last)) {
      auto left = static_cast<int32_t>(w.blinkAt - w.sdl->GetTicks());
      // With blinkAt 100 ms ahead the wait lasts at most 100 ms. A time already past gives a
      // negative difference, which SDL would take as no limit, hence the floor of 1.
      timeout = std::max<int32_t>(left, 1);
    }
    if (w.sdl->WaitEventTimeout(&e, timeout)) {
      Handle(w, m, e);
      while (w.sdl->PollEvent(&e)) Handle(w, m, e);
    }
  }
  // The batch that brought the key may also have exposed the window; this draws it before the
  // program goes on.
  Show(w, m);
}

// Also cleans up after an OpenWindow that failed halfway, hence the null tests. The texture goes
// before its renderer, and the renderer before its window.
void Close(WindowHost& w) {
  if (w.texture) w.sdl->DestroyTexture(w.texture);
  if (w.renderer) w.sdl->DestroyRenderer(w.renderer);
  if (w.window) w.sdl->DestroyWindow(w.window);
  w.texture = nullptr;
  w.renderer = nullptr;
  w.window = nullptr;
  w.sdl->QuitSubSystem(SDL_INIT_VIDEO);
  w.sdl->Quit();
}

int FittedScale(const sdl::Api& api, const ImageLayout& l) {
  SDL_Rect r{};
  if (api.GetDisplayUsableBounds(0, &r) != 0 || r.w <= 0 || r.h <= 0) return 2;
  // A tenth of the display stays free: a 600 x 300 layout on 1920 x 1080 gives min(1728 / 600, 972
  // / 300) = min(2, 3) = 2. A display too small gives 0, raised to 1.
  int s = std::min(r.w * 9 / 10 / l.width, r.h * 9 / 10 / l.height);
  return std::clamp(s, 1, MaxScale);
}

}  // namespace

// The session must outlive the Device, as the host keeps a plain pointer to it. On failure SDL is
// shut down again and why holds the reason.
std::optional<Device> OpenWindow(Session& s, std::string& why) {
  const sdl::Api* api = sdl::Sdl(why);
  if (!api) return std::nullopt;
  api->SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");  // nearest: pixel exact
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
  w->scale = s.options.scale > 0 ? s.options.scale : FittedScale(*api, w->layout);
  w->window = api->CreateWindow("tegn", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                w->layout.width * w->scale, w->layout.height * w->scale, 0);
  if (w->window) w->renderer = api->CreateRenderer(w->window, -1, 0);
  if (w->renderer)
    w->texture = api->CreateTexture(w->renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                    w->layout.width, w->layout.height);
  // Each step ran only if the one before succeeded, so a missing texture stands for a failure of
  // any of the three. The error is fetched before Close, whose own SDL calls could replace it.
  if (!w->texture) {
    why = api->GetError();
    Close(*w);
    return std::nullopt;
  }
  api->StartTextInput();
  Device d;
  d.peek = [w](machine::Machine& m) { Peek(*w, m); };
  d.wait = [w](machine::Machine& m) { Wait(*w, m); };
  d.close = [w] { Close(*w); };
  return d;
}

// Draws the last composed picture again and reads it before presenting, because the back buffer's
// content is undefined after a present. The mask then removes alpha, leaving 0xRRGGBB.
std::vector<uint32_t> ReadWindowPixels(WindowHost& w, int& width, int& height) {
  w.sdl->GetRendererOutputSize(w.renderer, &width, &height);
  std::vector<uint32_t> px(static_cast<std::size_t>(width * height));
  Render(w);
  w.sdl->RenderReadPixels(w.renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), width * 4);
  w.sdl->RenderPresent(w.renderer);
  for (auto& p : px) p &= 0xFFFFFF;
  return px;
}

int WindowScale(const WindowHost& w) { return w.scale; }

void FocusWindow(WindowHost& w) {
  w.sdl->RaiseWindow(w.window);
  w.sdl->SetWindowInputFocus(w.window);
}

// Goes through SDL's queue, so the machine stops only when the next Peek or Wait handles the
// event, as when the user closes the window.
void RequestClose(WindowHost& w) {
  SDL_Event e{};
  e.type = SDL_QUIT;
  w.sdl->PushEvent(&e);
}

}  // namespace hosts
