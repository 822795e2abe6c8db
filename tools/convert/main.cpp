// tegn-convert: converts bitmap fonts between the editor's .set files and
// the formats of other tools (BDF, PSF, PNG sheets, yaff, C source).
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "tools/convert/tool.h"

int main(int argc, char** argv) {
  // A reader that has gone is a write error of its output, reported as any
  // other, not a signal that ends the program without a word.
  std::signal(SIGPIPE, SIG_IGN);
  const std::vector<std::string> args(argv + 1, argv + argc);
  return convert::Run(args, std::cout, std::cerr);
}
