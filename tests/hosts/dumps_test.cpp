/*
 * Checks that the host's text, PBM and PNG dumps match what the machine's memory holds, and that a
 * file is replaced whole or left alone. The screen tests reset a machine and put content on it
 * without running the editor. The text and PBM dumps are compared with expected bytes, while the
 * PNG is decoded by libpng and compared with the machine's own pixels.
 */
#include <gtest/gtest.h>
#include <png.h>

#include "hosts/core/dumps.h"
#include "machine/machine.h"
#include "tests/hosts/programs.h"
#include "tests/support/rig.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;

// Puts a character straight into the machine's text memory with attribute 0x02.
void Put(machine::Machine& m, int col, int row, std::string_view cp865) {
  for (char c : cp865) m.memory[hoststest::TextCell(m, col++, row)] = static_cast<uint8_t>(c);
}

TEST(Dumps, TextDumpShowsTheScreenInUtf8WithGraphicControls) {
  machine::Machine m;
  machine::Reset(m, {});
  Put(m, 0, 0, "Hej \x91\x9B\x86 \x92\x9D\x8F");
  // The length 8 is needed because the string holds a zero byte, where a plain literal would end.
  // That byte comes out as a space.
  Put(m, 3, 1, std::string("\x01\x02\x7F\xC9\xCD\xBB\x00\xFF", 8));
  Put(m, 77, 24, "end");
  Put(m, 10, 12, "   ");  // only spaces: an empty line
  // Rows 2 to 23 give the 22 bare newlines; row 24 fills all 80 columns with 77 spaces and three
  // letters.
  std::string want = "Hej \xC3\xA6\xC3\xB8\xC3\xA5 \xC3\x86\xC3\x98\xC3\x85\n"
                     "   \xE2\x98\xBA\xE2\x98\xBB\xE2\x8C\x82\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 \xC2\xA0\n" +
                     std::string(22, '\n') + std::string(77, ' ') + "end\n";
  EXPECT_EQ(hosts::TextDump(m), want);
}

TEST(Dumps, PbmIsTheFrameBufferTopRowFirst) {
  struct Case {
    bool large;
    std::vector<std::pair<uint32_t, uint8_t>> bytes;  // frame-buffer offset, value
    std::string header;
    std::vector<std::pair<std::size_t, uint8_t>> rows;  // index into the packed rows, value
  };
  // The frame buffer's own addresses of the screen's corners.
  const std::vector<Case> cases = {
      {true, {{687, 0x80}, {686, 0x80}, {1391, 0x80}, {30976, 0x01}}, "P4\n720 344\n",
       {{343 * 90 + 0, 0x80}, {343 * 90 + 1, 0x80}, {343 * 90 + 2, 0x80}, {89, 0x01}}},
      {false, {{511, 0x80}, {17408, 0x01}}, "P4\n560 256\n", {{255 * 70 + 0, 0x80}, {69, 0x01}}},
  };
  for (const Case& c : cases) {
    machine::Machine m;
    machine::Config config;
    config.largeScreen = c.large;
    machine::Reset(m, config);
    // The segment times 16 is a linear address. The offsets in the table fit bytes stored by pairs
    // of columns, the left one second: on the large screen column 0 of row 343 is 2 * 343 + 1 =
    // 687, and column 89 of row 0 is 44 * 704 = 30976.
    for (auto [off, v] : c.bytes) m.memory[(machine::FrameSegmentOf(m) << 4) + off] = v;
    std::string pbm = hosts::PbmDump(m);
    ASSERT_EQ(pbm.substr(0, c.header.size()), c.header);
    std::string rows = pbm.substr(c.header.size());
    std::size_t rowBytes = c.large ? 90 : 70;
    ASSERT_EQ(rows.size(), rowBytes * (c.large ? 344 : 256));
    std::string want(rows.size(), '\0');
    for (auto [i, v] : c.rows) want[i] = static_cast<char>(v);
    EXPECT_EQ(rows, want) << c.header;
  }
}

TEST(Dumps, PngDecodesToTheSamePixelsBlackOnWhite) {
  TempDir dir;
  machine::Machine m;
  machine::Reset(m, {});
  hoststest::ShowPattern(m);
  std::string path = (dir.path / "shot.png").string();
  ASSERT_EQ(hosts::WriteGraphicsDump(m, path), "");
  std::string bytes = ReadFile(path);

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()));
  ASSERT_EQ(image.width, 720u);
  ASSERT_EQ(image.height, 344u);
  image.format = PNG_FORMAT_GRAY;
  std::vector<uint8_t> grey(720 * 344);
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, grey.data(), 720, nullptr));
  // FramePixel counts y from the bottom, so the PNG's top row, r = 0, is y = 343. Differences are
  // summed to give one failure instead of one for each pixel.
  int wrong = 0;
  for (int r = 0; r < 344; ++r)
    for (int x = 0; x < 720; ++x)
      wrong += (grey[static_cast<std::size_t>(r * 720 + x)] == 0) != machine::FramePixel(m, x, 343 - r);
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(grey[0], 0);             // the outline's corner: set, black
  EXPECT_EQ(grey[720 + 1], 255);     // inside it: clear, white
}

TEST(Dumps, AFileIsWrittenWholeOrNotAtAll) {
  TempDir dir;
  std::string path = (dir.path / "report.json").string();
  ASSERT_EQ(hosts::WriteOutputFile(path, "old"), "");
  ASSERT_EQ(hosts::WriteOutputFile(path, "new"), "");
  EXPECT_EQ(ReadFile(path), "new");
  // A directory where the file should be: the rename fails, nothing is left behind.
  std::filesystem::create_directory(dir.path / "taken");
  std::string err = hosts::WriteOutputFile((dir.path / "taken").string(), "x");
  EXPECT_NE(err.find("cannot write"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_directory(dir.path / "taken"));
  // The two entries are report.json and taken; a temporary file left by the failed write would
  // make three.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), std::filesystem::directory_iterator()), 2);
}

}  // namespace
