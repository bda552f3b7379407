/*
 * Implements the reference-counted nodes of an XML tree: their release and destruction, deep
 * copying, insertion and removal under DOM hierarchy rules, navigation in document order, text
 * gathering and namespace lookup. Each node holds its children in a TXpNodeList and its attributes
 * and namespace declarations in TXpNamedNodeMaps made on first use. It also keeps a raw parent
 * link and a cached index into its parent's list. Release and ReleaseOrphans share one
 * thread-local teardown queue, so destroying a deep tree runs as a loop rather than a recursion.
 * Cloning and normalizing walk with explicit stacks for the same reason, and the inserting methods
 * validate with CheckNewChild before detaching a node from its old place.
 */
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

// A tree being torn down. Destroying a node queues what it held instead of releasing it in place, which keeps
// the destruction of a deep tree flat: single nodes whose count fell below 1, and whole child lists and
// attribute maps, whose nodes are let go one by one, depth first. A wide list is thus never walked ahead of
// its nodes' destruction, and the tree's memory is read once, in the order it was made.
struct Teardown {
  // A released child list or attribute map: nodes holds the references still to be dropped,
  // formerParent is the node that held them, and next is the index of the next reference to drop.
  struct Orphans {
    detail::NodeRefs::Taken nodes;
    const TXpNode* formerParent;
    uint32_t next = 0;
  };
  // Nodes whose count reached zero and that still await Destroy; these are drained before any
  // orphan list advances.
  std::vector<TXpNode*> dying;
  std::vector<Orphans> orphans;
};
// Non-null only while an outermost Release drains the queues on this thread; releases nested in
// that drain push onto it instead of recursing.
thread_local Teardown* tTeardown = nullptr;

// Node types that never take children, so CheckNewChild refuses to insert under them; every other
// type, including unknown ones, may have children.
bool CanHaveChildren(int nodeType) {
  switch (nodeType) {
    case TEXT_NODE:
    case CDATA_SECTION_NODE:
    case ENTITY_NODE:
    case PROCESSING_INSTRUCTION_NODE:
    case COMMENT_NODE:
    case NOTATION_NODE: return false;
    default: return true;
  }
}

bool IsTextContent(const TXpNode& node) {
  return node.NodeType() == TEXT_NODE || node.NodeType() == CDATA_SECTION_NODE;
}

// Folds only a to z; every other character, including non-ASCII letters, is kept, so
// case-insensitive name matching covers ASCII only.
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
  // IndexInParent answers -1 for an attribute or namespace node, so such a step contributes 0 to
  // the position.
  for (const TXpNode* n = &node; n->ParentNode(); n = n->ParentNode()) position.push_back(n->IndexInParent() + 1);
  std::reverse(position.begin(), position.end());
  return position;
}

// Takes text and CDATA values from the node itself first, then from its descendants in walk order.
// Empty values are skipped, so spaced output never gains a doubled space from them: "a", "", "b"
// gives "a b".
std::u16string Concatenated(const TXpNode& node, bool spaced) {
  std::u16string text;
  auto take = [&](const TXpNode& n) {
    if (!IsTextContent(n) || n.NodeValue().empty()) return true;
    if (spaced && !text.empty()) text += u' ';
    text += n.NodeValue();
    return true;
  };
  take(node);
  WalkDescendants(node, take);
  return text;
}

}  // namespace

TXpNode::TXpNode(int nodeType, std::u16string_view nodeName, std::u16string nodeValue)
    : nodeType_(static_cast<std::uint8_t>(nodeType)),
      childNodes_(this),
      name_(detail::SharedName::Of(nodeName)),
      nodeValue_(std::move(nodeValue)) {}

TXpNode::~TXpNode() = default;

const std::u16string TXpNode::kNoText;

// Setters below avoid calling this when they would store an empty value into a node that has no
// rare block yet.
TXpNode::RareFields& TXpNode::Rare() {
  if (!rare_) rare_ = std::make_unique<RareFields>();
  return *rare_;
}

void TXpNode::SetBaseURI(std::u16string uri) {
  if (rare_ || !uri.empty()) Rare().baseURI = std::move(uri);
}

