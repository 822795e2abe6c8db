/*
 * Sets up a machine over a temporary folder, feeds it keys and reads its text screen back. Named
 * keys, typed characters and raw events all end in machine::PushKey, and Press sorts its strings
 * among the three.
 */
#include "tests/support/rig.h"

#include <stdexcept>

#include "machine/memory.h"

namespace testsupport {

namespace fs = std::filesystem;

Rig::Rig(machine::Config config, bool withFonts) {
  config.dir = dir.path;
  machine::Reset(m, config);
  machine::Select(m);
  if (withFonts) {
    for (const char* name : {"8x8font.SET", "normal.set"}) {
      std::error_code ec;
      // With ec given a failed copy does not throw; the folder then lacks that font.
      fs::copy_file(FontsDir() / name, dir.path / name, ec);
    }
  }
}

void Rig::Select() { machine::Select(m); }

void Rig::Key(std::string_view name) {
  auto k = machine::FindNamedKey(name);
  if (!k) throw std::invalid_argument(std::string("no key named ") + std::string(name));
  machine::PushKey(m, k->ch, k->scan);
}

void Rig::Type(std::string_view cp865) {
  for (char c : cp865) {
    auto b = static_cast<uint8_t>(c);
    machine::PushKey(m, b, machine::ScanForChar(b));
  }
}

void Rig::Event(uint8_t ch, uint8_t scan) { machine::PushKey(m, ch, scan); }

void Rig::Press(std::initializer_list<std::string_view> keys) {
  for (std::string_view k : keys) {
    if (machine::FindNamedKey(k)) {
      Key(k);
    } else if (k.size() == 2 && k[0] == '@') {
      // The byte after @ is itself the scan code: "@H" pushes 0 and 0x48.
      Event(0, static_cast<uint8_t>(k[1]));
    } else if (k.size() == 2 && k[0] == '^' && k[1] >= 'A' && k[1] <= 'Z') {
      // "^C" gives the code 'C' - '@' = 3 and the scan code at index 2.
      Event(static_cast<uint8_t>(k[1] - '@'), machine::LetterScans[static_cast<std::size_t>(k[1] - 'A')]);
    } else {
      Type(k);
    }
  }
}

std::string Rig::TextRow(int row) const {
  std::string s;
  for (int col = 0; col < 80; ++col) s += static_cast<char>(machine::TextCell(m, col, row).ch);
  return s;
}

uint8_t Rig::TextAttr(int col, int row) const {
  if (m.config.vpcQueue)
    return m.memory[(machine::VpcTextSegment << 4) + static_cast<uint32_t>(row * 160 + col * 2 + 1)];
  // Two bytes a cell, the attribute second: at a stride of 160, column 3 of row 2 lies at 320 + 6
  // + 1 = 327.
  return m.memory[(static_cast<uint32_t>(m.config.textSegment) << 4) +
                  static_cast<uint32_t>(row * m.config.textLineStride + col * 2 + 1)];
}

}  // namespace testsupport
