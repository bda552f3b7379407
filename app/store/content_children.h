#pragma once

#include <string>

namespace wendrel::xml {
class TXpNode;
}

namespace wendrel::app {

// Reading the reader's own XML files by position, as their formats lay them out. Layout whitespace,
// comments and processing instructions between elements are not counted as children.

// The n-th child (from 1) that carries content; nullptr when there are fewer.
xml::TXpNode* ContentChild(const xml::TXpNode& node, int n);

// The text of a node and its descendants, as UTF-8.
std::string NodeText(const xml::TXpNode& node);

// The text of the n-th content child (from 1); empty when there is none.
std::string ChildText(const xml::TXpNode& node, int n);

}  // namespace wendrel::app
