// graf's font file routines: one file at a time, read and written in 128-byte
// records through one buffer, one record per call of the machine; and the
// system font.
#include "graf/fontfile.h"

#include <algorithm>
#include <cstring>

#include "graf/error.h"
#include "graf/fontheader.h"
#include "graf/state.h"
#include "machine/files.h"
#include "machine/memory.h"

namespace graf {
namespace {

constexpr uint16_t BufferSize = machine::RecordSize;
constexpr const char* SystemFontFile = "8x8font.SET";

machine::RecordFile Handle() { return machine::RecordFile{G.FontFile.file}; }

bool IsOpen() { return G.FontFile.file >= 0; }

// The buffer goes out as one record and starts again cleared, so the bytes
// after the last one written are zeros in every record.
void PutRecord() {
  machine::RecordFile f = Handle();
  if (machine::WriteRecord(f, G.FontFile.buffer) != 0) G.FontFile.error = true;
  std::memset(G.FontFile.buffer, 0, BufferSize);
  G.FontFile.position = 0;
}

// The next record into the buffer; past the end of the file, or after a
// failed read, the buffer holds zeros and the error is kept.
void GetRecord() {
  machine::RecordFile f = Handle();
  uint16_t records = 0, bytes = 0;
  if (machine::ReadRecord(f, G.FontFile.buffer, &records, &bytes) != 0 || records == 0) {
    G.FontFile.error = true;
    std::memset(G.FontFile.buffer, 0, BufferSize);
    bytes = 0;
  }
  G.FontFile.valid = bytes;
  G.FontFile.position = 0;
}

}  // namespace

void OpenFontFile(machine::Str name, bool forWriting, bool& failed) {
  // A reader left open is closed; a writer left open is abandoned unfinished,
  // so that it never replaces its file with what it holds so far (the
  // machine drops it at the end of the run).
  if (IsOpen() && !G.FontFile.writing) {
    machine::RecordFile f = Handle();
    machine::Close(f);
  }
  G.FontFile = FontFileState{};
  G.FontFile.writing = forWriting;
  machine::RecordFile f;
  uint16_t result = 0;
  if (forWriting) {
    G.FontFile.position = 0;
    result = machine::Create(f, name.view());
  } else {
    G.FontFile.position = BufferSize;  // the first byte read fetches the first record
    result = machine::OpenRead(f, name.view());
  }
  failed = result != 0;
  G.FontFile.file = failed ? -1 : f.id;
}

void ReadFontBytes(uint16_t count, uint8_t* destination) {
  if (!IsOpen() || G.FontFile.writing) {
    if (count > 0) std::memset(destination, 0, count);
    G.FontFile.error = true;
    return;
  }
  while (count > 0) {
    if (G.FontFile.position >= BufferSize) GetRecord();
    const auto n = std::min<uint16_t>(count, static_cast<uint16_t>(BufferSize - G.FontFile.position));
    std::memcpy(destination, G.FontFile.buffer + G.FontFile.position, n);
    // Bytes the file did not hold (a file cut short inside its last record)
    // read as zeros and count as a read error.
    if (G.FontFile.position + n > G.FontFile.valid) G.FontFile.error = true;
    destination += n;
    count = static_cast<uint16_t>(count - n);
    G.FontFile.position = static_cast<uint16_t>(G.FontFile.position + n);
  }
}

void WriteFontBytes(uint16_t count, const uint8_t* source) {
  if (!IsOpen() || !G.FontFile.writing) {
    G.FontFile.error = true;
    return;
  }
  while (count > 0) {
    if (G.FontFile.position >= BufferSize) PutRecord();
    const auto n = std::min<uint16_t>(count, static_cast<uint16_t>(BufferSize - G.FontFile.position));
    std::memcpy(G.FontFile.buffer + G.FontFile.position, source, n);
    source += n;
    count = static_cast<uint16_t>(count - n);
    G.FontFile.position = static_cast<uint16_t>(G.FontFile.position + n);
  }
}

bool CloseFontFile(bool flush) {
  if (!IsOpen()) return false;
  if (flush && G.FontFile.writing) PutRecord();
  machine::RecordFile f = Handle();
  // After a failed record write the machine keeps the old file.
  const bool closed = machine::Close(f) == 0;
  const bool ok = closed && !G.FontFile.error;
  G.FontFile.file = -1;
  return ok;
}

void LoadSystemFont() {
  bool failed = false;
  OpenFontFile(SystemFontFile, false, failed);
  if (failed) GrafError(GrafErrorCode::NoSystemFont);
  FontHeaderBytes bytes{};
  ReadFontBytes(FontHeaderSize, bytes.data());
  const FontHeader h = DecodeFontHeader(bytes.data());
  if (G.FontFile.error || !IsSystemFontHeader(h)) {
    CloseFontFile(false);
    GrafError(GrafErrorCode::NoSystemFont);
  }
  if (G.SystemGlyphs.IsNil()) G.SystemGlyphs = machine::StaticBlock(SystemGlyphBytes);
  ReadFontBytes(SystemGlyphBytes, machine::Ptr(G.SystemGlyphs));
  if (!CloseFontFile(false)) GrafError(GrafErrorCode::NoSystemFont);
  G.SystemFontHeader = h;
}

}  // namespace graf
