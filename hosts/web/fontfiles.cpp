#include "hosts/web/fontfiles.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

#include "hosts/core/openfont.h"
#include "machine/codepage.h"
#include "tools/convert/errors.h"
#include "tools/convert/formats.h"
#include "tools/convert/inplace.h"

namespace hosts::web {
namespace {

namespace fs = std::filesystem;

struct Fonts {
  std::string folder;
  std::optional<OpenedFont> open;  // the font last read as BASE.set
};

// The name the program knows a file of the folder by, when it is a font the
// page edits where it stands: "BASE.set" (code page 865); empty otherwise.
std::string ShownAs(const fs::path& file) {
  const std::string utf8 = file.filename().string();
  const auto f = convert::FormatOfPath(utf8);
  if (!f || *f == convert::Format::Set || !convert::RewritesInPlace(*f)) return {};
  const std::size_t dot = utf8.find_last_of('.');
  if (dot == 0 || dot == std::string::npos) return {};
  auto cp = machine::Utf8ToCp865(utf8.substr(0, dot) + ".set");
  return cp ? *cp : std::string();
}

// Whether the folder has a file the machine would open under the name.
bool HasOwn(const Fonts& fonts, std::string_view name) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(fonts.folder, ec)) {
    auto have = machine::Utf8ToCp865(entry.path().filename().string());
    if (have && machine::SameFileName(*have, name)) return true;
  }
  return false;
}

// The font file of the folder shown as the name, if any.
std::optional<fs::path> FontFileOf(const Fonts& fonts, std::string_view name) {
  if (HasOwn(fonts, name)) return std::nullopt;  // a .set file of the name comes first
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(fonts.folder, ec)) {
    const std::string shown = ShownAs(entry.path());
    if (!shown.empty() && machine::SameFileName(shown, name)) return entry.path();
  }
  return std::nullopt;
}

bool IsOpen(const Fonts& fonts, std::string_view name) {
  if (!fonts.open) return false;
  const std::string shown = ShownAs(fs::path(fonts.open->choice.path));
  return !shown.empty() && machine::SameFileName(shown, name);
}

}  // namespace

machine::HostFolder FontFiles(const std::string& folder, std::function<void(const std::string&)> saved,
                              std::function<void(const std::string&)> report) {
  auto fonts = std::make_shared<Fonts>();
  fonts->folder = folder;
  machine::HostFolder h;
  h.read = [fonts, report](std::string_view name) -> std::optional<std::string> {
    const auto file = FontFileOf(*fonts, name);
    if (!file) return std::nullopt;
    try {
      fonts->open = OpenFontFile({file->string(), std::nullopt, std::nullopt});
      return fonts->open->setBytes;
    } catch (const convert::Failure& f) {
      if (report) report(f.message);
      fonts->open.reset();
      return std::nullopt;
    }
  };
  h.takes = [fonts](std::string_view name) { return IsOpen(*fonts, name) && FontFileOf(*fonts, name).has_value(); };
  h.write = [fonts, saved, report](std::string_view name, const std::string& bytes) -> uint16_t {
    std::string why;
    const uint16_t e = SaveProgramFile(*fonts->open, name, bytes, why);
    if (e != 0) {
      if (report) report(why);  // the editor rings the bell
      return e;
    }
    if (saved) saved(fonts->open->choice.path);
    return 0;
  };
  return h;
}

std::string FontAs(std::string_view name, std::string_view bytes, bool ttf, std::string& why) {
  const auto format = convert::FormatOfPath(name);
  if (!format || !convert::RowOf(*format).read) {
    why = std::string(name) + ": not a font the page reads";
    return {};
  }
  try {
    convert::Settings s;
    s.output = std::string(name);
    convert::Font font = convert::ReadFormat(*format, convert::Source{std::string(name), std::string(bytes), false}, s);
    convert::Complete(font, s);
    std::vector<std::string> notes;
    return convert::WriteFormat(ttf ? convert::Format::Ttf : convert::Format::Bdf, font, s, notes);
  } catch (const convert::Failure& f) {
    why = f.message;
  } catch (const std::bad_alloc&) {
    why = std::string(name) + ": out of memory";
  }
  return {};
}

}  // namespace hosts::web
