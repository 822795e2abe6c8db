// The record files on the host's disk, beneath files.h: the same calls, with
// no journal. Only the machine's own files use these.
#pragma once

#include <cstdint>
#include <string_view>

#include "machine/files.h"

namespace machine::disk {

uint16_t OpenRead(RecordFile& f, std::string_view name);
uint16_t Create(RecordFile& f, std::string_view name);
uint16_t ReadRecord(RecordFile& f, uint8_t* buf, uint16_t* count, uint16_t* bytes);
uint16_t WriteRecord(RecordFile& f, const uint8_t* buf);
uint16_t Close(RecordFile& f);

}  // namespace machine::disk
