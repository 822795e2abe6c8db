#include <gtest/gtest.h>

#include <string>

#include "graf/keys.h"
#include "graf/state.h"
#include "tests/support/rig.h"
#include "tests/support/casename.h"

namespace {

using graf::G;

struct KeyCase {
  const char* name;
  uint8_t ch, scan;  // the event the keyboard delivers
  uint8_t lastKey, prefix;
};

// clang-format off
const KeyCase keyCases[] = {
    {"LetterA",       'a',  0x1E,  97,  0},
    {"DanishOe",     0x9B,  0,    155,  0},
    {"CapitalH",      'H',  0x23,  72,  0},   // reads as Up to a caller that ignores the prefix
    {"Space",         ' ',  0x39,  32,  0},
    {"TypedDel127",   127,  0,    127,  0},   // an ordinary character, not a Backspace
    {"UpKey",           0,  0x48,  72, 27},
    {"CtrlE",           5,  0x12,  72, 27},
    {"CtrlA",           1,  0x1E,  71, 27},
    {"CtrlC",           3,  0x2E,  81, 27},
    {"PgDn",            0,  0x51,  81, 27},
    {"EmptyEvent",      0,  0,     81, 27},   // the console reads it as 3
    {"CtrlD",           4,  0x20,  77, 27},
    {"CtrlF",           6,  0x21,  79, 27},
    {"CtrlG",           7,  0x22,  83, 27},
    {"CtrlR",          18,  0x13,  73, 27},
    {"CtrlS",          19,  0x1F,  75, 27},
    {"CtrlV",          22,  0x2F,  82, 27},
    {"CtrlX",          24,  0x2D,  80, 27},
    {"CtrlB",           2,  0x30,   2, 27},
    {"CtrlY",          25,  0x15,  25, 27},
    {"Backspace",       8,  0x0E,   8, 27},
    {"Tab",             9,  0x0F,   9, 27},
    {"Return",         13,  0x1C,  13, 27},
    {"Escape",         27,  0x01,  27, 27},
    {"F1",              0,  0x3B,  59, 27},
    {"Extended127",     0,  127,  127, 27},
    {"ExtendedFive",    0,  5,      5, 27},   // extended codes bypass the control table
};
// clang-format on

class Key : public ::testing::TestWithParam<KeyCase> {};

TEST_P(Key, LastKeyAndPrefix) {
  const KeyCase& t = GetParam();
  testsupport::Rig rig({}, false);
  rig.StartUnits();
  rig.Event(t.ch, t.scan);
  rig.Type("z");
  G.KeyPrefix = 99;
  graf::ReadKeyCode();
  EXPECT_EQ(G.LastKey, t.lastKey);
  EXPECT_EQ(G.KeyPrefix, t.prefix);
  // One key is one event: the next read gets the next key.
  graf::ReadKeyCode();
  EXPECT_EQ(G.LastKey, 'z');
  EXPECT_EQ(G.KeyPrefix, 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, Key, ::testing::ValuesIn(keyCases), testsupport::CaseName{});

}  // namespace
