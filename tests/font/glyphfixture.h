// The fixture of the glyph tests: a started machine with its font table, the
// frame buffer's layout, and a font of any shape in slot 1.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "font/fonttable.h"
#include "graf/init.h"
#include "machine/machine.h"
#include "tests/font/fontbytes.h"
#include "tests/support/framelayout.h"
#include "tests/support/rig.h"

namespace fonttest {

class GlyphFixture : public ::testing::Test {
 protected:
  testsupport::Rig rig;
  testsupport::FrameLayout lay{};

  void Start() {
    rig.StartGraf();
    font::InitFontTable();
    lay = testsupport::FrameLayoutOf(rig.m);
  }
  // The machine reset to the small screen, then started.
  void StartOnTheSmallScreen() {
    machine::Config small = rig.m.config;
    small.largeScreen = false;
    machine::Reset(rig.m, small);
    Start();
  }
  // Loads a font of shape s, byte(code, i) its glyph bytes, into slot 1 and
  // selects it.
  void UseFontOf(const Shape& s, const std::function<uint8_t(int code, int i)>& byte) {
    testsupport::WriteFile(rig.Path("slot1.set"), FontFile(s, byte));
    bool failed = true;
    font::LoadFont(1, "slot1.set", failed);
    ASSERT_FALSE(failed);
    font::SelectFont(1);
  }
};

}  // namespace fonttest
