#pragma once

#include <string>

#include "xml/document.h"
#include "xml/ref.h"
#include "xslt/filter_base.h"

namespace wendrel::xslt {

// Collects what a template body writes into a document of its own: a result tree fragment whose root holds
// every top-level node as written (text alone, several elements), with no generated element around them.
class TXpFragmentFilter : public TXpFilterBase {
 public:
  TXpFragmentFilter();
  TXpFilterKind Kind() const override { return TXpFilterKind::Fragment; }
  // The fragment's root; it stays alive as long as a reference is held.
  const xml::Ref<xml::TXpDocument>& Fragment() const { return fragment_; }
  // True when something other than text was written.
  bool WroteNonText() const { return nonText_; }

  void Attribute(xml::TXpComponent* Sender, const std::u16string& Name, const std::u16string& Value) override;
  void CDATASection(xml::TXpComponent* Sender, const std::u16string& Text, bool Escape) override;
  void Comment(xml::TXpComponent* Sender, const std::u16string& Text) override;
  void ElementEnd(xml::TXpComponent* Sender, const std::u16string& Name) override;
  void ElementStart(xml::TXpComponent* Sender, const std::u16string& Name) override;
  // A formatting object in a variable stays an element; a filter that lays formatting objects out turns it
  // back into one when the variable is copied to its result.
  void FormatObject(xml::TXpComponent* Sender, xml::TXpNode* Object) override;
  void FormatObjectEnd(xml::TXpComponent* Sender) override;
  void ProcessingInstruction(xml::TXpComponent* Sender, const std::u16string& Name,
                             const std::u16string& Value) override;
  void Text(xml::TXpComponent* Sender, const std::u16string& Text) override;
  void TextNode(xml::TXpComponent* Sender, xml::TXpNode* Node) override;
  xml::TXpNode* Current() const { return current_; }

 private:
  void Append(const xml::Ref<xml::TXpNode>& node);
  xml::Ref<xml::TXpDocument> fragment_;
  xml::TXpNode* current_;
  bool nonText_ = false;
};

}  // namespace wendrel::xslt