// Drops one reference. The first release to reach zero on a thread runs the drain loop, and nodes
// freed while it destroys this one land on the thread's queues instead of being destroyed
// recursively.
void TXpNode::Release() {
  if (--refCount_ > 0) return;
  // Already inside a drain on this thread: queue the node and let the outer loop destroy it.
  if (tTeardown) {
    tTeardown->dying.push_back(this);
    return;
  }
  // The queues take memory only once a dying node holds another: most nodes die alone.
  Teardown teardown;
  tTeardown = &teardown;
  Destroy(this);
  // Dying nodes are always destroyed first; only when none wait does the newest orphan list give
  // up its next reference, so the tree is freed depth first.
  for (;;) {
    if (!teardown.dying.empty()) {
      TXpNode* node = teardown.dying.back();
      teardown.dying.pop_back();
      Destroy(node);
      continue;
    }
    if (teardown.orphans.empty()) break;
    Teardown::Orphans& orphans = teardown.orphans.back();
    // Every reference of this list has been dropped: free its storage and go back to the enclosing
    // list.
    if (orphans.next == orphans.nodes.size) {
      detail::NodeRefs::Release(std::move(orphans.nodes));
      teardown.orphans.pop_back();
      continue;
    }
    Ref<TXpNode>& node = orphans.nodes.begin()[orphans.next++];
    // A node that other holders keep alive must not point at a parent being destroyed; the parent
    // check leaves a node that has already moved under another parent untouched.
    if (node && node->refCount_ > 1 && node->parentNode_ == orphans.formerParent) node->parentNode_ = nullptr;
    node.reset();  // queues the node on dying when this was its last reference
  }
  tTeardown = nullptr;
}

// Outside a drain, the list is let go at once after clearing the parent link of each node that
// still names formerParent. Inside a drain it is queued so that Release handles it; an empty list
// is never queued.
void TXpNode::ReleaseOrphans(detail::NodeRefs::Taken nodes, const TXpNode* formerParent) {
  if (tTeardown && nodes.size > 0) {
    tTeardown->orphans.push_back({std::move(nodes), formerParent});
    return;
  }
  for (auto& node : nodes)
    if (node && formerParent && node->parentNode_ == formerParent) node->parentNode_ = nullptr;
  detail::NodeRefs::Release(std::move(nodes));
}

// For an arena node, the address handed to Free is the whole most-derived object, found by
// dynamic_cast<void*> before the destructor runs.
void TXpNode::Destroy(TXpNode* node) {
  if (!node->inArena_) {
    delete node;
    return;
  }
  void* slot = dynamic_cast<void*>(node);
  node->~TXpNode();
  detail::NodeArena::Free(slot);
}

// Both order fields go back to 0 whenever the document changes, and the new document learns of any
// default namespace this node carries.
void TXpNode::SetOwnerDocument(TXpDocument* document) {
  documentLink_ = document ? document->DocumentLinkRef() : Ref<detail::DocumentLink>();
  orderHigh_ = 0;
  orderLow_ = 0;
  NoteDefaultNamespace();
}

// An empty URI on a node without a rare block stores nothing, but the node still counts as edited.
void TXpNode::SetDefaultNamespaceURI(std::u16string uri) {
  if (rare_ || !uri.empty()) Rare().defaultNamespaceURI = std::move(uri);
  Edited();
  NoteDefaultNamespace();
}

// Only ever sets the document's flag and never clears it; a node without a document changes
// nothing.
void TXpNode::NoteDefaultNamespace() const {
  if (DefaultNamespaceURI().empty()) return;
  if (TXpDocument* document = GetOwnerDocument()) document->HasDefaultNamespace = true;
}

// Falls back to the owner document's URL; a node with neither answers the empty string.
std::u16string TXpNode::GetBaseURI() const {
  if (!BaseURI().empty()) return BaseURI();
  const TXpDocument* document = GetOwnerDocument();
  return document ? document->DocumentURL : std::u16string();
}

// nodeType 0 matches every type and an empty name matches every name; only descendants are listed,
// because WalkDescendants is handed this node without the separate self step that Concatenated
// adds.
std::unique_ptr<TXpNodeList> TXpNode::GetDescendants(int nodeType, const std::u16string& name) const {
  auto list = std::make_unique<TXpNodeList>();
  WalkDescendants(*this, [&](TXpNode& node) {
    if ((nodeType == 0 || node.NodeType() == nodeType) && (name.empty() || node.NodeNameMatches(name)))
      list->Add(&node);
    return true;
  });
  return list;
}

