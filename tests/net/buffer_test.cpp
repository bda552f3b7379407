/*
 * Exercises TBuffer, a block that Write fills up to its size and Remove drains from the front.
 * Peek gives the unread bytes, and RdCount and WrCount give the read and write positions. Sizes
 * below one fall back to 1514, and a resize never goes below the end of the unread data.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "net/buffer_detail.h"

namespace wendrel::net {
namespace {

// Returns the unread bytes as text, or "<nil>" when Peek returns null, as it does once everything
// has been read.
std::string Unread(const TBuffer& buffer) {
  std::int32_t length = -1;
  const std::uint8_t* data = buffer.Peek(length);
  return data ? std::string(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length)) : "<nil>";
}

TEST(TBuffer, SizeBelowOneGivesTheDefaultSize) {
  for (const std::int32_t size : {0, -5}) EXPECT_EQ(TBuffer(size).BufSize(), 1514) << "size " << size;
  EXPECT_EQ(TBuffer(1460).BufSize(), 1460);
}

TEST(TBuffer, WriteTakesWhatFitsThenNothing) {
  TBuffer buffer(1460);
  const std::string data(2000, 'x');
  // Write is partial: of 2000 bytes only the 1460 that fit are taken, and a full buffer takes
  // none.
  EXPECT_EQ(buffer.Write(data.data(), 2000), 1460);
  EXPECT_EQ(buffer.Write(data.data(), 2000), 0);
}

TEST(TBuffer, DrainedChunkStartsAgainAtItsBeginning) {
  TBuffer buffer(8);
  buffer.Write("abcdef", 6);
  EXPECT_EQ(buffer.Remove(2), 2);
  EXPECT_EQ(Unread(buffer), "cdef");
  EXPECT_EQ(buffer.Remove(100), 4);
  std::int32_t length = -1;
  EXPECT_EQ(buffer.Peek(length), nullptr);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(buffer.Remove(1), 0);
  // Removing all 6 written bytes reset both positions, so all 8 bytes fit again rather than the 2
  // left after the old write position.
  EXPECT_EQ(buffer.Write("12345678", 8), 8) << "the whole block is free again";
  EXPECT_EQ(buffer.RdCount(), 0);
}

TEST(TBuffer, NegativeLengthsDoNothing) {
  TBuffer buffer(8);
  buffer.Write("abcd", 4);
  EXPECT_EQ(buffer.Write("zz", -3), 0);
  EXPECT_EQ(buffer.Remove(-2), 0);
  EXPECT_EQ(Unread(buffer), "abcd");
  EXPECT_EQ(buffer.WrCount(), 4);
}

TEST(TBuffer, ResizingKeepsUnreadDataAtItsOffsets) {
  struct Case {
    std::int32_t newSize;
    std::int32_t expectedSize;
  };
  // Growing, shrinking to just the data's end, and shrinking below it (which would lose data).
  for (const Case c : {Case{64, 64}, Case{6, 6}, Case{3, 6}, Case{0, 1514}}) {
    // Trace for a new size of 3: after 6 bytes are written and 1 removed, the unread data ends at
    // offset 6, so the size stops at 6; a size of 0 gives the default 1514, as the constructor
    // does.
    TBuffer buffer(16);
    buffer.Write("abcdef", 6);
    buffer.Remove(1);
    buffer.SetBufSize(c.newSize);
    EXPECT_EQ(buffer.BufSize(), c.expectedSize) << "new size " << c.newSize;
    EXPECT_EQ(Unread(buffer), "bcdef") << "new size " << c.newSize;
    EXPECT_EQ(buffer.RdCount(), 1);
  }
}

}  // namespace
}  // namespace wendrel::net
