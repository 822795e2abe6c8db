/*
 * Feeds raw terminal bytes to hosts::DecodeTerminalInput and compares the key events it returns.
 * The decoder works on the caller's string in place: decoded bytes leave it, and with flush false
 * an unfinished sequence stays there for the next call to complete. With flush true nothing is
 * waited for, so a lone ESC becomes the Esc key.
 */
#include <gtest/gtest.h>

#include "hosts/terminal/termkeys.h"

namespace {

using Keys = std::vector<std::tuple<bool, int, int>>;  // break, char, scan

// Takes the bytes by value because the decoder alters its string, which leaves the const table of
// cases untouched. The view and rewind fields are dropped here, so tests of those call the decoder
// directly.
Keys Decode(std::string bytes, bool flush = true) {
  Keys k;
  for (const auto& t : hosts::DecodeTerminalInput(bytes, flush)) k.emplace_back(t.ctrlBreak, t.ch, t.scan);
  return k;
}

TEST(TerminalKeys, SequencesBecomePcEvents) {
  // The case with a NUL gives its length, 6, since a plain literal would end at the NUL and lose
  // the '!' that must survive.
  const std::vector<std::pair<std::string, Keys>> cases = {
      {"a\xC3\xA6Z9 ", {{false, 'a', 0x1E}, {false, 145, 0}, {false, 'Z', 0x2C}, {false, '9', 0x0A}, {false, ' ', 0x39}}},
      {"\r\t\x7F\x08", {{false, 13, 0x1C}, {false, 9, 0x0F}, {false, 8, 0x0E}, {false, 8, 0x0E}}},
      {"\x01\x03\x1A", {{false, 1, 0x1E}, {false, 3, 0x2E}, {false, 26, 0x2C}}},
      {"\x1C", {{true, 0, 0}}},  // Ctrl+\ is Ctrl-Break
      {"\x1b[A\x1b[B\x1b[C\x1b[D\x1bOA", {{false, 0, 0x48}, {false, 0, 0x50}, {false, 0, 0x4D}, {false, 0, 0x4B}, {false, 0, 0x48}}},
      {"\x1b[H\x1b[F\x1b[1~\x1b[4~\x1bOH\x1b[7~\x1b[8~", {{false, 0, 0x47}, {false, 0, 0x4F}, {false, 0, 0x47}, {false, 0, 0x4F},
                                                          {false, 0, 0x47}, {false, 0, 0x47}, {false, 0, 0x4F}}},
      {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {{false, 0, 0x52}, {false, 0, 0x53}, {false, 0, 0x49}, {false, 0, 0x51}}},
      {"\x1bOP\x1bOS\x1b[15~\x1b[21~\x1b[11~\x1b[[E", {{false, 0, 0x3B}, {false, 0, 0x3E}, {false, 0, 0x3F}, {false, 0, 0x44},
                                                      {false, 0, 0x3B}, {false, 0, 0x3F}}},
      {"\x1b[1;5A\x1b[24;5~", {{false, 0, 0x48}, {true, 0, 0}}},  // modifiers; Ctrl+F12 breaks
      {"\x1b\x1b[A\x1bx", {{false, 27, 0x01}, {false, 0, 0x48}, {false, 27, 0x01}, {false, 'x', 0x2D}}},
      {"\x1b[?1;2c\x1b[99~q", {{false, 'q', 0x10}}},  // unknown sequences vanish whole
      {std::string("\xE2\x82\xAC\xFF\x00!", 6), {{false, '!', 0}}},   // not in the code page, not UTF-8, NUL
  };
  for (const auto& [bytes, want] : cases) EXPECT_EQ(Decode(bytes), want) << testing::PrintToString(bytes);
}

TEST(TerminalKeys, TheHostsViewKeysAreNoPcEvents) {
  // The number after the semicolon is one plus Shift 1, Alt 2 and Ctrl 4. So 3 is Alt, 7 is
  // Ctrl+Alt (1 + 2 + 4), which still moves the view, and 2 is Shift, which does not.
  std::string in = "\x1b[23~\x1b[1;3A\x1b[1;3B\x1b[1;3C\x1b[1;3D\x1b[1;7D\x1b[1;2Aa";
  auto keys = hosts::DecodeTerminalInput(in, true);
  using V = hosts::ViewKey;
  const std::vector<V> want = {V::Overview, V::Up, V::Down, V::Right, V::Left, V::Left, V::None, V::None};
  // Stops the test on a wrong count, as the indexing below would otherwise run past the end.
  ASSERT_EQ(keys.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(keys[i].view, want[i]) << i;
  EXPECT_EQ(keys[6].scan, 0x48);  // Shift+Up is Up
  EXPECT_EQ(keys[7].ch, 'a');
}

TEST(TerminalKeys, TheRewindKeysAreNoPcEvents) {
  // Alt+Backspace (ESC DEL, or ESC BS) undoes; F12, and Alt+Shift+Backspace
  // where the terminal reports Backspace with its modifiers, redo.
  std::string in = "\x1b\x7f\x1b\x08\x1b[24~\x1b[127;4u\x1b[127;3u\x1b[127u\x7f";
  auto keys = hosts::DecodeTerminalInput(in, true);
  // -1 is undo, 1 redo, 0 neither. In the input, 127;4 is Alt+Shift (1 + 2 + 1) and gives 1, while
  // 127;3 is Alt alone and gives -1.
  const std::vector<int> want = {-1, -1, 1, 1, -1, 0, 0};
  ASSERT_EQ(keys.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(keys[i].rewind, want[i]) << i;
  EXPECT_EQ(keys[5].ch, 8);  // Backspace without Alt stays Backspace
  EXPECT_EQ(keys[6].ch, 8);
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(keys[i].scan, 0) << i;
}

TEST(TerminalKeys, AnUnfinishedSequenceWaitsForItsRest) {
  std::string pending = "a\x1b[";
  EXPECT_EQ(hosts::DecodeTerminalInput(pending, false).size(), 1u);
  EXPECT_EQ(pending, "\x1b[");
  // Completes ESC [ 6 ~, Page Down, and adds an ESC that could itself begin a sequence, so it must
  // stay pending.
  pending += "6~\x1b";
  auto keys = hosts::DecodeTerminalInput(pending, false);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].scan, 0x51);
  EXPECT_EQ(pending, "\x1b");
  // Nothing more came in time: the ESC was the Esc key.
  keys = hosts::DecodeTerminalInput(pending, true);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].ch, 27);
  EXPECT_EQ(pending, "");
  pending = "\xC3";  // half of æ
  // A UTF-8 lead byte waits like an escape sequence instead of being dropped as invalid.
  EXPECT_TRUE(hosts::DecodeTerminalInput(pending, false).empty());
  pending += "\xA6";
  keys = hosts::DecodeTerminalInput(pending, false);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].ch, 145);
}

}  // namespace
