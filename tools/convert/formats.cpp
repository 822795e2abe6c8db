#include "tools/convert/formats.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace convert {

namespace {

struct FormatNames {
  const char* name;
  Format format;
};

constexpr std::array<FormatNames, 10> Names = {{
    {"set", Format::Set},
    {"bdf", Format::Bdf},
    {"psf", Format::Psf2},
    {"psf2", Format::Psf2},
    {"psfu", Format::Psf2},
    {"psf1", Format::Psf1},
    {"png", Format::Png},
    {"yaff", Format::Yaff},
    {"h", Format::CSource},
    {"c", Format::CSource},
}};

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

std::string Num(long long n) { return std::to_string(n); }

// Whether every glyph of the list spans the same pixels across (or up and
// down): then the font's shape, not one glyph, makes the cell.
bool Uniform(const std::vector<const Glyph*>& glyphs, bool across) {
  return std::all_of(glyphs.begin(), glyphs.end(), [&](const Glyph* g) {
    const Glyph* f = glyphs.front();
    return across ? g->xoff == f->xoff && g->bitmap.width == f->bitmap.width && g->advance == f->advance
                  : g->yoff == f->yoff && g->bitmap.height == f->bitmap.height;
  });
}

std::string Reach(const Glyph* g, const std::vector<const Glyph*>& glyphs, bool across) {
  if (!g || Uniform(glyphs, across)) return "";
  const int from = across ? g->xoff : g->yoff;
  const int to = across ? std::max(from + g->bitmap.width, g->advance) : from + g->bitmap.height;
  return " (glyph " + GlyphLabel(*g) + " reaches from " + Num(from) + " to " + Num(to) +
         (across ? " across the origin)" : " around the baseline)");
}

}  // namespace

std::optional<Format> FormatByName(std::string_view name) {
  const std::string lower = Lower(name);
  for (const FormatNames& n : Names) {
    if (lower == n.name) return n.format;
  }
  return std::nullopt;
}

bool IsGzipPath(std::string_view path) { return EndsWith(Lower(path), ".gz"); }

std::optional<Format> FormatOfPath(std::string_view path) {
  std::string lower = Lower(path);
  if (EndsWith(lower, ".gz")) lower.resize(lower.size() - 3);
  const std::size_t slash = lower.find_last_of('/');
  const std::size_t dot = lower.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::nullopt;
  return FormatByName(std::string_view(lower).substr(dot + 1));
}

const char* FormatName(Format f) {
  switch (f) {
    case Format::Set:
      return ".set";
    case Format::Bdf:
      return "BDF";
    case Format::Psf1:
      return "PSF 1";
    case Format::Psf2:
      return "PSF 2";
    case Format::Png:
      return "PNG sheet";
    case Format::Yaff:
      return "yaff";
    case Format::CSource:
      return "C source";
  }
  return "?";
}

bool CanRead(Format f) { return f != Format::CSource; }

void Complete(Font& font, const Settings& s) {
  if (font.baselineGuessed && !font.glyphs.empty()) {
    const int width = font.glyphs.front().bitmap.width;
    const int height = font.glyphs.front().bitmap.height;
    if (s.descent && *s.descent > height) {
      Fail(ExitUsage, "--descent " + Num(*s.descent) + " is more than the glyphs' height " + Num(height));
    }
    PlaceCells(font, width, height, s.descent ? *s.descent : GuessDescent(font, height));
    font.baselineGuessed = !s.descent;
  }
  if (font.byteCoded && s.encoding != Encoding::None && !CarriesUnicode(font)) {
    for (Glyph& g : font.glyphs) {
      if (!g.code || *g.code > 255) continue;
      if (auto u = ToUnicode(s.encoding, static_cast<uint8_t>(*g.code))) {
        g.unicode.push_back(std::u32string(1, *u));
      }
    }
    if (font.charset.empty()) font.charset = EncodingName(s.encoding);
  }
}

Cell OutputCell(const Font& font, const std::vector<const Glyph*>& glyphs, const Settings& s,
                const char* format, int maxWidth, int maxHeight) {
  const Cell c = CellOf(font, glyphs);
  if (c.width > maxWidth || c.height > maxHeight) {
    std::string culprit;
    if (c.width > maxWidth) culprit += Reach(c.widest, glyphs, true);
    if (c.height > maxHeight) culprit += Reach(c.tallest, glyphs, false);
    FailFont(s.output, "the glyphs need a cell of " + Num(c.width) + " x " + Num(c.height) + " pixels" +
                           culprit + "; " + format + " holds at most " + Num(maxWidth) + " x " +
                           Num(maxHeight));
  }
  if (c.width <= 0 || c.height <= 0) {
    FailFont(s.output, "the glyphs make a cell of " + Num(c.width) + " x " + Num(c.height) +
                           " pixels: they have no pixels, advance, ascent or descent to size it by");
  }
  const std::size_t bytes =
      glyphs.size() * static_cast<std::size_t>(RowBytes(c.width)) * static_cast<std::size_t>(c.height);
  if (bytes > MaxOutputBytes) {
    FailFont(s.output, Num(static_cast<long long>(glyphs.size())) + " glyphs of " + Num(c.width) + " x " +
                           Num(c.height) + " pixels would take " + Num(static_cast<long long>(bytes)) +
                           " bytes, more than " + Num(static_cast<long long>(MaxOutputBytes)));
  }
  return c;
}

std::string StemOf(std::string_view path) {
  std::string name(path);
  const std::size_t slash = name.find_last_of('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  for (;;) {
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || dot == 0) break;
    const std::string ext = Lower(std::string_view(name).substr(dot + 1));
    if (ext != "gz" && !FormatByName(ext)) break;
    name.resize(dot);
  }
  return name.empty() ? "font" : name;
}

}  // namespace convert
