// The console fonts of console-setup-linux whose every glyph has a character
// (most of them) to TrueType fonts, as
// tegn-convert does it (read the .psf.gz, outlines and strike; and with the
// file written whole and synced, ConsoleFontsToTtfFiles), against FontForge importing the same fonts as BDF and
// generating a TrueType font of each, all of them in one FontForge process
// so that its start-up counts once. Goal: at least 50 times faster a font.
// FontForge's fonts are read back after its first run: each character must
// have the same pixels in its strike as in the console font, or FontForge is
// left out. It writes the strike alone, with no outlines, so it does less
// than tegn-convert, which writes both.
// Without the fonts, or without FontForge (apt-get install fontforge-nox),
// the benchmark says so and measures nothing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tools/convert/files.h"
#include "tools/convert/tool.h"

namespace {

namespace fs = std::filesystem;

struct Corpus {
  std::vector<fs::path> fonts;  // the console fonts
  fs::path work;                // a folder of its own: BDF copies, outputs, the script
  bool fontforge = false;
};

const Corpus& TheCorpus() {
  static const Corpus corpus = [] {
    Corpus c;
    std::error_code ec;
    // The fonts whose every glyph has a character: FontForge places a glyph
    // of none (a BDF ENCODING -1) at a code of its own, over another glyph.
    for (const auto& e : fs::directory_iterator("/usr/share/consolefonts", ec)) {
      if (!e.path().string().ends_with(".psf.gz")) continue;
      const convert::Font f = convert::ReadFontFile(e.path().string(), std::nullopt, convert::Settings{});
      if (std::all_of(f.glyphs.begin(), f.glyphs.end(), [](const convert::Glyph& g) { return !g.unicode.empty(); }))
        c.fonts.push_back(e.path());
    }
    std::sort(c.fonts.begin(), c.fonts.end());
    std::string dir = (fs::temp_directory_path() / "tegn-sfnt-bench-XXXXXX").string();
    if (!mkdtemp(dir.data())) return c;
    c.work = dir;
    std::ofstream script(c.work / "ttf.pe");
    script << "i = 1\n"
              "while (i < $argc)\n"
              "  New()\n"
              "  Import($argv[i])\n"
              "  Generate($argv[i] + \".ttf\", \"ttf\")\n"
              "  Close()\n"
              "  i++\n"
              "endloop\n";
    std::ofstream list(c.work / "fonts");
    for (std::size_t i = 0; i < c.fonts.size(); ++i) {
      // The same font as BDF, for FontForge to import.
      convert::Settings s;
      s.output = (c.work / (std::to_string(i) + ".bdf")).string();
      const convert::Font font = convert::ReadFontFile(c.fonts[i].string(), std::nullopt, s);
      std::vector<std::string> notes;
      convert::WriteWhole(s.output, convert::FontFileBytes(font, convert::Format::Bdf, s, notes));
      list << " '" << s.output << "'";
    }
    c.fontforge = std::system("command -v fontforge >/dev/null 2>&1") == 0;
    return c;
  }();
  return corpus;
}

struct Cleanup {
  ~Cleanup() {
    std::error_code ec;
    if (!TheCorpus().work.empty()) fs::remove_all(TheCorpus().work, ec);
  }
} cleanup;

// The fonts converted, each read from its file; written durably (the
// tool's write-then-rename) when the case says so.
void Convert(benchmark::State& state, bool write) {
  const Corpus& c = TheCorpus();
  if (c.fonts.empty()) {
    state.SkipWithError("console-setup-linux is not installed (no /usr/share/consolefonts/*.psf.gz)");
    return;
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < c.fonts.size(); ++i) {
      convert::Settings s;
      s.output = (c.work / (std::to_string(i) + ".ttf")).string();
      const convert::Font font = convert::ReadFontFile(c.fonts[i].string(), std::nullopt, s);
      std::vector<std::string> notes;
      const std::string ttf = convert::FontFileBytes(font, convert::Format::Ttf, s, notes);
      bytes += ttf.size();
      if (write) convert::WriteWhole(s.output, ttf);
    }
  }
  benchmark::DoNotOptimize(bytes);
  state.counters["fonts"] = benchmark::Counter(static_cast<double>(c.fonts.size()),
                                               benchmark::Counter::kIsIterationInvariantRate);
}

