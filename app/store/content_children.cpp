/*
 * Reads the reader's stored XML by child position. ContentChild counts only the children that
 * carry content, NodeText turns a node's text into UTF-8, and ChildText joins the two, giving an
 * empty string when the child is missing.
 */
#include "app/store/content_children.h"

#include <algorithm>

#include "xml/node.h"
#include "xml/utf8_text.h"

namespace wendrel::app {

namespace {

bool IsLayoutWhitespace(const std::u16string& text) {
  for (char16_t c : text)
    if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n') return false;
  return true;
}

bool CarriesContent(const xml::TXpNode& node) {
  switch (node.NodeType()) {
    case xml::TEXT_NODE: return !IsLayoutWhitespace(node.NodeValue());
    case xml::COMMENT_NODE:
    case xml::PROCESSING_INSTRUCTION_NODE: return false;
    // CDATA sections and elements fall here and count, even when a CDATA section holds only
    // whitespace.
    default: return true;
  }
}

bool IsText(const xml::TXpNode& node) {
  return node.NodeType() == xml::TEXT_NODE || node.NodeType() == xml::CDATA_SECTION_NODE;
}

// Stored texts are nearly all ASCII, which is its own UTF-8.
std::string Utf8(std::u16string_view text) {
  // Any code unit at 0x80 or above, surrogates included, sends the whole text through the full
  // converter; below that, each unit is one byte.
  if (std::any_of(text.begin(), text.end(), [](char16_t c) { return c >= 0x80; })) return xml::XpToUtf8(text);
  std::string bytes(text.size(), '\0');
  std::transform(text.begin(), text.end(), bytes.begin(), [](char16_t c) { return static_cast<char>(c); });
  return bytes;
}

}  // namespace

xml::TXpNode* ContentChild(const xml::TXpNode& node, int n) {
  for (const auto& child : node.ChildNodes())
    if (CarriesContent(*child) && --n == 0) return child.get();
  return nullptr;
}

std::string NodeText(const xml::TXpNode& node) {
  // An element holding one text, as nearly all of a stored file's do, is read without gathering a copy.
  const xml::TXpNode* only = node.ChildNodes().GetLength() == 1 ? node.ChildNodes().Item(0) : nullptr;
  if (only && IsText(*only) && !only->HasChildNodes()) return Utf8(only->NodeValue());
  return Utf8(node.GetText());
}

std::string ChildText(const xml::TXpNode& node, int n) {
  xml::TXpNode* child = ContentChild(node, n);
  return child ? NodeText(*child) : std::string();
}

}  // namespace wendrel::app
