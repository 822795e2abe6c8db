// Every console font of console-setup-linux to a TrueType font, as
// tegn-convert does it (read the .psf.gz, outlines and strike; and with the
// file written whole and synced, ConsoleFontsToTtfFiles), against FontForge importing the same fonts as BDF and
// generating a TrueType font of each, all of them in one FontForge process
// so that its start-up counts once. Goal: at least 50 times faster a font.
// Without the fonts, or without FontForge (apt-get install fontforge-nox),
// the benchmark says so and measures nothing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
    for (const auto& e : fs::directory_iterator("/usr/share/consolefonts", ec)) {
      if (e.path().string().ends_with(".psf.gz")) c.fonts.push_back(e.path());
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
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("FontForge failed");
      return;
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
