/*
 * Tests the stream classes: a growable memory stream, a memory stream that can borrow a caller's
 * block, and a file stream opened by a UTF-16 path. ReadAll rewinds a stream and reads it whole,
 * so each check sees every byte no matter where the last write left the position.
 */
#include "xml/streams.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "xml/exceptions.h"
#include "xml/utf8_text.h"

namespace wendrel::xml {
namespace {

std::string ReadAll(TStream& stream) {
  // The buffer is sized from Size, then trimmed to the count Read returns, so a short read leaves
  // no trailing zero bytes.
  std::string text(static_cast<std::size_t>(stream.Size()), '\0');
  stream.SetPosition(0);
  text.resize(static_cast<std::size_t>(stream.Read(text.data(), stream.Size())));
  return text;
}

TEST(MemoryStream, WritesGrowAndReadsStopAtTheEnd) {
  TMemoryStream stream;
  stream.Write("hello", 5);
  stream.SetPosition(3);
  // Overwriting inside the data keeps the size: "p!" at position 3 turns "hello" into "help!".
  stream.Write("p!", 2);
  EXPECT_EQ(stream.Size(), 5);
  EXPECT_EQ(ReadAll(stream), "help!");
  char buffer[8];
  stream.SetPosition(3);
  EXPECT_EQ(stream.Read(buffer, 8), 2);
  EXPECT_EQ(stream.Read(buffer, 8), 0);
  // Seek answers the new position: 5 - 2 = 3, and 3 - 10 stops at 0.
  EXPECT_EQ(stream.Seek(-2, soEnd), 3);
  EXPECT_EQ(stream.Seek(-10, soCurrent), 0);
  // Writing at 8 past a size of 5 fills bytes 5 to 7 with zeros, giving 9 bytes.
  stream.SetPosition(8);
  stream.Write("x", 1);
  EXPECT_EQ(ReadAll(stream), std::string("help!\0\0\0x", 9));
  stream.SetSize(2);
  // Shrinking to 2 and growing to 4 gives zeros, not the old "lp".
  stream.SetSize(4);
  EXPECT_EQ(ReadAll(stream), std::string("he\0\0", 4));
}

TEST(MemoryStream, ManySmallWritesKeepEveryByte) {
  TMemoryStream stream;
  std::string expected;
  // A hundred thousand small writes make the stream grow many times; every byte must survive each
  // growth.
  for (int i = 0; i < 100000; ++i) {
    const std::string piece = std::to_string(i) + ',';
    stream.Write(piece.data(), static_cast<std::int64_t>(piece.size()));
    expected += piece;
  }
  EXPECT_EQ(ReadAll(stream), expected);
}

TEST(XpMemoryStream, SetPointerReadsInPlaceAndWritesToACopy) {
  char block[] = "abcdef";
  TXpMemoryStream stream;
  stream.SetPointer(block, 6);
  // The same address shows the block is used in place, not copied.
  EXPECT_EQ(stream.Memory(), reinterpret_cast<const std::uint8_t*>(block));
  EXPECT_EQ(ReadAll(stream), "abcdef");
  stream.SetPosition(0);
  stream.Write("X", 1);
  EXPECT_EQ(ReadAll(stream), "Xbcdef");
  // The write went to a copy; the caller's block is unchanged.
  EXPECT_STREQ(block, "abcdef");
}

TEST(XpMemoryStream, SetPointerOnAStreamWithMemoryIsRefused) {
  TXpMemoryStream stream;
  stream.Write("a", 1);
  const char block[] = "b";
  EXPECT_THROW(stream.SetPointer(block, 1), std::logic_error);
  // The refused call leaves the stream's own data as it was.
  EXPECT_EQ(ReadAll(stream), "a");
}

class FileStreamTest : public testing::Test {
 protected:
  std::u16string PathOf(const std::string& name) const { return XpFromUtf8((folder_.path() / name).string()); }

  testsupport::TempFolder folder_;
};

TEST_F(FileStreamTest, CreateWriteAndReadBackKeepingTheName) {
  // The name holds an é in UTF-8, so a non-ASCII path goes through XpFromUtf8.
  const std::u16string name = PathOf("caf\xC3\xA9.xml");
  {
    // The writer sits in its own block so it is destroyed before the same file is opened for
    // reading.
    TXpFileStream out(name, fmCreate);
    out.Write("<a/>", 4);
    EXPECT_EQ(out.FileName(), name);
  }
  TXpFileStream in(name, fmOpenRead);
  EXPECT_EQ(in.Size(), 4);
  EXPECT_EQ(ReadAll(in), "<a/>");
}

TEST_F(FileStreamTest, MissingFileRaisesStreamErrorNamingIt) {
  try {
    TXpFileStream in(PathOf("missing.xml"), fmOpenRead);
    FAIL() << "no exception";
  } catch (const EXpStreamError& e) {
    // The error message must name the file it could not open.
    EXPECT_NE(std::string(e.what()).find("missing.xml"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace wendrel::xml
