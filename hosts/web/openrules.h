// What the page's "Open…" copies into the program's folder: a file the editor
// can name and read, never one the program could not start with. The one
// place that decides it, for every format "Open…" takes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace hosts::web {

// The longest name the editor's "fontNavn" input takes: its 60 + 1 characters.
constexpr std::size_t MaxTypedName = 61;

// Why "Open…" does not copy the file of this name (UTF-8) and these bytes into
// the folder; empty when it does. Refused: a name that is not a .set font,
// one the editor cannot type (a character outside code page 865, a control,
// a path separator, a leading dot, more than the input takes), and as the
// system font or normal.set a file the program could not start with.
std::string OpenProblem(std::string_view name, std::span<const uint8_t> bytes);

// Why the program could not start with these bytes as the file of this name
// (code page 865); empty when it could, or when the name is no file the
// program reads at its start.
std::string StartFontProblem(std::string_view name, std::span<const uint8_t> bytes);

}  // namespace hosts::web
