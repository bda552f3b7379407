/*
 * Tests ReplaceFile and ReadFileBytes inside a temporary folder. Most tests write through
 * ReplaceFile, some through a FullDisk that fails partway, and then check contents, permissions
 * and the folder listing. Together they show that the old file survives a failed write and that no
 * temporary file is left behind. The cleanup test forks a child that exits at once, so its pid
 * belongs to an ended process, and plants temporary names built from that pid. ReadFileBytes must
 * refuse a FIFO and a directory and must return a large regular file whole.
 */
#include "app/store/file_replace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "tests/app/store/full_disk.h"
#include "tests/support/temp_folder.h"

namespace wendrel::app {
namespace {

using testing::FullDisk;
using testsupport::TempFolder;

TEST(ReplaceFile, WritesNewFileAndReplacesOldOne) {
  TempFolder folder;
  ReplaceFile(folder / "a.xml", "first");
  EXPECT_EQ(folder.Read("a.xml"), "first");
  ReplaceFile(folder / "a.xml", "second, longer");
  EXPECT_EQ(folder.Read("a.xml"), "second, longer");
  // A listing of only "a.xml;" shows that replacing a file leaves no temporary file beside it.
  EXPECT_EQ(folder.Listing(), "a.xml;");
}

TEST(ReplaceFile, ReplacementKeepsThePermissionsOfTheOldFile) {
  TempFolder folder;
  ReplaceFile(folder / "a.xml", "first");
  // Narrowing the mode to owner read and write lets the next check tell whether the second
  // ReplaceFile carries the old file's mode onto the new file instead of using a default mode.
  std::filesystem::permissions(folder / "a.xml",
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  ReplaceFile(folder / "a.xml", "second");
  EXPECT_EQ(std::filesystem::status(folder / "a.xml").permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(ReplaceFile, FullDiskHalfWayKeepsOldFileAndLeavesNoTemporaryFile) {
  TempFolder folder;
  folder.Write("a.xml", "old contents");
  std::string bigger(10000, 'x');
  // Capacity 10000 / 2 = 5000: the disk takes half of the new content and then fails with ENOSPC,
  // so the write breaks off halfway.
  FullDisk disk(bigger.size() / 2);
  try {
    ReplaceFile(folder / "a.xml", bigger, disk);
    FAIL() << "a full disk was reported as success";
  } catch (const StoreError& error) {
    // The message must include the system text for ENOSPC, so the StoreError has to carry the
    // errno description.
    EXPECT_NE(std::string(error.what()).find("No space left"), std::string::npos) << error.what();
  }
  EXPECT_EQ(folder.Read("a.xml"), "old contents");
  EXPECT_EQ(folder.Listing(), "a.xml;");
}

// A save cut short by a crash leaves "<file>.tmp-<pid>-<n>" (a file written piece by piece
// "<file>.tmp-<pid>-p<n>"); the next write into the folder removes such files of processes that are gone,
// and nothing else.
TEST(ReplaceFile, FirstWriteIntoAFolderRemovesTemporaryFilesOfEndedProcesses) {
  // The child exits at once and is reaped by waitpid, so its pid names a process that has ended.
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ASSERT_GT(ended, 0);
  ::waitpid(ended, nullptr, 0);
  const std::string dead = std::to_string(ended);
  const std::string alive = std::to_string(::getpid());
  // Each row names a planted file and says whether cleanup must remove it. Only a non-empty prefix
  // followed by "-<ended pid>-<digits>" or "-<ended pid>-p<digits>" qualifies. A live pid, a
  // non-digit or missing counter, an extra suffix, an empty prefix and a plain file all stay.
  struct Case {
    std::string name;
    bool removed;
  } const cases[] = {
      {"a.xml.tmp-" + dead + "-3", true},   {"b.opml.tmp-" + dead + "-12", true},
      {"a.xml.tmp-" + alive + "-3", false}, {"a.xml.tmp-" + dead + "-x", false},
      {"a.xml.tmp-" + dead, false},         {"a.xml.tmp-" + dead + "-3-old", false},
      {".tmp-" + dead + "-3", false},       {"a.xml", false},
      {"e.mp3.tmp-" + dead + "-p3", true},  {"e.mp3.tmp-" + alive + "-p3", false},
      {"e.mp3.tmp-" + dead + "-p", false},  {"e.mp3.tmp-" + dead + "-pp3", false},
  };
  TempFolder folder;
  for (const Case& c : cases) std::ofstream(folder / c.name) << "partial";
  // A directory with a matching name shows that cleanup removes files only.
  std::filesystem::create_directory(folder / ("c.tmp-" + dead + "-1"));
  // Writing an unrelated file is what starts the cleanup of the folder.
  ReplaceFile(folder / "new.xml", "saved");
  for (const Case& c : cases) EXPECT_EQ(std::filesystem::exists(folder / c.name), !c.removed) << c.name;
  EXPECT_TRUE(std::filesystem::is_directory(folder / ("c.tmp-" + dead + "-1")));
  EXPECT_EQ(folder.Read("new.xml"), "saved");
}

TEST(ReplaceFile, MissingFolderRaisesAndReadOfMissingFileRaises) {
  TempFolder folder;
  EXPECT_THROW(ReplaceFile(folder / "no/such/folder.xml", "x"), StoreError);
  EXPECT_THROW(ReadFileBytes(folder / "absent.xml"), StoreError);
}

TEST(ReadFileBytes, OnlyRegularFilesAreReadAndAFifoNeverBlocks) {
  TempFolder folder;
  // Opening a FIFO for reading would wait for a writer, so this test would hang if ReadFileBytes
  // opened it before checking the file type.
  ASSERT_EQ(::mkfifo((folder / "list.xml").c_str(), 0600), 0);
  std::filesystem::create_directory(folder / "folder.xml");
  EXPECT_THROW(ReadFileBytes(folder / "list.xml"), StoreError);
  EXPECT_THROW(ReadFileBytes(folder / "folder.xml"), StoreError);
  // A 200000-byte file checks that the whole content comes back, not just the first piece read.
  folder.Write("big.xml", std::string(200000, 'b'));
  EXPECT_EQ(ReadFileBytes(folder / "big.xml"), std::string(200000, 'b'));
}

}  // namespace
}  // namespace wendrel::app
