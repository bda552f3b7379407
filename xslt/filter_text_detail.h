#pragma once

#include <functional>
#include <string>

#include "xslt/filter_base.h"

namespace wendrel::xslt {

// Builds a plain result tree and hands out its text. The processor also collects the text of a template
// body (xsl:attribute, xsl:message) through private instances.
class TXpFilterText : public TXpFilterBase {
 public:
  TXpFilterText();
  TXpFilterKind Kind() const override { return TXpFilterKind::Text; }

  // The text of the whole result.
  std::u16string GetText() const;

  // A file name, "file://" + a file name, or an "ftp://" location; raises on file errors.
  bool SaveToFile(const std::u16string& fileName) override;
  // False when writing fails.
  bool SaveToStream(xml::TStream& stream) override;

  void ApplyStyleEnd(xml::TXpComponent* Sender) override;
  void Attribute(xml::TXpComponent* Sender, const std::u16string& Name, const std::u16string& Value) override;
  void CDATASection(xml::TXpComponent* Sender, const std::u16string& Text, bool Escape) override;
  void ElementStart(xml::TXpComponent* Sender, const std::u16string& Name) override;
  void FormatObject(xml::TXpComponent* Sender, xml::TXpNode* Object) override;
  void FormatObjectEnd(xml::TXpComponent* Sender) override;
  void Text(xml::TXpComponent* Sender, const std::u16string& Text) override;
  void TextNode(xml::TXpComponent* Sender, xml::TXpNode* Node) override;

  // The "root" element made for output that came before any element, while it is the document element;
  // nullptr otherwise.
  xml::TXpElement* MadeRootElement() const;

 protected:
  // Appends node to the current result node; before any element, to a "root" element made for the purpose.
  void AppendByRootRule(const xml::Ref<xml::TXpNode>& node);
  // Writes text in the output encoding, never with a UTF-8 signature.
  void WriteText(xml::TStream& stream, const std::u16string& text) const;
  // Writes the bytes that write produces to a file name, "file://" name or "ftp://" location.
  bool SaveThrough(const std::u16string& fileName, const std::function<void(xml::TStream&)>& write);

 private:
  xml::Ref<xml::TXpElement> madeRoot_;
};

}  // namespace wendrel::xslt
