#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "xml/char_encoding.h"

namespace wendrel::xml {
class TXpNode;
class TXpElement;
}  // namespace wendrel::xml

namespace wendrel::output {

struct THtmlWriteOptions {
  // The encoding the text will be saved in: named by the META tag after each HEAD start tag, and the limit of
  // what script and style content can carry.
  xml::TXpCharEncoding Encoding = xml::ceISO88591;
  // Line breaks beside block-level elements (never inside pre, textarea, script or style).
  bool Indent = false;
};

// Writes HTML markup in pieces to a sink, so that a large page never has to exist as one string.
class THtmlWriter {
 public:
  using Sink = std::function<void(std::u16string_view)>;

  THtmlWriter(const THtmlWriteOptions& options, Sink sink);
  ~THtmlWriter();
  THtmlWriter(const THtmlWriter&) = delete;
  THtmlWriter& operator=(const THtmlWriter&) = delete;

  // The node and its subtree; a document or fragment writes its children. Elements without a namespace are
  // HTML: an element flagged NoEndTag gets a start tag only, one flagged FullEndTag or holding children an end
  // tag, any other the empty-element form. Namespaced elements are written as XML. Formatting objects are
  // left out. A character the encoding cannot carry raises EXpException inside script or style and is a
  // character reference elsewhere. Elements nested deeper than a parsed document may nest raise EXpException.
  void Write(const xml::TXpNode& node);
  // The children of node alone.
  void WriteChildren(const xml::TXpNode& node);
  // Text as it stands (markup the caller builds).
  void WriteRaw(std::u16string_view text);
  // Hands what is buffered to the sink.
  void Flush();

 private:
  struct Scope;
  void WriteNode(const xml::TXpNode& node, Scope& scope);
  void WriteElement(const xml::TXpElement& element, Scope& scope);
  void WriteAttributes(const xml::TXpElement& element, bool html);
  void WriteRawText(const xml::TXpNode& node, std::u16string_view text);
  void BreakLine();
  std::uint8_t ElementTraits(const std::u16string& name);
  std::uint8_t AttributeTraits(const std::u16string& name);
  void Put(std::u16string_view text);

  THtmlWriteOptions options_;
  Sink sink_;
  std::u16string buffer_;
  std::unordered_map<const std::u16string*, std::uint8_t> elementTraits_, attributeTraits_;
  // Inside pre, textarea, script or style no line break is added.
  int preserveDepth_ = 0;
  // Elements open in the recursion; limited to the nesting a parsed document may have.
  int elementDepth_ = 0;
  // Something went to the sink already (a line break may precede the next block).
  bool wroteAny_ = false;
  // What went to the sink ended with a line break.
  bool atLineStart_ = false;
};

}  // namespace wendrel::output
