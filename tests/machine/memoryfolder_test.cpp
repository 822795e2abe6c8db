// The record files of a folder held in memory: the same calls and results as
// on the disk, and nothing on the disk.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "machine/files.h"
#include "tests/support/rig.h"

namespace {

TEST(MemoryFolder, RecordFilesWithoutTheDisk) {
  machine::MemoryFolder folder;
  folder.files["Font.SET"] = std::string(200, 'x');
  testsupport::Rig rig(machine::Config{.memoryFolder = &folder}, false);
  machine::RecordFile f;
  uint8_t buf[128];
  uint16_t count = 0, bytes = 0;
  // Read as the disk reads: a name differing in case serves, a short last
  // record is filled with zeros, then the end.
  ASSERT_EQ(machine::OpenRead(f, "font.set"), 0);
  ASSERT_EQ(machine::ReadRecord(f, buf, &count, &bytes), 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(bytes, 128);
  ASSERT_EQ(machine::ReadRecord(f, buf, &count, &bytes), 0);
  EXPECT_EQ(bytes, 72);
  EXPECT_EQ(buf[71], 'x');
  EXPECT_EQ(buf[72], 0);
  ASSERT_EQ(machine::ReadRecord(f, buf, &count, &bytes), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(machine::Close(f), 0);
  EXPECT_EQ(machine::OpenRead(f, "missing.set"), 2);
  EXPECT_EQ(machine::OpenRead(f, "a/b.set"), 3);

  // A new file appears only when it is closed whole.
  std::memset(buf, 7, sizeof buf);
  ASSERT_EQ(machine::Create(f, "new.set"), 0);
  ASSERT_EQ(machine::WriteRecord(f, buf), 0);
  EXPECT_EQ(folder.files.count("new.set"), 0u);
  ASSERT_EQ(machine::Close(f), 0);
  EXPECT_EQ(folder.files["new.set"], std::string(128, '\7'));
  // A failed write leaves the old file as it was.
  rig.m.faults.diskFull = true;
  ASSERT_EQ(machine::Create(f, "NEW.SET"), 0);
  EXPECT_EQ(machine::WriteRecord(f, buf), 101);
  EXPECT_EQ(machine::Close(f), 101);
  EXPECT_EQ(folder.files.size(), 2u);
  EXPECT_EQ(folder.files["new.set"], std::string(128, '\7'));

  EXPECT_TRUE(std::filesystem::is_empty(rig.dir.path));
}

}  // namespace
