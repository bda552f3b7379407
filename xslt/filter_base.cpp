#include "xslt/filter_base.h"

#include "xml/attribute.h"
#include "xml/character_data.h"
#include "xml/named_node_map.h"
#include "xslt/fo_object.h"
#include "xslt/xsl_exceptions_detail.h"
#include "xslt/xsl_messages.h"

namespace wendrel::xslt {

using xml::Ref;
using xml::TXpComponent;
using xml::TXpNode;

TXpFilterBase::TXpFilterBase() : resultModel_(std::make_unique<xml::TXpObjModel>()) {
  resultModel_->OutCharSet = xml::ceISO88591;
  resultModel_->WriteUTF8Signature = false;
}

TXpFilterBase::~TXpFilterBase() { ForgetResultPositions(); }

void TXpFilterBase::SetOutputEncoding(xml::TXpCharEncoding encoding) {
  if (encoding == xml::ceUnknown) throw xml::EXpException(XslFormat(XslMessage::InvalidCharEncoding, {}));
  resultModel_->OutCharSet = encoding;
}

void TXpFilterBase::AppendOwned(TXpNode& parent, const Ref<TXpNode>& node) {
  // Most nodes come new from the result document, alone: nothing in them needs the walk that re-owns.
  const bool ownedAlready = node->GetOwnerDocument() == parent.GetOwnerDocument() && !node->HasChildNodes() &&
                            !node->HasAttributes() && !node->NamespaceMap();
  if (!ownedAlready) parent.ForceOwnerDocument(node.get());
  parent.AppendChild(node);
}

namespace {

// Every node of element type is a TXpElement; the type field answers without a dynamic_cast per result node.
xml::TXpElement* AsElement(TXpNode* node) {
  return node && node->NodeType() == xml::ELEMENT_NODE ? static_cast<xml::TXpElement*>(node) : nullptr;
}

}  // namespace

void TXpFilterBase::SetCurrentResultNode(TXpNode* node) {
  currentResultNode_ = node;
  attributeTarget_ = AsElement(node);
}

void TXpFilterBase::ForgetResultPositions() {
  currentResultNode_ = nullptr;
  attributeTarget_ = nullptr;
  currentFOParent_ = nullptr;
  currentPageMaster_ = nullptr;
  currentPageSequence_ = nullptr;
  currentPageSequenceMaster_ = nullptr;
  currentRegionDoc_ = nullptr;
}

xml::TXpElement* TXpFilterBase::AddElement(const std::u16string& name) {
  if (!currentResultNode_) return nullptr;
  Ref<xml::TXpElement> element = ResultDocument()->CreateElement(name);
  AppendOwned(*currentResultNode_, element);
  SetCurrentResultNode(element.get());
  return element.get();
}

void TXpFilterBase::ClearDocument(xml::TXpDocument& document, const std::u16string& rootName) {
  document.ClearChildNodes();
  if (!rootName.empty()) document.AppendChild(document.CreateElement(rootName));
}

void TXpFilterBase::EndElement() {
  if (currentResultNode_) SetCurrentResultNode(currentResultNode_->ParentNode());
}

void TXpFilterBase::Reset() {
  ForgetResultPositions();
  ResultDocument()->ClearChildNodes();
  for (RegionDocument& region : regions_) region.Model.reset();
  pageSequenceCount_ = 0;
}

bool TXpFilterBase::RenderLoaded(xml::TXpObjModel& model, bool loaded) {
  return loaded && BuildFOTree(model.GetDocumentElement());
}

namespace {

// An XSL-FO document keeps its text as written: trimming it would glue a word to the link that follows.
std::unique_ptr<xml::TXpObjModel> FOModel() {
  auto model = std::make_unique<xml::TXpObjModel>();
  model->NormalizeData = false;
  return model;
}

}  // namespace

bool TXpFilterBase::RenderFile(const std::u16string& fileName) {
  Reset();
  const auto model = FOModel();
  return RenderLoaded(*model, model->LoadDataSource(fileName));
}

bool TXpFilterBase::RenderMemory(const void* buffer, std::size_t size) {
  const auto model = FOModel();
  return RenderLoaded(*model, model->LoadMemory(buffer, size));
}

bool TXpFilterBase::RenderStream(xml::TStream& stream) {
  const auto model = FOModel();
  return RenderLoaded(*model, model->LoadStream(stream));
}

bool TXpFilterBase::RenderAsOwnRun(const std::function<bool()>& render) {
  Reset();
  const bool built = render();
  ApplyStyleEnd(nullptr);
  return built;
}

bool TXpFilterBase::SaveToFile(const std::u16string& /*fileName*/) { return false; }

bool TXpFilterBase::SaveToStream(xml::TStream& /*stream*/) { return false; }

void TXpFilterBase::ApplyStyleEnd(TXpComponent* /*Sender*/) {
  if (!IsFOResult()) return;
  std::u16string message;
  if (!XpAsFormattingObject(ResultDocument()->GetDocumentElement())->ValidateFO(message))
    throw TXpXSLFOException(message);
}

void TXpFilterBase::ApplyStyleStart(TXpComponent* /*Sender*/) { Reset(); }

void TXpFilterBase::Attribute(TXpComponent*, const std::u16string&, const std::u16string&) {}

void TXpFilterBase::CDATASection(TXpComponent*, const std::u16string&, bool) {}

void TXpFilterBase::Comment(TXpComponent*, const std::u16string&) {}

void TXpFilterBase::ElementEnd(TXpComponent* /*Sender*/, const std::u16string& /*Name*/) { EndElement(); }

void TXpFilterBase::ElementStart(TXpComponent* /*Sender*/, const std::u16string& Name) { AddElement(Name); }

void TXpFilterBase::ProcessingInstruction(TXpComponent*, const std::u16string&, const std::u16string&) {}

void TXpFilterBase::QueryFilter(TXpComponent* /*Sender*/, std::string& Kind) { Kind = filterKind_; }

void TXpFilterBase::Text(TXpComponent*, const std::u16string&) {}

Ref<TXpNode> TXpFilterBase::CopyForResult(const TXpNode& node) const {
  // Plain text is made by the result document itself, owned there from the start; a clone would be owned
  // by the source until it is walked over.
  Ref<TXpNode> copy = node.NodeType() == xml::TEXT_NODE && node.BaseURI().empty()
                          ? Ref<TXpNode>(ResultDocument()->CreateTextNode(node.NodeValue()))
                          : node.CloneNode(false);
  if (copy) copy->SetEscape(node.Escape());
  return copy;
}

void TXpFilterBase::TextNode(TXpComponent* /*Sender*/, TXpNode* Node) {
  // The node belongs to the source document: the result takes a copy, never the node itself.
  if (!currentResultNode_ || !Node) return;
  if (Ref<TXpNode> copy = CopyForResult(*Node)) AppendOwned(*currentResultNode_, copy);
}

void TXpFilterBase::CopyAttributesToCurrent(const TXpNode& node) {
  xml::TXpElement* target = AsElement(currentResultNode_);
  if (!target || !node.Attributes()) return;
  for (const auto& attribute : *node.Attributes()) target->SetAttribute(attribute->NodeName(), attribute->NodeValue());
}

}  // namespace wendrel::xslt