// Types count from 1, so type 3 reads kNames[2], "TEXT_NODE"; 0 and anything above 13 answer
// "UNKNOWN".
std::u16string TXpNode::GetNodeTypeName() const {
  static constexpr std::array<const char16_t*, 13> kNames = {u"ELEMENT_NODE",
                                                             u"ATTRIBUTE_NODE",
                                                             u"TEXT_NODE",
                                                             u"CDATA_SECTION_NODE",
                                                             u"ENTITY_REFERENCE_NODE",
                                                             u"ENTITY_NODE",
                                                             u"PROCESSING_INSTRUCTION_NODE",
                                                             u"COMMENT_NODE",
                                                             u"DOCUMENT_NODE",
                                                             u"DOCUMENT_TYPE_NODE",
                                                             u"DOCUMENT_FRAGMENT_NODE",
                                                             u"NOTATION_NODE",
                                                             u"NAMESPACE_NODE"};
  if (nodeType_ < 1 || nodeType_ > static_cast<int>(kNames.size())) return u"UNKNOWN";
  return kNames[nodeType_ - 1];
}

std::u16string TXpNode::GetText() const { return Concatenated(*this, false); }

std::u16string TXpNode::GetTextSpaced() const { return Concatenated(*this, true); }

// A child whose CloneShallow answers null is skipped together with its whole subtree. Each
// target's children are added in source order, so sibling order is kept even though the stack
// visits subtrees last first.
Ref<TXpNode> TXpNode::CloneNode(bool deep) const {
  Ref<TXpNode> copy = CloneShallow();
  if (!copy || !deep) return copy;
  // Subtrees are copied level by level from an explicit stack: a deep tree cannot exhaust the call stack.
  std::vector<std::pair<const TXpNode*, TXpNode*>> pending{{this, copy.get()}};
  while (!pending.empty()) {
    auto [source, target] = pending.back();
    pending.pop_back();
    for (const auto& child : source->childNodes_) {
      Ref<TXpNode> childCopy = child->CloneShallow();
      if (!childCopy) continue;
      target->childNodes_.Add(childCopy.get());
      if (child->HasChildNodes()) pending.emplace_back(child.get(), childCopy.get());
    }
  }
  return copy;
}

// Copies the type, name, value, base URI and document link only; no parent, children or
// attributes.
void TXpNode::CopyNodeFieldsTo(TXpNode& copy) const {
  copy.nodeType_ = nodeType_;
  copy.name_ = name_;
  copy.nodeValue_ = nodeValue_;
  copy.SetBaseURI(BaseURI());
  copy.documentLink_ = documentLink_;
}

// Climbs to the root collecting steps, then appends "/name[n]" with each step's 1-based index: a
// second b under a root a gives "a/b[2]". An attribute step gets "[0]", since IndexInParent
// answers -1 for it.
std::u16string TXpNode::GetLocationPath() const {
  std::vector<const TXpNode*> steps;
  const TXpNode* top = this;
  for (; top->parentNode_; top = top->parentNode_) steps.push_back(top);
  std::u16string path = top == this ? NodeName() : top->GetLocationPath();
  for (auto step = steps.rbegin(); step != steps.rend(); ++step)
    path += u"/" + (*step)->NodeName() + u"[" + ToU16((*step)->IndexInParent() + 1) + u"]";
  return path;
}

void TXpNode::ClearChildNodes() { childNodes_.Clear(); }

// The cached indexHint_ is tried first and refreshed after a search, so repeated sibling steps
// over an unchanged list cost no search; a stale hint only costs the search.
int32_t TXpNode::IndexInParent() const {
  if (!parentNode_ || nodeType_ == ATTRIBUTE_NODE || nodeType_ == NAMESPACE_NODE) return -1;
  const TXpNodeList& siblings = parentNode_->childNodes_;
  if (siblings.Item(indexHint_) == this) return indexHint_;
  const int32_t index = siblings.IndexOf(this);
  if (index >= 0) indexHint_ = index;
  return index;
}

