/*
 * Tests LineBuffer, whose FindLine gives the length of the first complete line including its end
 * marker, or 0 while none is complete. It also tests EditLine, which applies backspace and tab to
 * a line from a start offset and can build the matching echo.
 */
#include "net/line_buffer_detail.h"

#include <gtest/gtest.h>

namespace wendrel::net {
namespace {

TEST(LineBuffer, HandsOutLinesWithTheirEnd) {
  LineBuffer buffer;
  buffer.Append("ab\r");
  // "ab\r" holds only half of "\r\n", so no line is complete yet.
  EXPECT_EQ(buffer.FindLine("\r\n"), 0u);
  buffer.Append("\ncd");
  const std::size_t length = buffer.FindLine("\r\n");
  EXPECT_EQ(buffer.Take(length), "ab\r\n");
  EXPECT_EQ(buffer.FindLine("\r\n"), 0u);
  EXPECT_EQ(buffer.Data(), "cd");
  buffer.Append("END.ef");
  EXPECT_EQ(buffer.Take(buffer.FindLine("END.")), "cdEND.");
}

TEST(LineEdit, BackspaceAndTabAreApplied) {
  std::string buffer = "old|ab\bc\td";
  std::string echo;
  // Editing starts at offset 4, past "old|". The backspace removes 'b' and echoes "\b \b", and the
  // tab after "ac" becomes six spaces, ending two columns from the offset at column 8.
  EditLine(buffer, 4, true, echo);
  EXPECT_EQ(buffer, "old|ac      d");
  EXPECT_EQ(echo, "ab\b \bc      d");
  std::string start = "\b\bx";
  std::string quiet;
  // Backspaces at the start of the line have nothing to remove and are dropped. With echo off, the
  // echo string stays empty.
  EditLine(start, 0, false, quiet);
  EXPECT_EQ(start, "x");
  EXPECT_EQ(quiet, "");
}

}  // namespace
}  // namespace wendrel::net
