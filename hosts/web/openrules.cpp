#include "hosts/web/openrules.h"

#include <array>
#include <optional>

#include "graf/fontheader.h"
#include "machine/codepage.h"
#include "machine/files.h"
#include "tools/convert/errors.h"
#include "tools/convert/formats.h"
#include "tools/convert/inplace.h"
#include "tools/convert/model.h"

namespace hosts::web {
namespace {

constexpr std::string_view SetSuffix = ".set";
constexpr std::string_view SystemFontName = "8x8font.SET";
constexpr std::string_view StartFontName = "normal.set";

bool EndsWithSet(std::string_view name) {
  if (name.size() < SetSuffix.size()) return false;
  std::string_view tail = name.substr(name.size() - SetSuffix.size());
  for (std::size_t i = 0; i < tail.size(); ++i) {
    char c = tail[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != SetSuffix[i]) return false;
  }
  return true;
}

// A name the editor can be given: typed whole into "fontNavn", or typed
// without ".set" when the rest has no dot (the editor adds ".set" then).
bool FitsTheInput(std::string_view name) {
  if (name.size() <= MaxTypedName) return true;
  std::string_view stem = name.substr(0, name.size() - SetSuffix.size());
  return stem.find('.') == std::string_view::npos && stem.size() <= MaxTypedName;
}

// A character the line editor types into a name and the file layer takes.
bool Typeable(uint8_t c) { return c >= 32 && c != 127 && c != '/' && c != '\\' && c != ':'; }

// The format of a font the page edits where it stands: BDF, PSF or yaff,
// by the name's ending; nothing for any other name.
std::optional<convert::Format> ForeignFormat(std::string_view name) {
  const auto f = convert::FormatOfPath(name);
  if (!f || !convert::RewritesInPlace(*f) || *f == convert::Format::Set) return std::nullopt;
  return f;
}

std::string Described(std::string_view utf8Char) { return "\"" + std::string(utf8Char) + "\""; }

}  // namespace

std::string StartFontProblem(std::string_view name, std::span<const uint8_t> bytes) {
  const bool system = machine::SameFileName(name, SystemFontName);
  if (!system && !machine::SameFileName(name, StartFontName)) return {};
  const std::string as = std::string(system ? SystemFontName : StartFontName);
  if (bytes.size() < graf::FontHeaderSize)
    return "the program could not start with it as " + as + ": it is too short for a font";
  const graf::FontHeader h = graf::DecodeFontHeader(bytes.data());
  if (system) {
    if (!graf::IsSystemFontHeader(h))
      return "the program could not start with it as " + as + ": it is not an 8 x 8 font of the codes 0 to 255";
  } else if (graf::FontProblem p = graf::CheckFont(h); p != graf::FontProblem::None) {
    return "the program could not start with it as " + as + ": " + graf::FontProblemText(p);
  }
  if (bytes.size() < h.size)
    return "the program could not start with it as " + as + ": " + graf::FontProblemText(graf::FontProblem::ShortFile);
  return {};
}

std::string OpenProblem(std::string_view name, std::span<const uint8_t> bytes) {
  if (name.empty()) return "it has no name";
  // Each character must be one of code page 865, as the editor's texts are.
  std::string cp;
  for (std::size_t i = 0; i < name.size();) {
    const std::size_t start = i;
    auto u = machine::DecodeUtf8(name, i);
    if (!u) return "its name is not valid text";
    auto b = machine::UnicodeToCp865(*u);
    if (!b)
      return Described(name.substr(start, i - start)) + " in its name is not in code page 865, the editor's characters";
    if (!Typeable(*b))
      return Described(name.substr(start, i - start)) + " in its name is no character the editor types into a name";
    cp.push_back(static_cast<char>(*b));
  }
  if (cp[0] == '.') return "a name that starts with a dot is kept for the folder's own files";
  if (auto format = ForeignFormat(cp)) {
    // The editor knows it as BASE.set: that name must be one it takes.
    const std::string base = cp.substr(0, cp.find_last_of('.'));
    if (base.empty()) return "its name has nothing before the ending";
    if (!FitsTheInput(base + std::string(SetSuffix)))
      return "its name is longer than the " + std::to_string(MaxTypedName) + " characters the editor's font name takes";
    try {
      const convert::Source src{std::string(name), std::string(bytes.begin(), bytes.end()), false};
      convert::Settings settings;
      if (convert::ReadFormat(*format, src, settings).glyphs.empty()) return "the font has no glyphs";
    } catch (const convert::Failure& f) {
      return f.message;
    }
    return {};
  }
  if (!EndsWithSet(cp) || cp.size() == SetSuffix.size())
    return "only .set, .bdf, .psf, .psfu and .yaff fonts can be opened";
  if (!FitsTheInput(cp))
    return "its name is longer than the " + std::to_string(MaxTypedName) + " characters the editor's font name takes";
  return StartFontProblem(cp, bytes);
}

}  // namespace hosts::web
