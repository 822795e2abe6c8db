// How tegn-convert fails: every failure carries the exit status and the one
// line that names the file, the place in it and what was wrong.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tools/cmdline/exitstatus.h"

namespace convert {

// Exit statuses: the one list of both programs.
using cmdline::ExitCantCreate;
using cmdline::ExitData;
using cmdline::ExitIo;
using cmdline::ExitNoInput;
using cmdline::ExitOk;
using cmdline::ExitUsage;

struct Failure {
  int status = ExitData;
  std::string message;
};

// The bytes of one input file, as the readers see them.
struct Source {
  std::string name;       // as given on the command line
  std::string bytes;      // unpacked when the file was gzip data
  bool unpacked = false;  // offsets then count in the unpacked data
};

// The place in a file that a message names: "FILE:LINE" in a text format,
// "FILE: byte N" (of the unpacked data) in a binary one.
std::string PlaceAtLine(const Source& src, std::size_t line);
std::string PlaceAtByte(const Source& src, std::uint64_t offset);

[[noreturn]] void Fail(int status, const std::string& message);
// Bad data in a text format: "FILE:LINE: what".
[[noreturn]] void FailAtLine(const Source& src, std::size_t line, const std::string& what);
// Bad data in a binary format: "FILE: byte N: what".
[[noreturn]] void FailAtByte(const Source& src, std::uint64_t offset, const std::string& what);
// A font that the output cannot hold, or an option that does not fit it.
[[noreturn]] void FailFont(const std::string& file, const std::string& what);

// A message as it is printed: control bytes (which only a file's name can
// bring into it) shown as '?', so that it stays one line.
std::string Printable(std::string_view message);

// A text quoted for a message: printable ASCII as it is, any other byte as
// \xNN, cut after 40 characters.
std::string Shown(std::string_view text);

}  // namespace convert
