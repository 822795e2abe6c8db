// The page around the machine (page.js): what the web host asks of it.
#pragma once

#include <cstdint>
#include <string>

namespace hosts::web {

// Shows rows [top, bottom) of a picture of width x height pixels, 4 bytes
// each (red, green, blue, opaque), top row first.
void PageDraw(const uint8_t* rgba, int width, int height, int top, int bottom);
// The next key the user gave, as a token of webkeys.h; empty when none is waiting.
std::string PageNextKey();
// Sleeps until the user gives a key or timeoutMs have passed (-1: no
// limit). The page stays responsive meanwhile.
void PageWaitForKey(int timeoutMs);
// A short beep for each of count bells.
void PageBeep(uint32_t count);
// A save has just replaced or made the file at path.
void PageSaved(const std::string& path);
// What the last undo or redo did ("3 keys undone"); empty clears it.
void PageNote(const std::string& text);
// The program's end: its exit status and the console's lines (UTF-8).
void PageEnded(int status, const std::string& console);

// The journals (resume.h). This page's id, which its journals' names carry.
std::string PageId();
// The run's journal at path is opened (the page stores what is written to
// it, and no other tab may write it) or closed (stored as it stands, or
// removed from the store when it is gone).
void PageJournal(const std::string& path, bool open);
// The runs the page offers to resume (OfferedRuns); none: no notice.
void PageOffer(const std::string& runs);
// The journal's name of the run the user chose to resume ("Resume" token).
std::string PageResumeChoice();
// The chosen run is refused with this line (its journal is kept), or
// resumed (an empty line): the page's notice says which.
void PageResumeAnswer(const std::string& name, const std::string& line);

}  // namespace hosts::web
