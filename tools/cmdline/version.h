// The version line of the host-side programs (tegn, tegn-convert): the
// project's version as the build names it.
#pragma once

#include <string>
#include <string_view>

namespace cmdline {

// "PROGRAM VERSION", without a newline.
std::string VersionLine(std::string_view program);

}  // namespace cmdline