// Order matters: the document and type checks apply to fragments too, while the self and ancestor
// checks below do not. Finding newChild among this node's ancestors means the insertion would make
// a node its own ancestor.
void TXpNode::CheckNewChild(const TXpNode* newChild, bool copiesFragment) const {
  if (!newChild) throw TXpDOMException(MISSING_NODE_ERR);
  if (newChild->GetOwnerDocument() != GetOwnerDocument()) throw TXpDOMException(WRONG_DOCUMENT_ERR);
  if (!CanHaveChildren(nodeType_)) throw TXpDOMException(HIERARCHY_REQUEST_ERR);
  if (newChild->nodeType_ == DOCUMENT_NODE) throw TXpDOMException(HIERARCHY_REQUEST_ERR);
  // A fragment is never inserted itself, only copies of its children: it cannot close a cycle.
  if (copiesFragment && newChild->nodeType_ == DOCUMENT_FRAGMENT_NODE) return;
  if (newChild == this) throw TXpDOMException(HIERARCHY_REQUEST_ERR);
  // A node with nothing below it cannot be an ancestor of this one; skip the climb for it.
  if (!newChild->HasChildNodes() && !newChild->attributes_ && !newChild->NamespaceMap()) return;
  for (const TXpNode* ancestor = parentNode_; ancestor; ancestor = ancestor->parentNode_)
    if (ancestor == newChild) throw TXpDOMException(HIERARCHY_REQUEST_ERR);
}

// Tries the child list, then the attribute map, then the namespace declarations, because the
// parent link alone does not tell which container holds the node. The link is cleared even when no
// container held it.
void TXpNode::DetachFromParent() {
  TXpNode* parent = parentNode_;
  if (!parent) return;
  if (const int32_t index = IndexInParent(); index >= 0)
    parent->childNodes_.Delete(index);
  else if (parent->attributes_ && parent->attributes_->IndexOf(this) >= 0)
    parent->attributes_->Delete(parent->attributes_->IndexOf(this));
  else if (TXpNamedNodeMap* declarations = parent->NamespaceMap(); declarations && declarations->IndexOf(this) >= 0)
    declarations->Delete(declarations->IndexOf(this));
  parentNode_ = nullptr;
}

// The fragment's children are deep-copied, and the copies go in order from the reference child's
// position, or at the end; the fragment and its own children are left unchanged.
void TXpNode::InsertChild(const Ref<TXpNode>& newChild, const TXpNode* refChild) {
  if (newChild->nodeType_ == DOCUMENT_FRAGMENT_NODE) {
    std::vector<Ref<TXpNode>> copies;
    for (const auto& child : newChild->childNodes_)
      if (Ref<TXpNode> copy = child->CloneNode(true)) copies.push_back(std::move(copy));
    int32_t index = refChild ? refChild->IndexInParent() : childNodes_.GetLength();
    for (const auto& copy : copies) childNodes_.Insert(index++, copy.get());
    return;
  }
  // Taken out of its old place first; when that place is in this list, the reference index moves.
  newChild->DetachFromParent();
  if (refChild)
    childNodes_.Insert(refChild->IndexInParent(), newChild.get());
  else
    childNodes_.Add(newChild.get());
}

TXpNode* TXpNode::AppendChild(const Ref<TXpNode>& newChild) {
  CheckNewChild(newChild.get(), true);
  InsertChild(newChild, nullptr);
  return newChild.get();
}

// A node inserted before itself stays where it is; a reference child outside this child list
// throws NOT_FOUND_ERR.
TXpNode* TXpNode::InsertBefore(const Ref<TXpNode>& newChild, TXpNode* refChild) {
  CheckNewChild(newChild.get(), true);
  if (refChild && (refChild->parentNode_ != this || refChild->IndexInParent() < 0))
    throw TXpDOMException(NOT_FOUND_ERR);
  if (newChild.get() != refChild) InsertChild(newChild, refChild);
  return newChild.get();
}

// The answered reference keeps the node alive after the list drops it, so the caller owns it from
// then on.
Ref<TXpNode> TXpNode::RemoveChild(TXpNode* oldChild) {
  if (!oldChild || oldChild->parentNode_ != this) throw TXpDOMException(NOT_FOUND_ERR);
  const int32_t index = oldChild->IndexInParent();
  if (index < 0) throw TXpDOMException(NOT_FOUND_ERR);
  Ref<TXpNode> removed(oldChild);
  childNodes_.Delete(index);
  return removed;
}

