/*
 * Builds the version text from a compile-time macro, whose absence stops the build.
 */
#include "tools/cmdline/version.h"

#ifndef TEGN_VERSION
#error "the build gives TEGN_VERSION"
#endif

namespace cmdline {

std::string VersionLine(std::string_view program) {
  return std::string(program) + " " + TEGN_VERSION;
}

}  // namespace cmdline
