// tegn-convert: converts bitmap fonts between the editor's .set files and
// the formats of other tools (BDF, PSF, PNG sheets, yaff, C source).
#include <iostream>
#include <string>
#include <vector>

#include "tools/convert/tool.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return convert::Run(args, std::cout, std::cerr);
}
