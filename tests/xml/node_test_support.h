#pragma once

#include <string>

#include "xml/node.h"
#include "xml/utf8_text.h"

namespace wendrel::xml {

// Names of a list's nodes joined by blanks, for readable expectations.
inline std::string Names(const TXpNodeList& list) {
  std::string names;
  for (const auto& node : list) {
    if (!names.empty()) names += ' ';
    names += XpToUtf8(node->NodeName());
  }
  return names;
}

inline std::string Names(const std::unique_ptr<TXpNodeList>& list) { return Names(*list); }

// The child names of a node joined by blanks.
inline std::string ChildNames(const TXpNode& node) { return Names(node.ChildNodes()); }

}  // namespace wendrel::xml
