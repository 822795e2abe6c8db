// The converter's reader of yaff text: any bytes give a sound font or the
// one-line data error, and every writer's output of the font reads back.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/convertfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const convert::Source src = convertfuzz::SourceOf("fuzz.yaff", data, size);
  convertfuzz::Exercise(src, [&] { return convert::ReadYaff(src); });
  return 0;
}
