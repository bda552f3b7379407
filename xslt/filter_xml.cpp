/*
 * Turns the processor's output events into an XML result document and serialises it. Elements,
 * attributes and plain text go through the text filter's tree building, while comments and
 * processing instructions are added here. Text inside elements named in CDataSectionElements
 * becomes CDATA sections instead. GetResultText, SaveToFile and SaveToStream each call
 * PrepareDocument first, so the declaration matches the properties as they stand when the result
 * is written. A declaration or document type already present is reused rather than added again.
 */
#include "xslt/filter_xml.h"

#include "xml/character_data.h"
#include "xml/document_type.h"

namespace wendrel::xslt {

using xml::Ref;
using xml::TXpComponent;
using xml::TXpNode;

namespace {

constexpr char16_t kDeclarationTarget[] = u"xml";

}  // namespace

// The formatting flag lives in the result model, so turning it on here affects every later
// serialisation unless it is changed.
TXpFilterXML::TXpFilterXML() {
  SetFilterKind("XML");
  SetFormattedOutput(true);
}

// Without a current result node, the node joins the document itself, standing beside the later
// document element instead of going into a made "root" element.
void TXpFilterXML::AppendMarkup(const Ref<TXpNode>& node) {
  if (CurrentResultNode())
    AppendOwned(*CurrentResultNode(), node);
  else
    ResultDocument()->AppendChild(node);
}

void TXpFilterXML::Comment(TXpComponent* /*Sender*/, const std::u16string& Text) {
  AppendMarkup(ResultDocument()->CreateComment(Text));
}

void TXpFilterXML::ProcessingInstruction(TXpComponent* /*Sender*/, const std::u16string& Name,
                                         const std::u16string& Value) {
  AppendMarkup(ResultDocument()->CreateProcessingInstruction(Name, Value));
}

// Returns false whenever the text should follow the ordinary text path. That happens when there is
// no current element or when that element's name is not in the set.
bool TXpFilterXML::AppendAsCData(const std::u16string& text) {
  TXpNode* parent = CurrentResultNode();
  if (CDataSectionElements.empty() || !parent || parent->NodeType() != xml::ELEMENT_NODE ||
      CDataSectionElements.count(parent->NodeName()) == 0)
    return false;
  TXpNode* last = parent->GetLastChild();
  if (last && last->NodeType() == xml::CDATA_SECTION_NODE) {
    static_cast<xml::TXpCharacterData*>(last)->AppendData(text);  // in place: long runs of text stay linear
  } else {
    AppendOwned(*parent, ResultDocument()->CreateCDataSection(text));
  }
  return true;
}

void TXpFilterXML::Text(TXpComponent* Sender, const std::u16string& Text) {
  // Text outside CDATA elements keeps the text filter's handling.
  if (!AppendAsCData(Text)) TXpFilterText::Text(Sender, Text);
}

void TXpFilterXML::TextNode(TXpComponent* Sender, TXpNode* Node) {
  // Text whose escaping is disabled is written as it stands, never inside a section.
  if (Node && Node->Escape() && AppendAsCData(Node->NodeValue())) return;
  TXpFilterText::TextNode(Sender, Node);
}

// Preparing changes the result document itself, so the declaration stays in the tree after the
// text is returned.
std::u16string TXpFilterXML::GetResultText() {
  PrepareDocument();
  return ResultModel().XmlDocument();
}

bool TXpFilterXML::SaveToFile(const std::u16string& fileName) {
  PrepareDocument();
  return ResultModel().SaveToFile(fileName);
}

bool TXpFilterXML::SaveToStream(xml::TStream& stream) {
  PrepareDocument();
  return ResultModel().SaveToStream(stream);
}

void TXpFilterXML::PrepareDocument() {
  xml::TXpDocument& document = *ResultDocument();
  // Only a first child named "xml" is a declaration; any other instruction is the style sheet's output.
  TXpNode* first = document.GetFirstChild();
  TXpNode* declaration =
      first && first->NodeType() == xml::PROCESSING_INSTRUCTION_NODE && first->NodeName() == kDeclarationTarget
          ? first
          : nullptr;
  // Returning here also skips the document type step, and an earlier declaration is taken out of
  // the tree.
  if (OmitXMLDeclaration) {
    if (declaration) document.RemoveChild(declaration);
    return;
  }
  if (!declaration) {
    // Created with empty data; the value is filled in below exactly as for a reused declaration.
    Ref<xml::TXpProcessingInstruction> created = document.CreateProcessingInstruction(kDeclarationTarget, u"");
    document.InsertBefore(created, first);
    declaration = created.get();
  }
  // With the defaults (XMLVersion "1.0", OmitStandalone true) the data is version="1.0"
  // encoding="…" with the output encoding's name and no standalone part.
  std::u16string data =
      u"version=\"" + XMLVersion + u"\" encoding=\"" + xml::XpCharEncodingToName(OutputEncoding()) + u"\"";
  if (!OmitStandalone) data += Standalone ? u" standalone=\"yes\"" : u" standalone=\"no\"";
  declaration->SetNodeValue(data);

  if (DocTypeSystem.empty()) return;
  // Top-level children are walked in order. A document type met before the first element ends the
  // step, so repeated preparation adds none. Otherwise one is named after the first element and
  // inserted just before it; with no element, nothing is added.
  for (const auto& child : document.ChildNodes()) {
    if (child->NodeType() == xml::DOCUMENT_TYPE_NODE) return;
    if (child->NodeType() == xml::ELEMENT_NODE) {
      Ref<xml::TXpDocumentType> doctype = document.CreateDocumentType(child->NodeName(), 0);
      doctype->PublicId = DocTypePublic;
      doctype->SystemId = DocTypeSystem;
      document.InsertBefore(doctype, child.get());
      return;
    }
  }
}

}  // namespace wendrel::xslt
