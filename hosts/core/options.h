// tegn's command line: what it configures on the machine and in the host.
// The program itself takes no arguments; everything here is the host's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "machine/machine.h"
#include "tools/cmdline/exitstatus.h"

namespace hosts {

enum class HostKind : uint8_t { Auto, Window, Terminal, Headless };

struct Options {
  HostKind host = HostKind::Auto;
  std::string dir = ".";          // the program's current directory
  bool largeScreen = true;        // 720 x 344, else 560 x 256
  std::optional<std::string> keys;          // key script, "-" for standard input
  std::optional<std::string> dumpText;      // text screen as UTF-8
  std::optional<std::string> dumpGraphics;  // frame buffer, .pbm or .png
  std::optional<std::string> report;        // JSON
  uint32_t heap = machine::DefaultHeapSize;  // bytes; large enough for the editor
  bool vpc = false;               // the machine offers the queue "VPC     "
  int scale = 0;                  // window scale, 0: fitted to the display
  bool journal = false;           // headless: keep a journal (the interactive hosts always do)
  int resume = 0;                 // resume the N-th newest unsaved run (0: none)
  bool resumeList = false;        // list the runs that can be resumed
  bool help = false;
  bool version = false;
  bool dirGiven = false;          // --dir was given
  // FONT: a font file of any format tegn-convert reads, edited in place
  // (hosts/core/openfont.h), with the window of its codes and an outline font's size.
  std::optional<std::string> font;
  std::optional<std::pair<uint32_t, uint32_t>> range;
  std::optional<int> size;
};

// The largest heap the machine has room for (below its text memory).
constexpr uint32_t MaxHeap = machine::HeapLimit - machine::HeapStart;
constexpr int MaxScale = 16;

// Exit statuses of the host itself (the program's own exit code otherwise):
// the one list of both programs.
using cmdline::ExitData;
using cmdline::ExitIo;
using cmdline::ExitKeysExhausted;
using cmdline::ExitSoftware;
using cmdline::ExitUnavailable;
using cmdline::ExitUsage;

struct ParsedOptions {
  Options options;
  std::string error;  // empty when the command line is good
};

// Parses the arguments after the program name. Pure: touches no files.
ParsedOptions ParseOptions(const std::vector<std::string>& args);

// True when a graphics dump's name says PNG (else PBM); nullopt when it says neither.
std::optional<bool> GraphicsDumpIsPng(const std::string& file);

// One of tegn's options: the parser, the usage text and the manual page's
// option list come from the table of them.
struct OptionRow {
  enum class Takes : uint8_t {
    Value,    // the next argument, or after '=' ("--dir DIR", "--dir=DIR"), when value is named
    Operand,  // an operand right after it when it fits (--resume 2), never after '='
  };
  std::string_view name = {};
  std::string_view alias = {};    // another spelling ("-h"), or empty
  std::string_view value = {};    // the value's name in the usage text; empty for a flag
  std::string_view choices = {};  // the values as the synopsis shows them ("large|small"), or empty
  Takes takes = Takes::Value;
  bool alone = false;        // given alone (--help), outside the synopsis's first line
  std::string about = {};         // its lines in the usage text, '\n' between them
  std::string (*apply)(Options&, const std::string& value) = nullptr;  // an error text or ""
};

// The options in the order the usage text lists them.
const std::vector<OptionRow>& OptionTable();

// How the usage text and the manual page head an option: "-h, --help", "--dir DIR".
std::string OptionTag(const OptionRow& row);

std::string UsageText();

}  // namespace hosts
