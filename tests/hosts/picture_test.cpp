// The window host's picture, kept up to date row by row, against the whole
// picture composed afresh from the screen: after every change the target
// must hold exactly the fresh picture, and the rows reported must cover
// every pixel that changed.
#include <gtest/gtest.h>

#include <random>

#include "hosts/core/picture.h"
#include "hosts/core/screenimage.h"
#include "tests/hosts/programs.h"
#include "tests/support/framelayout.h"

namespace {

struct Target {
  hosts::ImageLayout l{};
  int scale = 1;
  int pad = 3;  // pixels beyond each row, to catch a pitch mistaken for the width
  std::vector<uint32_t> px;
  hosts::PictureTarget t;
  Target(const machine::Machine& m, int s, bool bgr) : l(hosts::PictureLayout(m)), scale(s) {
    px.assign(static_cast<std::size_t>((l.width * s + pad) * l.height * s), 0xDEADBEEF);
    t.pixels = reinterpret_cast<uint8_t*>(px.data());
    t.pitch = (l.width * s + pad) * 4;
    t.scale = s;
    if (bgr) {
      t.redShift = 0;
      t.blueShift = 16;
      t.opaque = 0xFF000000;
    }
  }
  uint32_t At(int x, int y) const {  // as 0xRRGGBB
    uint32_t v = px[static_cast<std::size_t>(y * (l.width * scale + pad) + x)];
    return (((v >> t.redShift) & 0xFF) << 16) | (((v >> t.greenShift) & 0xFF) << 8) | ((v >> t.blueShift) & 0xFF);
  }
};

// Every pixel of the target against Compose; the rows that differ from
// `before` must lie in the spans.
void Check(const machine::Machine& m, bool blinkOff, const Target& t, const std::vector<hosts::RowSpan>& spans,
           std::vector<uint32_t>& before, const std::string& what) {
  std::vector<uint32_t> want;
  hosts::Compose(hosts::Capture(m), blinkOff, want);
  ASSERT_EQ(want.size(), static_cast<std::size_t>(t.l.width * t.l.height));
  int wrong = 0, uncovered = 0;
  for (int y = 0; y < t.l.height; ++y) {
    bool inSpan = false;
    for (const auto& s : spans) inSpan = inSpan || (y >= s.top && y < s.bottom);
    for (int x = 0; x < t.l.width; ++x) {
      uint32_t w = want[static_cast<std::size_t>(y * t.l.width + x)];
      if (!before.empty() && before[static_cast<std::size_t>(y * t.l.width + x)] != w && !inSpan) ++uncovered;
      for (int j = 0; j < t.scale; ++j)
        for (int i = 0; i < t.scale; ++i) wrong += t.At(x * t.scale + i, y * t.scale + j) != w;
    }
  }
  EXPECT_EQ(wrong, 0) << what;
  EXPECT_EQ(uncovered, 0) << what;
  for (int y = 0; y < t.l.height * t.scale; ++y)
    for (int i = 0; i < t.pad; ++i)
      ASSERT_EQ(t.px[static_cast<std::size_t>(y * (t.l.width * t.scale + t.pad) + t.l.width * t.scale + i)],
                0xDEADBEEF)
          << what << ": a pixel beyond the row was written";
  before = std::move(want);
}

void PutText(machine::Machine& m, int col, int row, uint8_t ch, uint8_t attr) {
  const uint32_t a = hoststest::TextCell(m, col, row);
  m.memory[a] = ch;
  m.memory[a + 1] = attr;
}

TEST(Picture, KeepsTheWholePictureAfterEveryChangeAtEveryScale) {
  struct Case {
    bool large;
    int scale;
    bool bgr;
  };
  for (const Case& c : {Case{true, 1, false}, Case{true, 2, true}, Case{false, 3, false}}) {
    std::string name = std::string(c.large ? "720 x 344" : "560 x 256") + " at " + std::to_string(c.scale);
    machine::Machine m;
    machine::Config cfg;
    cfg.largeScreen = c.large;
    machine::Reset(m, cfg);
    Target t(m, c.scale, c.bgr);
    hosts::PictureState p;
    std::vector<uint32_t> before;
    std::mt19937 rng(7);
    int w = machine::ScreenWidth(m), h = machine::ScreenHeight(m);

    // The text screen: text, a blinking character, the cursor moved and hidden.
    PutText(m, 0, 0, 'k', 0x02);
    Check(m, false, t, hosts::Refresh(p, m, false, t.t), before, name + ": first text");
    PutText(m, 79, 24, 'x', 0x02 | 4 | (3 << 3));
    m.cursorCol = 10;
    m.cursorRow = 12;
    const auto& s1 = hosts::Refresh(p, m, false, t.t);
    EXPECT_TRUE(hosts::Blinking(p));
    EXPECT_EQ(s1.size(), 3u) << name << ": the rows of the old cursor, the new cursor and the changed cell";
    Check(m, false, t, s1, before, name + ": cursor moved, blinking cell");
    Check(m, true, t, hosts::Refresh(p, m, true, t.t), before, name + ": blink off");
    m.cursorShape = 0x2000;
    Check(m, true, t, hosts::Refresh(p, m, true, t.t), before, name + ": cursor hidden");
    EXPECT_TRUE(hosts::Refresh(p, m, true, t.t).empty()) << name << ": nothing changed";

    // Graphics: the pattern, then scattered pixels, one row, a whole screen.
    hoststest::ShowPattern(m);
    Check(m, false, t, hosts::Refresh(p, m, false, t.t), before, name + ": pattern");
    EXPECT_FALSE(hosts::Blinking(p));
    EXPECT_TRUE(hosts::Refresh(p, m, false, t.t).empty()) << name << ": nothing changed";
    for (int round = 0; round < 5; ++round) {
      for (int i = 0; i < 1 + round * 7; ++i)
        hoststest::SetPixel(m, static_cast<int>(rng() % static_cast<unsigned>(w)),
                            static_cast<int>(rng() % static_cast<unsigned>(h)));
      Check(m, false, t, hosts::Refresh(p, m, false, t.t), before, name + ": scattered pixels");
    }
    hoststest::SetPixel(m, w - 1, 0);  // the last byte of the last strip's bottom row
    const auto& s2 = hosts::Refresh(p, m, false, t.t);
    EXPECT_TRUE(s2.empty()) << name << ": already set by the outline";
    const testsupport::FrameLayout lay = testsupport::FrameLayoutOf(m);
    uint8_t* frame = &m.memory[lay.base];
    const uint32_t strip = lay.strip;
    frame[strip * 3 + 2 * 17] ^= 0x10;  // one byte of screen row 17 (from the top)
    const auto& s3 = hosts::Refresh(p, m, false, t.t);
    ASSERT_EQ(s3.size(), 1u) << name;
    EXPECT_EQ(s3[0].top, t.l.graphicsY + 17);
    EXPECT_EQ(s3[0].bottom, t.l.graphicsY + 18);
    Check(m, false, t, s3, before, name + ": one byte");
    for (uint32_t k = 0; k < static_cast<uint32_t>(w / 16); ++k)
      for (uint32_t i = 0; i < 2u * static_cast<uint32_t>(h); ++i) frame[k * strip + i] = static_cast<uint8_t>(rng());
    Check(m, false, t, hosts::Refresh(p, m, false, t.t), before, name + ": whole screen");

    // Back to text, and a new target (a new window surface): drawn in full.
    m.textShown = true;
    Check(m, false, t, hosts::Refresh(p, m, false, t.t), before, name + ": text again");
    std::fill(t.px.begin(), t.px.end(), 0xDEADBEEF);
    hosts::Forget(p);
    const auto& s4 = hosts::Refresh(p, m, false, t.t);
    ASSERT_EQ(s4.size(), 1u);
    EXPECT_EQ(s4[0].top, 0);
    EXPECT_EQ(s4[0].bottom, t.l.height);
    before.clear();
    Check(m, false, t, s4, before, name + ": forgotten");
  }
}

}  // namespace
