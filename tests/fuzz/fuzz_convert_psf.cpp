// The converter's reader of PSF 1 and 2 fonts (gzip data unpacked first, as
// the tool does): any bytes give a sound font or the one-line data error,
// and every writer's output of the font reads back.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/convertfuzz.h"
#include "tools/convert/files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The input is copied once: unpacked data replaces it in place.
  convert::Source src = convertfuzz::SourceOf("fuzz.psf", data, size);
  if (size >= 2 && data[0] == 0x1F && data[1] == 0x8B) {
    try {
      src.bytes = convert::Gunzip(src);
      src.unpacked = true;
    } catch (const convert::Failure& f) {
      if (f.status != convert::ExitData)
        convertfuzz::Fail("unpacking failed with status " + std::to_string(f.status));
      return 0;
    }
  }
  convertfuzz::Exercise(src, [&] { return convert::ReadPsf(src); });
  return 0;
}
