#include "xml/node.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "xml/document.h"
#include "xml/exceptions.h"
#include "xml/node_walk.h"

namespace wendrel::xml {

namespace {

// Nodes whose count fell below 1 while another node was being destroyed. Destroying a node releases its
// children; queuing those instead of destroying them in place keeps the destruction of a deep tree flat.
thread_local std::vector<TXpNode*>* tDyingNodes = nullptr;

bool CanHaveChildren(int nodeType) {
  switch (nodeType) {
    case TEXT_NODE:
    case CDATA_SECTION_NODE:
    case ENTITY_NODE:
    case PROCESSING_INSTRUCTION_NODE:
    case COMMENT_NODE:
    case NOTATION_NODE:
      return false;
    default:
      return true;
  }
}

bool IsTextContent(const TXpNode& node) {
  return node.NodeType() == TEXT_NODE || node.NodeType() == CDATA_SECTION_NODE;
}

std::u16string UpperAscii(std::u16string text) {
  for (char16_t& c : text)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  return text;
}

std::u16string ToU16(int32_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

// 1-based child indexes from the root down to node; empty for a node without a parent.
std::vector<int32_t> PositionOf(const TXpNode& node) {
  std::vector<int32_t> position;
  for (const TXpNode* n = &node; n->ParentNode(); n = n->ParentNode())
    position.push_back(n->IndexInParent() + 1);
  std::reverse(position.begin(), position.end());
  return position;
}

std::u16string Concatenated(const TXpNode& node, bool spaced) {
  std::u16string text;
  auto take = [&](const TXpNode& n) {
    if (!IsTextContent(n) || n.NodeValue().empty()) return true;
    if (spaced && !text.empty()) text += u' ';
    text += n.NodeValue();
    return true;
  };
  take(node);
  detail::WalkDescendants(node, take);
  return text;
}

}  // namespace

TXpNode::TXpNode(int nodeType, std::u16string nodeName, std::u16string nodeValue)
    : FChildNodes(this), FNodeName(std::move(nodeName)), FNodeValue(std::move(nodeValue)), FNodeType(nodeType) {}

TXpNode::~TXpNode() = default;

void TXpNode::Release() {
  if (--FRefCount > 0) return;
  if (tDyingNodes) {
    tDyingNodes->push_back(this);
    return;
  }
  std::vector<TXpNode*> dying{this};
  tDyingNodes = &dying;
  while (!dying.empty()) {
    TXpNode* node = dying.back();
    dying.pop_back();
    delete node;
  }
  tDyingNodes = nullptr;
}

void TXpNode::SetOwnerDocument(TXpDocument* document) {
  FDocumentLink = document ? document->DocumentLinkRef() : Ref<detail::DocumentLink>();
}

std::u16string TXpNode::GetBaseURI() const {
  if (!FBaseURI.empty()) return FBaseURI;
  const TXpDocument* document = GetOwnerDocument();
  return document ? document->DocumentURL : std::u16string();
}

std::unique_ptr<TXpNodeList> TXpNode::GetDescendants(int nodeType, const std::u16string& name) const {
  auto list = std::make_unique<TXpNodeList>();
  detail::WalkDescendants(*this, [&](TXpNode& node) {
    if ((nodeType == 0 || node.NodeType() == nodeType) && (name.empty() || node.NodeNameMatches(name)))
      list->Add(&node);
    return true;
  });
  return list;
}

std::u16string TXpNode::GetNodeTypeName() const {
  static constexpr std::array<const char16_t*, 12> kNames = {
      u"ELEMENT_NODE",  u"ATTRIBUTE_NODE", u"TEXT_NODE",          u"CDATA_SECTION_NODE",
      u"ENTITY_REFERENCE_NODE", u"ENTITY_NODE", u"PROCESSING_INSTRUCTION_NODE", u"COMMENT_NODE",
      u"DOCUMENT_NODE", u"DOCUMENT_TYPE_NODE", u"DOCUMENT_FRAGMENT_NODE", u"NOTATION_NODE"};
  if (FNodeType < 1 || FNodeType > static_cast<int>(kNames.size())) return u"UNKNOWN";
  return kNames[FNodeType - 1];
}

std::u16string TXpNode::GetText() const { return Concatenated(*this, false); }

std::u16string TXpNode::GetTextSpaced() const { return Concatenated(*this, true); }

Ref<TXpNode> TXpNode::CloneNode(bool deep) const {
  Ref<TXpNode> copy = CloneShallow();
  if (!copy || !deep) return copy;
  // Subtrees are copied level by level from an explicit stack: a deep tree cannot exhaust the call stack.
  std::vector<std::pair<const TXpNode*, TXpNode*>> pending{{this, copy.get()}};
  while (!pending.empty()) {
    auto [source, target] = pending.back();
    pending.pop_back();
    for (const auto& child : source->FChildNodes) {
      Ref<TXpNode> childCopy = child->CloneShallow();
      if (!childCopy) continue;
      target->FChildNodes.Add(childCopy.get());
      if (child->HasChildNodes()) pending.emplace_back(child.get(), childCopy.get());
    }
  }
  return copy;
}

void TXpNode::CopyNodeFieldsTo(TXpNode& copy) const {
  copy.FNodeType = FNodeType;
  copy.FNodeName = FNodeName;
  copy.FNodeValue = FNodeValue;
  copy.FBaseURI = FBaseURI;
  copy.FDocumentLink = FDocumentLink;
}

std::u16string TXpNode::GetLocationPath() const {
  std::vector<const TXpNode*> steps;
  const TXpNode* top = this;
  for (; top->FParentNode; top = top->FParentNode) steps.push_back(top);
  std::u16string path = top == this ? FNodeName : top->GetLocationPath();
  for (auto step = steps.rbegin(); step != steps.rend(); ++step)
    path += u"/" + (*step)->FNodeName + u"[" + ToU16((*step)->IndexInParent() + 1) + u"]";
  return path;
}

void TXpNode::ClearChildNodes() { FChildNodes.Clear(); }

int32_t TXpNode::IndexInParent() const {
  if (!FParentNode) return -1;
  const TXpNodeList& siblings = FParentNode->FChildNodes;
  if (siblings.Item(FIndexHint) == this) return FIndexHint;
  const int32_t index = siblings.IndexOf(this);
  if (index >= 0) FIndexHint = index;
  return index;
}

void TXpNode::CheckNewChild(const TXpNode* newChild, bool copiesFragment) const {
  if (!newChild) throw TXpDOMException(MISSING_NODE_ERR);
  if (newChild->GetOwnerDocument() != GetOwnerDocument()) throw TXpDOMException(WRONG_DOCUMENT_ERR);
  if (!CanHaveChildren(FNodeType)) throw TXpDOMException(HIERARCHY_REQUEST_ERR);
  if (newChild->FNodeType == DOCUMENT_NODE) throw TXpDOMException(HIERARCHY_REQUEST_ERR);
  // A fragment is never inserted itself, only copies of its children: it cannot close a cycle.
  if (copiesFragment && newChild->FNodeType == DOCUMENT_FRAGMENT_NODE) return;
  if (newChild == this) throw TXpDOMException(HIERARCHY_REQUEST_ERR);
  // A node with nothing below it cannot be an ancestor of this one; skip the climb for it.
  if (!newChild->HasChildNodes() && !newChild->FAttributes && !newChild->FNamespaceMap) return;
  for (const TXpNode* ancestor = FParentNode; ancestor; ancestor = ancestor->FParentNode)
    if (ancestor == newChild) throw TXpDOMException(HIERARCHY_REQUEST_ERR);
}

void TXpNode::DetachFromParent() {
  TXpNode* parent = FParentNode;
  if (!parent) return;
  if (const int32_t index = IndexInParent(); index >= 0)
    parent->FChildNodes.Delete(index);
  else if (parent->FAttributes && parent->FAttributes->IndexOf(this) >= 0)
    parent->FAttributes->Delete(parent->FAttributes->IndexOf(this));
  else if (parent->FNamespaceMap && parent->FNamespaceMap->IndexOf(this) >= 0)
    parent->FNamespaceMap->Delete(parent->FNamespaceMap->IndexOf(this));
  FParentNode = nullptr;
}

void TXpNode::InsertChild(const Ref<TXpNode>& newChild, const TXpNode* refChild) {
  if (newChild->FNodeType == DOCUMENT_FRAGMENT_NODE) {
    std::vector<Ref<TXpNode>> copies;
    for (const auto& child : newChild->FChildNodes)
      if (Ref<TXpNode> copy = child->CloneNode(true)) copies.push_back(std::move(copy));
    int32_t index = refChild ? refChild->IndexInParent() : FChildNodes.GetLength();
    for (const auto& copy : copies) FChildNodes.Insert(index++, copy.get());
    return;
  }
  // Taken out of its old place first; when that place is in this list, the reference index moves.
  newChild->DetachFromParent();
  if (refChild)
    FChildNodes.Insert(refChild->IndexInParent(), newChild.get());
  else
    FChildNodes.Add(newChild.get());
}

TXpNode* TXpNode::AppendChild(const Ref<TXpNode>& newChild) {
  CheckNewChild(newChild.get(), true);
  InsertChild(newChild, nullptr);
  return newChild.get();
}

TXpNode* TXpNode::InsertBefore(const Ref<TXpNode>& newChild, TXpNode* refChild) {
  CheckNewChild(newChild.get(), true);
  if (refChild && (refChild->FParentNode != this || refChild->IndexInParent() < 0))
    throw TXpDOMException(NOT_FOUND_ERR);
  if (newChild.get() != refChild) InsertChild(newChild, refChild);
  return newChild.get();
}

Ref<TXpNode> TXpNode::RemoveChild(TXpNode* oldChild) {
  if (!oldChild || oldChild->FParentNode != this) throw TXpDOMException(NOT_FOUND_ERR);
  const int32_t index = oldChild->IndexInParent();
  if (index < 0) throw TXpDOMException(NOT_FOUND_ERR);
  Ref<TXpNode> removed(oldChild);
  FChildNodes.Delete(index);
  return removed;
}

Ref<TXpNode> TXpNode::ReplaceChild(const Ref<TXpNode>& newChild, TXpNode* oldChild) {
  CheckNewChild(newChild.get(), false);
  if (!oldChild || oldChild->FParentNode != this || oldChild->IndexInParent() < 0)
    throw TXpDOMException(NOT_FOUND_ERR);
  Ref<TXpNode> removed(oldChild);
  if (newChild.get() == oldChild) return removed;
  newChild->DetachFromParent();
  FChildNodes.Replace(oldChild->IndexInParent(), newChild.get());
  return removed;
}

void TXpNode::Normalize(bool spaced) {
  std::vector<TXpNode*> pending{this};
  while (!pending.empty()) {
    TXpNode* node = pending.back();
    pending.pop_back();
    TXpNodeList& children = node->FChildNodes;
    for (int32_t i = 0; i < children.GetLength(); ++i) {
      TXpNode* child = children.Item(i);
      if (child->FNodeType != TEXT_NODE) {
        if (child->HasChildNodes()) pending.push_back(child);
        continue;
      }
      while (TXpNode* next = children.Item(i + 1)) {
        if (next->FNodeType != TEXT_NODE) break;
        if (spaced) child->FNodeValue += u' ';
        child->FNodeValue += next->FNodeValue;
        children.Delete(i + 1);
      }
    }
  }
}

TXpNode* TXpNode::GetNextSibling() const {
  const int32_t index = IndexInParent();
  return index < 0 ? nullptr : FParentNode->FChildNodes.Item(index + 1);
}

TXpNode* TXpNode::GetPreviousSibling() const {
  const int32_t index = IndexInParent();
  return index < 0 ? nullptr : FParentNode->FChildNodes.Item(index - 1);
}

TXpNode* TXpNode::GetNextInDocument() const {
  if (TXpNode* child = GetFirstChild()) return child;
  for (const TXpNode* node = this; node; node = node->FParentNode)
    if (TXpNode* sibling = node->GetNextSibling()) return sibling;
  return nullptr;
}

TXpNode* TXpNode::GetPreviousInDocument() const {
  if (TXpNode* sibling = GetPreviousSibling()) return sibling->GetLastDescendant();
  return FParentNode;
}

TXpNode* TXpNode::GetLastDescendant() const {
  const TXpNode* node = this;
  while (TXpNode* last = node->GetLastChild()) node = last;
  return const_cast<TXpNode*>(node);
}

std::u16string TXpNode::GetPrefix() const {
  const auto colon = FNodeName.find(u':');
  return colon == std::u16string::npos ? std::u16string() : FNodeName.substr(0, colon);
}

std::u16string TXpNode::GetLocalName() const {
  const auto colon = FNodeName.find(u':');
  return colon == std::u16string::npos ? FNodeName : FNodeName.substr(colon + 1);
}

std::u16string TXpNode::GetNamespaceURI() const { return LookupNamespace(GetPrefix()); }

std::u16string TXpNode::LookupNamespace(const std::u16string& prefix) const {
  for (const TXpNode* node = this; node && (node->FNodeType == ELEMENT_NODE || node->FNodeType == ATTRIBUTE_NODE);
       node = node->FParentNode) {
    if (prefix.empty()) {
      if (!node->FDefaultNamespaceURI.empty()) return node->FDefaultNamespaceURI;
    } else if (node->FNamespaceMap) {
      if (const TXpNode* declaration = node->FNamespaceMap->GetNamedItem(prefix)) return declaration->FNodeValue;
    }
  }
  return {};
}

std::unique_ptr<TXpNodeList> TXpNode::GetChildrenByTypeAndName(int nodeType, const std::u16string& name) const {
  auto list = std::make_unique<TXpNodeList>();
  for (const auto& child : FChildNodes) {
    if (nodeType == ATTRIBUTE_NODE) {
      if (!child->FAttributes) continue;
      for (const auto& attribute : *child->FAttributes)
        if (name.empty() || attribute->NodeNameMatches(name)) list->Add(attribute.get());
    } else if ((nodeType == 0 || child->FNodeType == nodeType) && (name.empty() || child->NodeNameMatches(name))) {
      list->Add(child.get());
    }
  }
  return list;
}

std::unique_ptr<TXpNodeList> TXpNode::GetChildNodesByType(int nodeType) const {
  return GetChildrenByTypeAndName(nodeType, {});
}

std::unique_ptr<TXpNodeList> TXpNode::GetDescendantNodesByType(int nodeType) const {
  if (nodeType != ATTRIBUTE_NODE) return GetDescendants(nodeType, {});
  auto list = std::make_unique<TXpNodeList>();
  detail::WalkDescendants(*this, [&](TXpNode& node) {
    list->AddNamedNodeMap(node.FAttributes.get());
    return true;
  });
  return list;
}

void TXpNode::ForceOwnerDocument(TXpNode* node) const {
  if (!node) return;
  auto reown = [this](TXpNode& n) {
    n.FDocumentLink = FDocumentLink;
    for (const TXpNamedNodeMap* map : {n.FAttributes.get(), n.FNamespaceMap.get()})
      if (map)
        for (const auto& item : *map) item->FDocumentLink = FDocumentLink;
    return true;
  };
  reown(*node);
  detail::WalkDescendants(*node, reown);
}

std::u16string TXpNode::GetNodePosition() const {
  std::u16string text;
  for (int32_t index : PositionOf(*this)) {
    if (!text.empty()) text += u'.';
    text += ToU16(index);
  }
  return text;
}

bool TXpNode::IsBeforeInDocument(const TXpNode* other) const {
  if (!other || other == this) return false;
  const std::vector<int32_t> mine = PositionOf(*this);
  const std::vector<int32_t> theirs = PositionOf(*other);
  if (mine.empty() || theirs.empty()) return false;
  const auto [a, b] = std::mismatch(mine.begin(), mine.end(), theirs.begin(), theirs.end());
  if (a != mine.end() && b != theirs.end()) return *b < *a;
  return b == theirs.end() && a != mine.end();
}

bool TXpNode::NodeNameMatches(const std::u16string& name) const {
  if (FNodeName == name) return true;
  const TXpDocument* document = GetOwnerDocument();
  return document && document->IgnoreCase && UpperAscii(FNodeName) == UpperAscii(name);
}

TXpNamedNodeMap& TXpNode::EnsureAttributes() {
  if (!FAttributes) FAttributes = std::make_unique<TXpNamedNodeMap>(this);
  return *FAttributes;
}

TXpNamedNodeMap& TXpNode::EnsureNamespaceMap() {
  if (!FNamespaceMap) FNamespaceMap = std::make_unique<TXpNamedNodeMap>(this);
  return *FNamespaceMap;
}

}  // namespace wendrel::xml
