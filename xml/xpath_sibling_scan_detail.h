#pragma once

#include <cstdint>

#include "xml/node.h"
#include "xml/ref.h"

namespace wendrel::xml::detail {

// What the last walk of a following-sibling step learnt among the children of one parent: scanning from one
// child on, which child first led the walk to a node it wanted (or that none did). A later walk of the same
// step for the same purpose, from a child in between, starts where the answer lies instead of passing over
// the same children again; so a step read from every child in turn costs the children once, not once per
// child. What was learnt holds only while the document is not edited.
struct XpSiblingScan {
  // The child a walk from child `from` starts at: the one found before when what was learnt covers `from`,
  // else `from` itself. purpose tells apart walks that want different nodes.
  std::int32_t Start(const TXpNode& parent, const void* purpose, bool ignoreCase, std::int32_t from) const;
  // Learns that a walk from child `from` found child `found` first (the number of children: none).
  void Remember(const TXpNode& parent, const void* purpose, bool ignoreCase, std::int32_t from, std::int32_t found);

 private:
  bool Holds(const TXpNode& parent, const void* purpose, bool ignoreCase) const;

  Ref<DocumentLink> link_;  // held, so that no other document can take its place
  std::uint64_t edits_ = 0;
  const TXpNode* parent_ = nullptr;  // compared, never read
  const void* purpose_ = nullptr;
  bool ignoreCase_ = false;
  std::int32_t from_ = 0;
  std::int32_t found_ = 0;
};

}  // namespace wendrel::xml::detail
