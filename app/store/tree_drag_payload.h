#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wendrel::app {

// The MIME type a dragged node of the feed or topic tree travels under.
inline constexpr const char* kTreeNodeMimeType = "application/x-wendrel-tree-node";

// What a dragged tree node carries: which tree, which process, which node.
struct TreeDragPayload {
  std::string tree;
  std::int64_t process = 0;
  int node = -1;
};

// The payload's bytes, big-endian as Qt's data stream lays them out: the tree's name as a byte count and
// UTF-16 units, the process as 64 bits, the node as 32 bits.
std::string EncodeDragPayload(const TreeDragPayload& payload);
// None when the bytes are cut short or the name's byte count is odd; bytes after the node are ignored.
std::optional<TreeDragPayload> DecodeDragPayload(std::string_view bytes);

// A tree takes a drop only of one of its own nodes (nodeCount of them) dragged in this same process.
bool AcceptsTreeDrop(const TreeDragPayload& payload, std::string_view tree, std::int64_t process, int nodeCount);

}  // namespace wendrel::app
