// The converter's reader of PNG sheets: any bytes, read as a sheet of 8 x 12
// cells with and without a grid and as the sheet's own cell chunk says, give
// a sound font or the one-line data error, and every writer's output of the
// font reads back.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/convertfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const convert::Source src = convertfuzz::SourceOf("fuzz.png", data, size);
  for (bool grid : {false, true}) {
    convert::Settings s;
    s.cell = std::pair{8, 12};
    s.grid = grid;
    convertfuzz::Exercise(src, [&] { return convert::ReadPng(src, s); });
  }
  // And with the cell the sheet records itself: without one the reader asks
  // for --cell.
  const convert::Settings own;
  convertfuzz::Exercise(src, [&] { return convert::ReadPng(src, own); }, convert::ExitUsage);
  return 0;
}
