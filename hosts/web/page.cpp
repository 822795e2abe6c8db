// The calls into the page's script (tegnPage in page.js).
#include "hosts/web/page.h"

#include <emscripten.h>

namespace {

// clang-format off
EM_JS(void, tegn_page_draw, (const uint8_t* rgba, int width, int height, int top, int bottom), {
  tegnPage.draw(rgba, width, height, top, bottom);
});
// The script writes the token's bytes at buffer and returns how many it wrote; size tells it how
// much room there is.
EM_JS(int, tegn_page_next_key, (char* buffer, int size), {
  return tegnPage.nextKey(buffer, size);
});
// The await suspends the C++ stack through Asyncify and gives the thread back to the browser. The
// other calls here are plain EM_JS and run to their end without yielding.
EM_ASYNC_JS(void, tegn_page_wait_for_key, (int timeoutMs), {
  await tegnPage.waitForKey(timeoutMs);
});
EM_JS(void, tegn_page_beep, (uint32_t count), {
  tegnPage.beep(count);
});
// UTF8ToString makes a JavaScript string during the call, so the pointer need only stay valid
// until the call returns.
EM_JS(void, tegn_page_saved, (const char* path), {
  tegnPage.saved(UTF8ToString(path));
});
EM_JS(void, tegn_page_note, (const char* text), {
  tegnPage.note(UTF8ToString(text));
});
EM_JS(void, tegn_page_ended, (int status, const char* console), {
  tegnPage.ended(status, UTF8ToString(console));
});
// clang-format on

}  // namespace

namespace hosts::web {

void PageDraw(const uint8_t* rgba, int width, int height, int top, int bottom) {
  tegn_page_draw(rgba, width, height, top, bottom);
}

std::string PageNextKey() {
  // Room for the longest fixed token, Ctrl-Break, at 10 bytes. The length comes from n, not from a
  // terminator; zero or less becomes the empty string.
  char buffer[32];
  int n = tegn_page_next_key(buffer, static_cast<int>(sizeof buffer));
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

void PageWaitForKey(int timeoutMs) { tegn_page_wait_for_key(timeoutMs); }
void PageBeep(uint32_t count) { tegn_page_beep(count); }
void PageSaved(const std::string& path) { tegn_page_saved(path.c_str()); }
void PageNote(const std::string& text) { tegn_page_note(text.c_str()); }
void PageEnded(int status, const std::string& console) { tegn_page_ended(status, console.c_str()); }

}  // namespace hosts::web
