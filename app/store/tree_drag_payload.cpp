/*
 * Encodes a tree-node drag payload to bytes, decodes it back, and decides whether a tree accepts
 * the drop. EncodeDragPayload writes four fields, each big-endian: the name's byte length, its
 * UTF-16 units, the process and the node. DecodeDragPayload reads the same fields in the same
 * order through BigEndianReader. Any short read there fails every later read, so decoding needs
 * only one check at the end.
 */
#include "app/store/tree_drag_payload.h"

#include <cstddef>

#include "xml/utf8_text.h"

namespace wendrel::app {

namespace {

// The byte count the data stream writes for a null string in place of a length.
constexpr std::uint32_t kNullString = 0xFFFFFFFF;

// Appends the low `bytes` bytes of value, most significant first; bytes 4 with value 6 appends 00
// 00 00 06.
void PutBigEndian(std::string& out, std::uint64_t value, int bytes) {
  for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// Reads the payload's fields front to back; a read past the end leaves the reader failed.
class BigEndianReader {
 public:
  explicit BigEndianReader(std::string_view bytes) : bytes_(bytes) {}

  std::uint64_t Take(std::size_t count) {
    // Written as a subtraction from size so that pos_ + count cannot overflow; once failed, every
    // later Take returns 0 without moving pos_.
    if (failed_ || bytes_.size() - pos_ < count) {
      failed_ = true;
      return 0;
    }
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < count; ++i) value = (value << 8) | static_cast<unsigned char>(bytes_[pos_++]);
    return value;
  }
  bool failed() const { return failed_; }
  void Fail() { failed_ = true; }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
  bool failed_ = false;
};

}  // namespace

std::string EncodeDragPayload(const TreeDragPayload& payload) {
  const std::u16string name = xml::XpFromUtf8(payload.tree);
  std::string bytes;
  PutBigEndian(bytes, name.size() * 2, 4);
  for (char16_t unit : name) PutBigEndian(bytes, unit, 2);
  PutBigEndian(bytes, static_cast<std::uint64_t>(payload.process), 8);
  PutBigEndian(bytes, static_cast<std::uint32_t>(payload.node), 4);
  return bytes;
}

std::optional<TreeDragPayload> DecodeDragPayload(std::string_view bytes) {
  BigEndianReader in(bytes);
  // The null-string marker leaves name empty, so it decodes the same as an empty name.
  const auto nameBytes = static_cast<std::uint32_t>(in.Take(4));
  std::u16string name;
  if (nameBytes != kNullString) {
    if (nameBytes % 2 != 0) in.Fail();
    // The loop stops at the first failed read, so a huge byte count in cut-short bytes does not
    // run the loop to its end.
    for (std::uint32_t i = 0; i < nameBytes / 2 && !in.failed(); ++i) name.push_back(static_cast<char16_t>(in.Take(2)));
  }
  TreeDragPayload payload;
  payload.process = static_cast<std::int64_t>(in.Take(8));
  payload.node = static_cast<std::int32_t>(static_cast<std::uint32_t>(in.Take(4)));
  // The check comes after all reads because a failed Take returns 0, which would otherwise sit in
  // the fields as a real value.
  if (in.failed()) return std::nullopt;
  payload.tree = xml::XpToUtf8(name);
  return payload;
}

bool AcceptsTreeDrop(const TreeDragPayload& payload, std::string_view tree, std::int64_t process, int nodeCount) {
  // The range check turns away the default node -1 and any node at or past nodeCount.
  return payload.tree == tree && payload.process == process && payload.node >= 0 && payload.node < nodeCount;
}

}  // namespace wendrel::app
