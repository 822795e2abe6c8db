// What counts as an edit of the font editor: a step that changed the edited
// font (its header and its glyph bytes in the machine's memory), the font's
// name or the sample text. Files created count too (the rewind sees those in
// the record of the file calls).
#pragma once

#include "hosts/core/rewind.h"

namespace hosts {

// The editor's watched state, as spans of bytes to compare (an EditWatch).
std::size_t EditorWatch(const machine::Machine& m, WatchedSpan* out);

}  // namespace hosts
