#pragma once

#include <set>
#include <string>

#include "xslt/filter_text_detail.h"

namespace wendrel::xslt {

// Keeps comments and processing instructions as well and serialises the result as an XML document with an
// XML declaration and, when asked, a document type declaration.
class TXpFilterXML : public TXpFilterText {
 public:
  TXpFilterXML();
  TXpFilterKind Kind() const override { return TXpFilterKind::XML; }

  std::u16string DocTypePublic;
  // A document type declaration is written only when this is not empty.
  std::u16string DocTypeSystem;
  bool OmitStandalone = true;
  // No XML declaration and no document type declaration.
  bool OmitXMLDeclaration = false;
  bool Standalone = false;
  std::u16string XMLVersion = u"1.0";
  // Elements (by their name in the result) whose text is written as CDATA sections.
  std::set<std::u16string> CDataSectionElements;

  bool FormattedOutput() const { return ResultModel().FormattedOutput(); }
  void SetFormattedOutput(bool value) { ResultModel().SetFormattedOutput(value); }

  // Writes (or rewrites) the declaration and the document type into the result, ready to be serialised.
  void PrepareDocument();
  // The result as XML text: the markup of the document's top-level nodes joined by CR LF.
  std::u16string GetResultText();

  // A file name, "file://" + a file name, or an "ftp://" location, in the output encoding.
  bool SaveToFile(const std::u16string& fileName) override;
  bool SaveToStream(xml::TStream& stream) override;

  void Comment(xml::TXpComponent* Sender, const std::u16string& Text) override;
  void ProcessingInstruction(xml::TXpComponent* Sender, const std::u16string& Name,
                             const std::u16string& Value) override;
  void Text(xml::TXpComponent* Sender, const std::u16string& Text) override;
  void TextNode(xml::TXpComponent* Sender, xml::TXpNode* Node) override;

 private:
  // Inside an element of CDataSectionElements, text joins the CDATA section it follows or starts one; false
  // elsewhere.
  bool AppendAsCData(const std::u16string& text);
  // Before the first element, comments and processing instructions stand beside it in the document.
  void AppendMarkup(const xml::Ref<xml::TXpNode>& node);
};

}  // namespace wendrel::xslt