void ConsoleFontsToTtf(benchmark::State& state) { Convert(state, false); }
void ConsoleFontsToTtfFiles(benchmark::State& state) { Convert(state, true); }

// A glyph's set pixels from its origin, x to the right and y upwards.
std::set<std::pair<int, int>> PixelsOf(const convert::Glyph& g) {
  std::set<std::pair<int, int>> out;
  for (int y = 0; y < g.bitmap.height; ++y)
    for (int x = 0; x < g.bitmap.width; ++x)
      if (convert::Pixel(g.bitmap, x, y)) out.insert({g.xoff + x, g.yoff + g.bitmap.height - 1 - y});
  return out;
}

// FontForge's TrueType fonts read back beside the console fonts: every
// character of each has the same pixels in FontForge's strike (up to one
// shift of the whole font). Empty when they agree, else what differs.
std::string SameStrikes(const Corpus& c) {
  for (std::size_t i = 0; i < c.fonts.size(); ++i) {
    convert::Settings s;
    const convert::Font ours = convert::ReadFontFile(c.fonts[i].string(), std::nullopt, s);
    s.size = ours.ascent + ours.descent;
    const fs::path theirsPath = c.work / (std::to_string(i) + ".bdf.ttf");
    convert::Font theirs;
    try {
      theirs = convert::ReadFontFile(theirsPath.string(), std::nullopt, s);
    } catch (const std::exception& e) {
      return theirsPath.filename().string() + ": " + e.what();
    }
    std::map<std::u32string, const convert::Glyph*> byChar;
    for (const convert::Glyph& g : theirs.glyphs)
      for (const std::u32string& u : g.unicode) byChar.emplace(u, &g);
    std::optional<std::pair<int, int>> shift;
    for (const convert::Glyph& g : ours.glyphs) {
      if (g.unicode.empty()) continue;
      auto it = byChar.find(g.unicode.front());
      if (it == byChar.end()) return c.fonts[i].filename().string() + ": a character missing";
      const auto a = PixelsOf(g), b = PixelsOf(*it->second);
      if (a.size() != b.size()) return c.fonts[i].filename().string() + ": a glyph's pixels differ";
      if (a.empty()) continue;
      const std::pair<int, int> d{b.begin()->first - a.begin()->first, b.begin()->second - a.begin()->second};
      if (!shift) shift = d;
      if (d != *shift) return c.fonts[i].filename().string() + ": a glyph's pixels differ";
      for (auto [x, y] : a)
        if (!b.contains({x + d.first, y + d.second})) return c.fonts[i].filename().string() + ": a glyph's pixels differ";
    }
  }
  return {};
}

void ConsoleFontsToTtf_ref(benchmark::State& state) {
  const Corpus& c = TheCorpus();
  if (c.fonts.empty() || !c.fontforge) {
    state.SkipWithError(c.fonts.empty() ? "console-setup-linux is not installed"
                                        : "FontForge is not installed (apt-get install fontforge-nox)");
    return;
  }
  std::ifstream in(c.work / "fonts");
  const std::string files((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string command =
      "fontforge -lang=ff -script '" + (c.work / "ttf.pe").string() + "'" + files + " >/dev/null 2>&1";
  bool checked = false;
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("FontForge failed");
      return;
    }
    if (!checked) {
      state.PauseTiming();
      checked = true;
      if (std::string why = SameStrikes(c); !why.empty()) {
        state.SkipWithError(("left out: FontForge did other work: " + why).c_str());
        return;
      }
      state.ResumeTiming();
    }
  }
  state.counters["fonts"] = benchmark::Counter(static_cast<double>(c.fonts.size()),
                                               benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK(ConsoleFontsToTtf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(ConsoleFontsToTtfFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(ConsoleFontsToTtf_ref)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_MAIN();
