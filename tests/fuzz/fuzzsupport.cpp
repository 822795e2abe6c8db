/*
 * Supplies the font folders, machines and snapshots that each run starts from. One machine works
 * on a temporary disk folder and is reset on every call; the other works on a folder in memory and
 * is laid out once. For the second, Take is called inside a first run after start-up, and Restore
 * then puts that state back before each input. A snapshot holds no files, so ResetMemoryFolder
 * must put the fonts back separately.
 */
#include "tests/fuzz/fuzzsupport.h"

#include <unistd.h>

#include <cstring>

#include "graf/fontheader.h"
#include "machine/files.h"
#include "tools/outfile/outfile.h"

namespace fuzzsupport {

namespace fs = std::filesystem;

const fs::path& Folder() {
  static const fs::path folder = [] {
    std::string tmpl = (fs::temp_directory_path() / "tegn-fuzz-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) std::abort();
    fs::path p(tmpl);
    for (const char* name : {"8x8font.SET", "normal.set"})
      fs::copy_file(fs::path(FONTS_DIR) / name, p / name, fs::copy_options::overwrite_existing);
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(Folder(), ec);
    });
    return p;
  }();
  return folder;
}

void CleanFolder() {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(Folder(), ec)) {
    auto name = e.path().filename().string();
    if (name != "8x8font.SET") fs::remove_all(e.path(), ec);
  }
  fs::copy_file(fs::path(FONTS_DIR) / "normal.set", Folder() / "normal.set",
                fs::copy_options::overwrite_existing, ec);
}

bool IsTemporary(const fs::path& p) { return outfile::IsTemporaryName(p.filename().string()); }

// Every call resets and returns the same machine, so a reference from an earlier call sees the new
// state.
machine::Machine& FreshMachine() {
  static machine::Machine m;
  machine::Config c;
  c.dir = Folder();
  machine::Reset(m, c);
  machine::Select(m);
  return m;
}

namespace {

const std::map<std::string, std::string>& ShippedFonts() {
  static const std::map<std::string, std::string> fonts = [] {
    std::map<std::string, std::string> f;
    for (const char* name : {"8x8font.SET", "normal.set"}) f[name] = ReadFile(fs::path(FONTS_DIR) / name);
    return f;
  }();
  return fonts;
}

}  // namespace

machine::MemoryFolder& Memory() {
  static machine::MemoryFolder folder{ShippedFonts()};
  return folder;
}

void ResetMemoryFolder() {
  auto& files = Memory().files;
  if (files.size() == 2) {
    // The usual case: only the shipped fonts' bytes can have changed.
    for (const auto& [name, bytes] : ShippedFonts()) {
      // Comparing first avoids copying bytes that did not change. A missing name means another
      // file took its place, and the full copy below puts that right.
      auto it = files.find(name);
      if (it == files.end()) break;
      if (it->second != bytes) it->second = bytes;
    }
    if (files.size() == 2 && files.count("normal.set") && files.count("8x8font.SET")) return;
  }
  files = ShippedFonts();
}

machine::Machine& MemoryMachine() {
  // Laid out once: every input's Restore puts the snapshot's state over it.
  static machine::Machine& m = [] () -> machine::Machine& {
    static machine::Machine built;
    machine::Config c;
    c.memoryFolder = &Memory();
    machine::Reset(built, c);
    return built;
  }();
  // Selected on each call, because FreshMachine may have selected its own machine in between.
  machine::Select(m);
  return m;
}

void Take(Snapshot& s) {
  machine::Machine& m = machine::M();
  if (!m.files.empty()) {
    for (auto* f : m.files)
      if (f) std::abort();  // a snapshot cannot hold an open file
  }
  s.machine = m;
  s.memory = std::vector<uint8_t>(s.machine.memory);
  // The bytes now live in s.memory, so Restore can assign the machine without copying its whole
  // memory.
  s.machine.memory = machine::Memory{};
  s.machine.files.clear();
  s.console = screen::C;
  s.graf = graf::G;
  s.font = font::F;
  s.menu = menu::Mn;
  s.editor = editor::E;
  s.taken = true;
}

// Open files are closed first, as the assignment overwrites their list. The memory buffer is moved
// out before it and back afterwards, so it is reused. The assignment also replaces m.poll, so a
// caller sets that after this call.
void Restore(const Snapshot& s, machine::Machine& m, bool wholeMemory) {
  machine::CloseAll(m);
  machine::Memory memory = std::move(m.memory);
  m = s.machine;
  if (memory.size() != s.memory.size()) {
    memory = s.memory;
  } else if (wholeMemory) {
    std::memcpy(memory.data(), s.memory.data(), memory.size());
  } else {
    std::memcpy(memory.data(), s.memory.data(), machine::HeapStart);
    for (const auto& b : s.machine.allocated)
      std::memcpy(memory.data() + b.start, s.memory.data() + b.start, b.size);
  }
  m.memory = std::move(memory);
  screen::C = s.console;
  graf::G = s.graf;
  font::F = s.font;
  menu::Mn = s.menu;
  editor::E = s.editor;
  machine::Select(m);
}

// The length is checked before the header is decoded. Padding after the font is accepted: a size
// word of 2055 passes with 2176 bytes, 17 records of 128, but not with 2055.
std::string CheckSetFile(std::string_view bytes) {
  if (bytes.size() < graf::FontHeaderSize) return "shorter than a header";
  const graf::FontHeader h = graf::DecodeFontHeader(reinterpret_cast<const uint8_t*>(bytes.data()));
  if (h.last < h.first) return "last code beyond 255";
  auto p = graf::CheckFont(h);
  if (p != graf::FontProblem::None) return graf::FontProblemText(p);
  if (bytes.size() < h.size) return "shorter than its size word";
  if (bytes.size() % 128 != 0) return "not whole records";
  return {};
}

}  // namespace fuzzsupport
