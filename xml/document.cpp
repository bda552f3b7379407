/*
 * Implements the document node. It creates nodes owned by this document after checking their
 * names, imports copies of foreign nodes, finds the document element and the doctype, lists
 * elements by tag pattern, and picks the line-break text. The constructor sets up a shared link
 * that holds the document pointer and a node arena. The destructor empties both before releasing
 * its children, so nodes that survive it see no owner.
 */
#include "xml/document.h"

#include <algorithm>
#include <utility>

#include "xml/attribute.h"
#include "xml/character_data.h"
#include "xml/document_type.h"
#include "xml/element.h"
#include "xml/element_factory.h"
#include "xml/exceptions.h"
#include "xml/node_walk.h"

namespace wendrel::xml {

namespace {

void CheckName(const std::u16string& name) {
  if (!XpIsValidNodeName(name)) throw TXpDOMException(INVALID_CHARACTER_ERR);
}

// "a:*" (size 3) compares the prefix with "a"; a bare ":*" is too short for that branch and is
// compared as a whole name.
bool MatchesTagPattern(const TXpNode& element, const std::u16string& pattern) {
  if (pattern == u"*") return true;
  if (pattern.size() > 2 && pattern.ends_with(u":*"))
    return element.GetPrefix() == std::u16string_view(pattern).substr(0, pattern.size() - 2);
  return element.NodeName() == pattern;
}

}  // namespace

// Only the characters are checked, not their position, so names such as "1a" or "-x" pass.
bool XpIsValidNodeName(const std::u16string& name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-' ||
           c == u'.' || c == u':' || c > 0x7F;
  });
}

// The factory is whichever one is preferred when the document is constructed; later changes of
// preference do not affect this document.
TXpDocument::TXpDocument() : TXpNode(DOCUMENT_NODE, u"#document"), elementFactory_(&TXpElementFactory::Preferred()) {
  SetDocumentLink(MakeRef<detail::DocumentLink>(this));
  DocumentLinkRef()->Arena = new detail::NodeArena;
}

TXpDocument::~TXpDocument() {
  // Nodes that outlive the document see no owner from now on, and keep the memory they were made in.
  DocumentLinkRef()->Document = nullptr;
  // The arena is taken out of the link before it is retired, so the link never holds a retired
  // arena.
  std::exchange(DocumentLinkRef()->Arena, nullptr)->Retire();
  // Children are released only after the link is cut, so they are torn down without an owner
  // document.
  ClearChildNodes();
}

Ref<TXpElement> TXpDocument::CreateElement(const std::u16string& name) {
  CheckName(name);
  const detail::NodeArena::Scope inArena(DocumentLinkRef()->Arena);
  // Created inside the arena scope, so the element is made in this document's arena; the factory
  // decides the element's class from the name.
  Ref<TXpElement> element = elementFactory_->CreateElement(name);
  element->SetOwnerDocument(this);
  return element;
}

Ref<TXpAttribute> TXpDocument::CreateAttribute(const std::u16string& name) {
  CheckName(name);
  return CreateOwned<TXpAttribute>(name);
}

Ref<TXpEntityReference> TXpDocument::CreateEntityReference(const std::u16string& name) {
  CheckName(name);
  return CreateOwned<TXpEntityReference>(name);
}

Ref<TXpProcessingInstruction> TXpDocument::CreateProcessingInstruction(const std::u16string& target,
                                                                       const std::u16string& data) {
  CheckName(target);
  return CreateOwned<TXpProcessingInstruction>(target, data);
}

Ref<TXpText> TXpDocument::CreateTextNode(const std::u16string& data) { return CreateOwned<TXpText>(data); }

Ref<TXpComment> TXpDocument::CreateComment(const std::u16string& data) { return CreateOwned<TXpComment>(data); }

Ref<TXpCDataSection> TXpDocument::CreateCDataSection(const std::u16string& data) {
  return CreateOwned<TXpCDataSection>(data);
}

Ref<TXpDocumentFragment> TXpDocument::CreateDocumentFragment() { return CreateOwned<TXpDocumentFragment>(); }

Ref<TXpDocumentType> TXpDocument::CreateDocumentType(const std::u16string& name, int value) {
  return CreateOwned<TXpDocumentType>(name, value);
}

Ref<TXpNode> TXpDocument::ImportNode(const TXpNode* node, bool deep) {
  // A null node and a node whose CloneNode gives nothing both yield nullptr.
  Ref<TXpNode> copy = node ? node->CloneNode(deep) : nullptr;
  if (!copy) return nullptr;
  // Only the copy's root gets the new owner and this document's default namespace.
  copy->SetOwnerDocument(this);
  copy->SetDefaultNamespaceURI(DefaultNamespaceURI());
  return copy;
}

// The first element child is answered; a document without one gives nullptr.
TXpElement* TXpDocument::GetDocumentElement() const {
  for (const auto& child : ChildNodes())
    if (child->NodeType() == ELEMENT_NODE) return static_cast<TXpElement*>(child.get());
  return nullptr;
}

TXpDocumentType* TXpDocument::GetDocType() const {
  for (const auto& child : ChildNodes())
    if (child->NodeType() == DOCUMENT_TYPE_NODE) return static_cast<TXpDocumentType*>(child.get());
  return nullptr;
}

std::unique_ptr<TXpNodeList> TXpDocument::GetElementsByTagName(const std::u16string& name) const {
  auto list = std::make_unique<TXpNodeList>();
  TXpElement* root = GetDocumentElement();
  if (!root) return list;
  auto take = [&](TXpNode& node) {
    if (node.NodeType() == ELEMENT_NODE && MatchesTagPattern(node, name)) list->Add(&node);
    return true;
  };
  // The root is tested before its descendants, so a matching document element heads the list.
  take(*root);
  WalkDescendants(*root, take);
  return list;
}

std::u16string TXpDocument::GetLineBreak() const {
  switch (LineBreakMode) {
    case lbmCR: return u"\r";
    case lbmLF: return u"\n";
    // lbmDefault falls through to the CRLF answer.
    case lbmDefault:
    case lbmCRLF: break;
  }
  return u"\r\n";
}

}  // namespace wendrel::xml
