/*
 * Tests the drag payload a tree sends: its exact byte layout, a round trip through
 * EncodeDragPayload and DecodeDragPayload, the refusal of short or malformed bytes, and
 * AcceptsTreeDrop's rule that a drop must name the same tree and process and a node in range. Hex
 * renders bytes as text so layouts compare as strings.
 */
#include "app/store/tree_drag_payload.h"

#include <gtest/gtest.h>

#include <string>

namespace wendrel::app {
namespace {

// Writes each byte as two upper-case hex digits, high nibble first, so byte 0x3D gives "3D". The
// cast to unsigned char keeps bytes above 0x7F in 0 to 255 before shifting.
std::string Hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xF];
  }
  return text;
}

TEST(TreeDragPayload, IsLaidOutAsQtsDataStreamLaysItOut) {
  // The expected strings fix every byte, so any change to field order, width or sign handling
  // fails here.
  EXPECT_EQ(Hex(EncodeDragPayload({"Tv", 0x0102030405060708, 7})), "0000000400540076010203040506070800000007");
  EXPECT_EQ(Hex(EncodeDragPayload({"", -2, -1})), "00000000FFFFFFFFFFFFFFFEFFFFFFFF");
  // A name beyond the basic plane takes a surrogate pair.
  EXPECT_EQ(Hex(EncodeDragPayload({"\xC3\xA9\xF0\x9F\x93\xB0", 1, 0})), "0000000600E9D83DDCF0000000000000000100000000");
}

TEST(TreeDragPayload, DecodesWhatWasEncoded) {
  for (const TreeDragPayload& sent :
       {TreeDragPayload{"SourceView", 4242, 3}, TreeDragPayload{"TopicView", 1, 0},
        TreeDragPayload{"Th\xC3\xA8mes \xF0\x9F\x93\xB0", -7, -1}, TreeDragPayload{"", INT64_MAX, INT32_MAX}}) {
    const auto received = DecodeDragPayload(EncodeDragPayload(sent));
    ASSERT_TRUE(received) << sent.tree;
    EXPECT_EQ(received->tree, sent.tree);
    EXPECT_EQ(received->process, sent.process);
    EXPECT_EQ(received->node, sent.node);
  }
}

TEST(TreeDragPayload, RefusesBytesCutShortOrMalformedAndIgnoresWhatFollows) {
  const std::string whole = EncodeDragPayload({"SourceView", 4242, 3});
  // Every prefix shorter than the whole payload, empty included, is refused.
  for (std::size_t size = 0; size < whole.size(); ++size)
    EXPECT_FALSE(DecodeDragPayload(whole.substr(0, size))) << "cut to " << size << " bytes";
  EXPECT_FALSE(DecodeDragPayload(std::string("\0\0\0\3\0A\0", 7) + std::string(12, '\0'))) << "odd name length";
  const auto followed = DecodeDragPayload(whole + "more");
  // Trailing bytes are ignored, and the node still decodes as 3.
  ASSERT_TRUE(followed);
  EXPECT_EQ(followed->node, 3);
  // The data stream's null string has no units and names no tree.
  const auto unnamed = DecodeDragPayload(std::string("\xFF\xFF\xFF\xFF", 4) + std::string(12, '\0'));
  ASSERT_TRUE(unnamed);
  EXPECT_EQ(unnamed->tree, "");
}

TEST(TreeDragPayload, ATreeTakesOnlyItsOwnNodesFromThisProcess) {
  struct Case {
    const char* what;
    TreeDragPayload payload;
    bool accepted;
  } cases[] = {
      {"own node", {"SourceView", 100, 4}, true},   {"first node", {"SourceView", 100, 0}, true},
      {"other tree", {"TopicView", 100, 4}, false}, {"other process", {"SourceView", 101, 4}, false},
      {"no node", {"SourceView", 100, -1}, false},  {"past the last node", {"SourceView", 100, 5}, false},
  };
  // For tree SourceView, process 100 and five nodes, nodes 0 to 4 are accepted, while -1 and 5 are
  // refused.
  for (const Case& c : cases) EXPECT_EQ(AcceptsTreeDrop(c.payload, "SourceView", 100, 5), c.accepted) << c.what;
}

}  // namespace
}  // namespace wendrel::app
