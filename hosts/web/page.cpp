// The calls into the page's script (tegnPage in page.js).
#include "hosts/web/page.h"

#include <emscripten.h>

namespace {

// clang-format off
EM_JS(void, tegn_page_draw, (const uint8_t* rgba, int width, int height, int top, int bottom), {
  tegnPage.draw(rgba, width, height, top, bottom);
});
EM_JS(int, tegn_page_next_key, (char* buffer, int size), {
  return tegnPage.nextKey(buffer, size);
});
// Unlike the other calls here, this one suspends the C++ stack: Asyncify unwinds it at the await
// and restores it once the promise settles, so the caller simply carries on after the call.
EM_ASYNC_JS(void, tegn_page_wait_for_key, (int timeoutMs), {
  await tegnPage.waitForKey(timeoutMs);
});
EM_JS(void, tegn_page_beep, (uint32_t count), {
  tegnPage.beep(count);
});
// UTF8ToString copies the text into a script string, so the page may keep it after the C++ string
// is gone.
EM_JS(void, tegn_page_saved, (const char* path), {
  tegnPage.saved(UTF8ToString(path));
});
EM_JS(void, tegn_page_note, (const char* text), {
  tegnPage.note(UTF8ToString(text));
});
EM_JS(void, tegn_page_ended, (int status, const char* console), {
  tegnPage.ended(status, UTF8ToString(console));
});
EM_JS(int, tegn_page_id, (char* buffer, int size), {
  return tegnPage.id(buffer, size);
});
EM_JS(void, tegn_page_journal, (const char* path, int open), {
  tegnPage.journal(UTF8ToString(path), open !== 0);
});
EM_JS(void, tegn_page_offer, (const char* runs), {
  tegnPage.offer(UTF8ToString(runs));
});
EM_JS(int, tegn_page_resume_choice, (char* buffer, int size), {
  return tegnPage.resumeChoice(buffer, size);
});
EM_JS(void, tegn_page_resume_answer, (const char* name, const char* line), {
  tegnPage.resumeAnswer(UTF8ToString(name), UTF8ToString(line));
});
// clang-format on

// A short text the page puts into a buffer (its length, at most size - 1).
std::string Fetch(int (*get)(char*, int)) {
  char buffer[128];
  int n = get(buffer, static_cast<int>(sizeof buffer));
  // With 128 bytes, a length of 1 to 127 gives a text; 0, a negative number or 128 and more give
  // an empty one, not a cut one. Give takes an empty token as no key waiting, and ReadRun refuses
  // an empty journal name.
  return n > 0 && n < static_cast<int>(sizeof buffer) ? std::string(buffer, static_cast<std::size_t>(n))
                                                      : std::string();
}

}  // namespace

namespace hosts::web {

// The pointer is to row 0 of the whole picture, whichever rows changed: at width 640, row 16
// starts 16 * 640 * 4 = 40960 bytes in.
void PageDraw(const uint8_t* rgba, int width, int height, int top, int bottom) {
  tegn_page_draw(rgba, width, height, top, bottom);
}

std::string PageNextKey() { return Fetch(tegn_page_next_key); }

// It does not tell a key from a timeout: Give redraws and asks for keys again after either.
void PageWaitForKey(int timeoutMs) { tegn_page_wait_for_key(timeoutMs); }
void PageBeep(uint32_t count) { tegn_page_beep(count); }
void PageSaved(const std::string& path) { tegn_page_saved(path.c_str()); }
void PageNote(const std::string& text) { tegn_page_note(text.c_str()); }
void PageEnded(int status, const std::string& console) { tegn_page_ended(status, console.c_str()); }
std::string PageId() { return Fetch(tegn_page_id); }
void PageJournal(const std::string& path, bool open) { tegn_page_journal(path.c_str(), open ? 1 : 0); }
void PageOffer(const std::string& runs) { tegn_page_offer(runs.c_str()); }
std::string PageResumeChoice() { return Fetch(tegn_page_resume_choice); }
void PageResumeAnswer(const std::string& name, const std::string& line) {
  tegn_page_resume_answer(name.c_str(), line.c_str());
}

}  // namespace hosts::web
