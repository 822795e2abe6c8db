#include "tests/fuzz/fuzzsupport.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "graf/fontheader.h"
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

void WriteFile(const fs::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool IsTemporary(const fs::path& p) { return outfile::IsTemporaryName(p.filename().string()); }

machine::Machine& FreshMachine() {
  static machine::Machine m;
  machine::Config c;
  c.dir = Folder();
  machine::Reset(m, c);
  machine::Select(m);
  return m;
}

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
