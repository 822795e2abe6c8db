// graf's font file routines: one file at a time, read and written in 128-byte
// records through one buffer; and the system font.
#pragma once

#include <cstdint>

#include "machine/text.h"

namespace graf {

void OpenFontFile(machine::Str name, bool forWriting, bool& failed);
void ReadFontBytes(uint16_t count, uint8_t* destination);
void WriteFontBytes(uint16_t count, const uint8_t* source);
// Closes the file; with flush the whole buffer is written as one record first.
// Returns false when a record could not be read or written since the open, or
// the close failed (a file being written then does not replace the old one).
bool CloseFontFile(bool flush);
void LoadSystemFont();

}  // namespace graf
