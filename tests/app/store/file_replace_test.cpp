#include "app/store/file_replace.h"

#include <gtest/gtest.h>

#include "tests/app/store/temp_folder.h"

namespace wendrel::app {
namespace {

using testing::FullDisk;
using testing::TempFolder;

TEST(ReplaceFile, WritesNewFileAndReplacesOldOne) {
  TempFolder folder;
  ReplaceFile(folder / "a.xml", "first");
  EXPECT_EQ(folder.Read("a.xml"), "first");
  ReplaceFile(folder / "a.xml", "second, longer");
  EXPECT_EQ(folder.Read("a.xml"), "second, longer");
  EXPECT_EQ(folder.Listing(), "a.xml;");
}

TEST(ReplaceFile, ReplacementKeepsThePermissionsOfTheOldFile) {
  TempFolder folder;
  ReplaceFile(folder / "a.xml", "first");
  std::filesystem::permissions(folder / "a.xml", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  ReplaceFile(folder / "a.xml", "second");
  EXPECT_EQ(std::filesystem::status(folder / "a.xml").permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(ReplaceFile, FullDiskHalfWayKeepsOldFileAndLeavesNoTemporaryFile) {
  TempFolder folder;
  folder.Write("a.xml", "old contents");
  std::string bigger(10000, 'x');
  FullDisk disk(bigger.size() / 2);
  try {
    ReplaceFile(folder / "a.xml", bigger, disk);
    FAIL() << "a full disk was reported as success";
  } catch (const StoreError& error) {
    EXPECT_NE(std::string(error.what()).find("No space left"), std::string::npos) << error.what();
  }
  EXPECT_EQ(folder.Read("a.xml"), "old contents");
  EXPECT_EQ(folder.Listing(), "a.xml;");
}

TEST(ReplaceFile, MissingFolderRaisesAndReadOfMissingFileRaises) {
  TempFolder folder;
  EXPECT_THROW(ReplaceFile(folder / "no/such/folder.xml", "x"), StoreError);
  EXPECT_THROW(ReadFileBytes(folder / "absent.xml"), StoreError);
}

}  // namespace
}  // namespace wendrel::app
