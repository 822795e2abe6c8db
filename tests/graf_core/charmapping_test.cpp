/*
 * Checks that direction 1 turns six Danish letters into ASCII signs, that 2 and 7 turn them back,
 * and that 0 changes nothing.
 */
#include <gtest/gtest.h>

#include "graf/charmapping.h"

namespace {

using machine::Str;

TEST(CharMapping, DanishLettersToTheSevenBitPlaces) {
  Str t("\x91\x9B\x86\x92\x9D\x8F ble {x}");  // æøåÆØÅ ble {x}
  graf::ApplyCharMapping(t, 1);
  EXPECT_EQ(t, std::string_view("{|}[\\] ble {x}"));
}

TEST(CharMapping, SevenBitPlacesToDanishLetters) {
  Str t("{|}[\\] x \x91");
  graf::ApplyCharMapping(t, 2);
  EXPECT_EQ(t, std::string_view("\x91\x9B\x86\x92\x9D\x8F x \x91"));
  Str u("[a]");
  graf::ApplyCharMapping(u, 7);  // any direction but 0 and 1 maps back
  // The literal is split because the hex escape would take the letter a as another digit.
  EXPECT_EQ(u, std::string_view("\x92" "a\x8F"));
}

TEST(CharMapping, DirectionZeroAndRoundTrip) {
  const Str original("K\x9B" "benhavn {\x86}");
  Str t = original;
  graf::ApplyCharMapping(t, 0);
  EXPECT_EQ(t, original);
  graf::ApplyCharMapping(t, 1);
  EXPECT_EQ(t, std::string_view("K|benhavn {}}"));
  // Mapping back does not restore the original: its own { returns as \x91.
  graf::ApplyCharMapping(t, 2);
  EXPECT_EQ(t, std::string_view("K\x9B" "benhavn \x91\x86\x86"));
}

}  // namespace