// Passing false runs the full cycle checks for a fragment too, because a fragment is put in here
// as a node itself rather than as copies of its children. oldChild's index is read again after
// detaching, since detaching a sibling from this list can shift it.
Ref<TXpNode> TXpNode::ReplaceChild(const Ref<TXpNode>& newChild, TXpNode* oldChild) {
  CheckNewChild(newChild.get(), false);
  if (!oldChild || oldChild->parentNode_ != this || oldChild->IndexInParent() < 0) throw TXpDOMException(NOT_FOUND_ERR);
  Ref<TXpNode> removed(oldChild);
  if (newChild.get() == oldChild) return removed;
  newChild->DetachFromParent();
  childNodes_.Replace(oldChild->IndexInParent(), newChild.get());
  return removed;
}

// Merges each run of adjacent TEXT_NODE children into the run's first node, with a space between
// values when spaced: "a", "b", "c" gives "a b c". CDATA nodes break a run. For a whole document,
// textsMerged makes a later call return at once.
void TXpNode::Normalize(bool spaced) {
  const bool wholeDocument = nodeType_ == DOCUMENT_NODE && documentLink_;
  if (wholeDocument && documentLink_->textsMerged) return;
  std::vector<TXpNode*> pending{this};
  while (!pending.empty()) {
    TXpNode* node = pending.back();
    pending.pop_back();
    TXpNodeList& children = node->childNodes_;
    for (int32_t i = 0; i < children.GetLength(); ++i) {
      TXpNode* child = children.Item(i);
      if (child->nodeType_ != TEXT_NODE) {
        if (child->HasChildNodes()) pending.push_back(child);
        continue;
      }
      while (TXpNode* next = children.Item(i + 1)) {
        if (next->nodeType_ != TEXT_NODE) break;
        if (spaced) child->nodeValue_ += u' ';
        child->nodeValue_ += next->nodeValue_;
        children.Delete(i + 1);
      }
    }
  }
  if (wholeDocument) documentLink_->textsMerged = true;
}

TXpNode* TXpNode::GetNextSibling() const {
  const int32_t index = IndexInParent();
  return index < 0 ? nullptr : parentNode_->childNodes_.Item(index + 1);
}

TXpNode* TXpNode::GetPreviousSibling() const {
  const int32_t index = IndexInParent();
  return index < 0 ? nullptr : parentNode_->childNodes_.Item(index - 1);
}

// Preorder successor: the first child; otherwise the next sibling of this node or of its nearest
// ancestor that has one; null after the last node.
TXpNode* TXpNode::GetNextInDocument() const {
  if (TXpNode* child = GetFirstChild()) return child;
  for (const TXpNode* node = this; node; node = node->parentNode_)
    if (TXpNode* sibling = node->GetNextSibling()) return sibling;
  return nullptr;
}

// Preorder predecessor: the deepest last descendant of the previous sibling; otherwise the parent.
TXpNode* TXpNode::GetPreviousInDocument() const {
  if (TXpNode* sibling = GetPreviousSibling()) return sibling->GetLastDescendant();
  return parentNode_;
}

TXpNode* TXpNode::GetLastDescendant() const {
  const TXpNode* node = this;
  while (TXpNode* last = node->GetLastChild()) node = last;
  return const_cast<TXpNode*>(node);
}

// Splits at the first colon, so "x:y:z" has prefix "x" and local name "y:z"; a name without a
// colon has an empty prefix.
std::u16string TXpNode::GetPrefix() const {
  const auto colon = NodeName().find(u':');
  return colon == std::u16string::npos ? std::u16string() : NodeName().substr(0, colon);
}

std::u16string TXpNode::GetLocalName() const {
  const auto colon = NodeName().find(u':');
  return colon == std::u16string::npos ? NodeName() : NodeName().substr(colon + 1);
}

std::u16string TXpNode::GetNamespaceURI() const { return LookupNamespace(GetPrefix()); }

// Walks up through elements and attributes only, stopping at the first node of another type. For
// the default namespace, a node answers when it has a URI or undeclares one, so an undeclaration
// hides an outer default with the empty string.
std::u16string TXpNode::LookupNamespace(const std::u16string& prefix) const {
  if (prefix == u"xml") return u"http://www.w3.org/XML/1998/namespace";  // bound without a declaration
  for (const TXpNode* node = this; node && (node->nodeType_ == ELEMENT_NODE || node->nodeType_ == ATTRIBUTE_NODE);
       node = node->parentNode_) {
    if (prefix.empty()) {
      if (!node->DefaultNamespaceURI().empty() || node->undeclaresDefaultNamespace_) return node->DefaultNamespaceURI();
    } else if (const TXpNamedNodeMap* declarations = node->NamespaceMap()) {
      if (const TXpNode* declaration = declarations->GetNamedItem(prefix)) return declaration->nodeValue_;
    }
  }
  return {};
}

