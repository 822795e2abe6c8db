// Converting several inputs in one run (--out-dir): every input to the same
// format, each output named after its input in one folder.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tools/convert/formats.h"

namespace convert {

struct BatchJob {
  Settings settings;  // every input's; the output name is each one's own
  std::optional<Format> from;
  Format to = Format::Psf2;
  std::string outDir;
  std::vector<std::string> inputs;
};

// Converts every input independently into outDir as OutputNameOf names it.
// Refused before anything is read or written, with one line and a usage
// failure (ExitUsage) or ExitCantCreate for a folder that is not there: an
// input "-", one whose format is unknown or only written, two inputs that
// would give the same output, and an output that is one of the inputs.
// Then each input that fails gets one line on err naming its file and the
// others are written; the result is the highest of the inputs' statuses
// (ExitOk when every output was written).
int ConvertBatch(const BatchJob& job, std::ostream& err);

}  // namespace convert