// For ATTRIBUTE_NODE it collects the matching attributes of each child rather than of this node;
// otherwise it lists matching children, where 0 and an empty name match all.
std::unique_ptr<TXpNodeList> TXpNode::GetChildrenByTypeAndName(int nodeType, const std::u16string& name) const {
  auto list = std::make_unique<TXpNodeList>();
  for (const auto& child : childNodes_) {
    if (nodeType == ATTRIBUTE_NODE) {
      if (!child->attributes_) continue;
      for (const auto& attribute : *child->attributes_)
        if (name.empty() || attribute->NodeNameMatches(name)) list->Add(attribute.get());
    } else if ((nodeType == 0 || child->nodeType_ == nodeType) && (name.empty() || child->NodeNameMatches(name))) {
      list->Add(child.get());
    }
  }
  return list;
}

std::unique_ptr<TXpNodeList> TXpNode::GetChildNodesByType(int nodeType) const {
  return GetChildrenByTypeAndName(nodeType, {});
}

// Attributes are gathered map by map from this node's descendants, in walk order.
std::unique_ptr<TXpNodeList> TXpNode::GetDescendantNodesByType(int nodeType) const {
  if (nodeType != ATTRIBUTE_NODE) return GetDescendants(nodeType, {});
  auto list = std::make_unique<TXpNodeList>();
  WalkDescendants(*this, [&](TXpNode& node) {
    list->AddNamedNodeMap(node.attributes_.get());
    return true;
  });
  return list;
}

// Gives the node, its whole subtree and their attributes and namespace declarations this node's
// document link; unlike SetOwnerDocument, it leaves the order fields as they are.
void TXpNode::ForceOwnerDocument(TXpNode* node) const {
  if (!node) return;
  auto reown = [this](TXpNode& n) {
    n.documentLink_ = documentLink_;
    n.NoteDefaultNamespace();
    for (const TXpNamedNodeMap* map : {n.attributes_.get(), n.NamespaceMap()})
      if (map)
        for (const auto& item : *map) item->documentLink_ = documentLink_;
    return true;
  };
  reown(*node);
  WalkDescendants(*node, reown);
}

std::u16string TXpNode::GetNodePosition() const {
  std::u16string text;
  for (int32_t index : PositionOf(*this)) {
    if (!text.empty()) text += u'.';
    text += ToU16(index);
  }
  return text;
}

// Compares 1-based root paths step by step. At the first differing step, the answer is true when
// other's index is smaller; with no differing step, it is true only when other's path is a prefix
// of this one's. For example, this at 1.3 against other at 1.2 answers true, as does 1.2.1 against
// 1.2. Equal paths, or a node without a parent, answer false.
bool TXpNode::IsBeforeInDocument(const TXpNode* other) const {
  if (!other || other == this) return false;
  const std::vector<int32_t> mine = PositionOf(*this);
  const std::vector<int32_t> theirs = PositionOf(*other);
  if (mine.empty() || theirs.empty()) return false;
  const auto [a, b] = std::mismatch(mine.begin(), mine.end(), theirs.begin(), theirs.end());
  if (a != mine.end() && b != theirs.end()) return *b < *a;
  return b == theirs.end() && a != mine.end();
}

// Exact match first; with the owner document's IgnoreCase set, ASCII letters then compare
// case-insensitively.
bool TXpNode::NodeNameMatches(const std::u16string& name) const {
  if (NodeName() == name) return true;
  const TXpDocument* document = GetOwnerDocument();
  return document && document->IgnoreCase && UpperAscii(NodeName()) == UpperAscii(name);
}

// Made on first use with this node as its owner; attributes live in their own field, whereas
// namespace declarations live in the rare block.
TXpNamedNodeMap& TXpNode::EnsureAttributes() {
  if (!attributes_) attributes_ = std::make_unique<TXpNamedNodeMap>(this);
  return *attributes_;
}

TXpNamedNodeMap& TXpNode::EnsureNamespaceMap() {
  RareFields& rare = Rare();
  if (!rare.namespaceMap) rare.namespaceMap = std::make_unique<TXpNamedNodeMap>(this);
  return *rare.namespaceMap;
}

}  // namespace wendrel::xml
