#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "xml/named_node_map.h"
#include "xml/node_arena.h"
#include "xml/node_list.h"
#include "xml/ref.h"
#include "xml/shared_name_detail.h"

namespace wendrel::xml {

class TXpDocument;
class TXpObjModel;

// Node types: the DOM numbering, the DTD declaration nodes and the expression token.
inline constexpr int ELEMENT_NODE = 1;
inline constexpr int ATTRIBUTE_NODE = 2;
inline constexpr int TEXT_NODE = 3;
inline constexpr int CDATA_SECTION_NODE = 4;
inline constexpr int ENTITY_REFERENCE_NODE = 5;
inline constexpr int ENTITY_NODE = 6;
inline constexpr int PROCESSING_INSTRUCTION_NODE = 7;
inline constexpr int COMMENT_NODE = 8;
inline constexpr int DOCUMENT_NODE = 9;
inline constexpr int DOCUMENT_TYPE_NODE = 10;
inline constexpr int DOCUMENT_FRAGMENT_NODE = 11;
inline constexpr int NOTATION_NODE = 12;
// A namespace node of expressions: never in a tree, kept by the element it belongs to (see TXpElement).
inline constexpr int NAMESPACE_NODE = 13;
inline constexpr int DTD_ELEMENT_NODE = 50;
inline constexpr int DTD_ELEMENT_GROUP_NODE = 51;
inline constexpr int DTD_ELEMENT_CONTENT_NODE = 52;
inline constexpr int DTD_ATTLIST_NODE = 53;
inline constexpr int DTD_ATT_DEFINITION_NODE = 54;
inline constexpr int DTD_ENTITY_NODE = 55;
inline constexpr int DTD_NOTATION_NODE = 56;
inline constexpr int DTD_CONDITIONAL_NODE = 57;
inline constexpr int XQL_TOKEN_NODE = 99;

namespace detail {

// The link through which nodes reach their owner document and the arena it makes nodes in. The document
// clears both when it dies, so a node that outlives its document answers no owner instead of a dangling one.
class DocumentLink {
 public:
  explicit DocumentLink(TXpDocument* document) : Document(document) {}
  void AddRef() { ++refCount_; }
  void Release() {
    if (--refCount_ < 1) delete this;
  }

  TXpDocument* Document;
  NodeArena* Arena = nullptr;

  // Document order. The trees of a document are numbered in one walk when an ordering needs it, with numbers
  // that are never given twice; an edit after that starts a new round, and a number from before the round
  // started is known to be stale.
  std::uint64_t nextOrderNumber = 1;
  std::uint64_t roundStart = 1;
  bool numbered = false;
  // No two text nodes of the document's trees are adjacent; any edit forgets it.
  bool textsMerged = false;
  // Counts every edit of the document's trees (lists, names and values), so that what was learnt of them
  // can be known to still hold.
  std::uint64_t edits = 0;
  void TreeChanged() {
    ++edits;
    textsMerged = false;
    if (!numbered) return;
    numbered = false;
    roundStart = nextOrderNumber;
  }

 private:
  int refCount_ = 1;
};

class XpDocumentOrder;
struct XpSiblingScan;

}  // namespace detail

// Base of every tree node. Nodes count their references (see Ref): a new node has count 1, owned by its
// creator; child lists and attribute maps hold one reference on each node they store. The parent is a
// plain back link, cleared whenever the node leaves its parent or the parent dies.
class TXpNode {
 public:
  TXpNode(int nodeType, std::u16string_view nodeName = {}, std::u16string nodeValue = {});
  virtual ~TXpNode();
  TXpNode(const TXpNode&) = delete;
  TXpNode& operator=(const TXpNode&) = delete;

  // Reference counting. Release destroys the node when its count falls below 1; a chain of nodes that
  // die together is destroyed one after the other, never recursively.
  void AddRef() { ++refCount_; }
  void Release();
  int RefCount() const { return refCount_; }

  // Fields.
  int NodeType() const { return nodeType_; }
  const std::u16string& NodeName() const { return name_->Text(); }
  void SetNodeName(std::u16string_view name) {
    name_ = detail::SharedName::Of(name);
    Edited();
  }
  const std::u16string& NodeValue() const { return nodeValue_; }
  void SetNodeValue(std::u16string value) {
    nodeValue_ = std::move(value);
    Edited();
  }
  TXpNode* ParentNode() const { return parentNode_; }
  const TXpNodeList& ChildNodes() const { return childNodes_; }
  // nullptr until the node gets its first attribute or namespace declaration.
  TXpNamedNodeMap* Attributes() const { return attributes_.get(); }
  TXpNamedNodeMap* NamespaceMap() const { return rare_ ? rare_->namespaceMap.get() : nullptr; }
  const std::u16string& DefaultNamespaceURI() const { return rare_ ? rare_->defaultNamespaceURI : kNoText; }
  void SetDefaultNamespaceURI(std::u16string uri);
  // True for an element that carries xmlns="", which takes an inherited default namespace away.
  bool UndeclaresDefaultNamespace() const { return undeclaresDefaultNamespace_; }
  // The writer escapes a text node's value only while this is set (the default).
  bool Escape() const { return escape_; }
  void SetEscape(bool escape) { escape_ = escape; }
  const std::u16string& BaseURI() const { return rare_ ? rare_->baseURI : kNoText; }
  void SetBaseURI(std::u16string uri);
  // nullptr when the node has no owner or its document has died.
  TXpDocument* GetOwnerDocument() const { return documentLink_ ? documentLink_->Document : nullptr; }
  void SetOwnerDocument(TXpDocument* document);

  virtual std::u16string GetBaseURI() const;
  // Every descendant in document order whose type is nodeType (0: any) and whose name matches name
  // (empty: any). The caller owns the list.
  virtual std::unique_ptr<TXpNodeList> GetDescendants(int nodeType, const std::u16string& name) const;
  virtual std::u16string GetNodeTypeName() const;
  // The string value: the text of this node and of every text and CDATA descendant, in document order.
  virtual std::u16string GetText() const;
  // The same with one blank between non-empty pieces.
  std::u16string GetTextSpaced() const;
  // A copy in the same owner document; with deep, its subtree copied too. nullptr for nodes that cannot be
  // copied (the document, the document type, DTD declarations).
  virtual Ref<TXpNode> CloneNode(bool deep) const;
  virtual std::u16string GetLocationPath() const;
  virtual void ClearChildNodes();

  // A new node of class T (count 1, owned by the answered Ref) in this node's owner document, made in the
  // document's arena while the document lives.
  template <class T, class... Args>
  Ref<T> CreateOwned(Args&&... args) const {
    Ref<T> node = MakeNode<T>(documentLink_ ? documentLink_->Arena : nullptr, std::forward<Args>(args)...);
    node->SetOwnerDocument(GetOwnerDocument());
    return node;
  }
  // A new node of class T (count 1, owned by the answered Ref), made in arena when it has one and T fits.
  template <class T, class... Args>
  static Ref<T> MakeNode(detail::NodeArena* arena, Args&&... args) {
    if constexpr (detail::NodeArena::kFits<T>) {
      if (arena) {
        void* slot = arena->Allocate();
        T* node;
        try {
          node = ::new (slot) T(std::forward<Args>(args)...);
        } catch (...) {
          detail::NodeArena::Free(slot);
          throw;
        }
        static_cast<TXpNode*>(node)->inArena_ = true;
        return Ref<T>::Adopt(node);
      }
    }
    return MakeRef<T>(std::forward<Args>(args)...);
  }

  // Tree editing; raises TXpDOMException and leaves the tree unchanged on failure. A new child is first
  // taken out of its previous parent. A document fragment is not inserted itself: deep copies of its
  // children are.
  TXpNode* AppendChild(const Ref<TXpNode>& newChild);
  TXpNode* InsertBefore(const Ref<TXpNode>& newChild, TXpNode* refChild);
  // Both answer the removed node with one reference that belongs to the caller.
  Ref<TXpNode> RemoveChild(TXpNode* oldChild);
  Ref<TXpNode> ReplaceChild(const Ref<TXpNode>& newChild, TXpNode* oldChild);
  // Merges every run of adjacent text nodes below this node into the first of the run.
  void Normalize(bool spaced);
  // A document's builder put no text node beside another: Normalize has nothing to do until the next edit.
  void NoteTextsMerged() {
    if (nodeType_ == DOCUMENT_NODE && documentLink_) documentLink_->textsMerged = true;
  }

  // Navigation; answers are borrowed, nullptr when there is none.
  TXpNode* GetFirstChild() const { return childNodes_.Item(0); }
  TXpNode* GetLastChild() const { return childNodes_.GetLastItem(); }
  bool HasChildNodes() const { return childNodes_.GetLength() > 0; }
  bool HasAttributes() const { return attributes_ && attributes_->GetLength() > 0; }
  TXpNode* GetNextSibling() const;
  TXpNode* GetPreviousSibling() const;
  TXpNode* GetNextInDocument() const;
  TXpNode* GetPreviousInDocument() const;
  // Index in the parent's child list; -1 without a parent and for attributes and namespace nodes, which are
  // no children.
  int32_t IndexInParent() const;
  // Follows last children down to a leaf; the node itself when it has no children.
  TXpNode* GetLastDescendant() const;
  std::u16string GetPrefix() const;
  std::u16string GetLocalName() const;
  std::u16string GetNamespaceURI() const;
  // The URI the nearest declaration binds prefix to ("": the default namespace); "xml" is always bound to
  // the XML namespace. "" when the prefix is not bound.
  std::u16string LookupNamespace(const std::u16string& prefix) const;
  // Children of a type (0: every child; ATTRIBUTE_NODE: the attributes of every child).
  std::unique_ptr<TXpNodeList> GetChildNodesByType(int nodeType) const;
  std::unique_ptr<TXpNodeList> GetChildrenByTypeAndName(int nodeType, const std::u16string& name) const;
  std::unique_ptr<TXpNodeList> GetDescendantNodesByType(int nodeType) const;
  // Gives node and all its descendants this node's owner document.
  void ForceOwnerDocument(TXpNode* node) const;

  // Document order. The position is the chain of 1-based child indexes from the root, joined by ".".
  std::u16string GetNodePosition() const;
  // True when other comes before this node in document order.
  bool IsBeforeInDocument(const TXpNode* other) const;
  // Exact name comparison, or upper-cased when the owner document ignores case. No wildcards.
  bool NodeNameMatches(const std::u16string& name) const;
  // Whether a library built on this one made the node as its own subclass (see MarkSubclass).
  bool IsMarkedSubclass() const { return markedSubclass_; }

 protected:
  // A copy of this node without children; nullptr for nodes that cannot be copied.
  virtual Ref<TXpNode> CloneShallow() const { return nullptr; }
  // Copies the fields every clone shares: name, value, type, owner document, base URI.
  void CopyNodeFieldsTo(TXpNode& copy) const;
  TXpNamedNodeMap& EnsureAttributes();
  TXpNamedNodeMap& EnsureNamespaceMap();
  void SetAttributes(std::unique_ptr<TXpNamedNodeMap> map) { attributes_ = std::move(map); }
  void SetNamespaceMap(std::unique_ptr<TXpNamedNodeMap> map) { Rare().namespaceMap = std::move(map); }
  // One subclass of a library built on this one marks its nodes, so that it tells them from every other
  // node without a cast. Copies are not marked: a copy is of the class its CloneShallow makes.
  void MarkSubclass() { markedSubclass_ = true; }
  std::u16string& MutableNodeValue() {
    Edited();
    return nodeValue_;
  }
  // A few flags of a subclass live in the base's spare bits, which keeps its nodes one allocation size
  // smaller.
  bool SubclassFlag(int flag) const { return (subclassFlags_ >> flag & 1) != 0; }
  void SetSubclassFlag(int flag, bool on) {
    const unsigned bit = 1u << flag;
    subclassFlags_ = (on ? subclassFlags_ | bit : subclassFlags_ & ~bit) & kSubclassFlagMask;
  }
  // Document creation: the document is its own owner.
  void SetDocumentLink(Ref<detail::DocumentLink> link) { documentLink_ = std::move(link); }
  const Ref<detail::DocumentLink>& DocumentLinkRef() const { return documentLink_; }

 private:
  friend class TXpElement;
  friend class TXpNodeList;
  friend class TXpNamedNodeMap;
  friend class detail::XpDocumentOrder;
  friend struct detail::XpSiblingScan;
  friend class TXpObjModel;

  // Tells the document that a child list or attribute map of this node changed (its order numbers lapse).
  void TreeChanged() const {
    if (documentLink_) documentLink_->TreeChanged();
  }
  // Tells the document that a name or value in its trees changed.
  void Edited() const {
    if (documentLink_) ++documentLink_->edits;
  }

  // Runs the destructor of a node whose count fell below 1 and gives back its memory.
  static void Destroy(TXpNode* node);
  // Lets go of the nodes of a dying child list or attribute map; a node that lives on no longer sees
  // formerParent as its parent. While a tree is being torn down they wait their turn, so that each node is
  // let go just before it is destroyed, in document order.
  static void ReleaseOrphans(detail::NodeRefs::Taken nodes, const TXpNode* formerParent);
  // Raises the first that applies: missing node, other document, this node takes no children, a document
  // as child, the node itself or one of its ancestors; copiesFragment tells that a fragment stands for copies
  // of its children.
  void CheckNewChild(const TXpNode* newChild, bool copiesFragment) const;
  void DetachFromParent();
  // Tells the owner document that this node takes a default namespace, when it does.
  void NoteDefaultNamespace() const;
  // Puts newChild (or copies of a fragment's children) before refChild, or at the end without one.
  void InsertChild(const Ref<TXpNode>& newChild, const TXpNode* refChild);
  // Appends a node made for this node's document just now, which no tree holds yet: none of
  // AppendChild's checks can fail for it. The object model builds its trees through it.
  void AppendNewChild(TXpNode* newChild) { childNodes_.Add(newChild); }

  // What few nodes carry, kept apart so that the common node stays small.
  struct RareFields {
    std::unique_ptr<TXpNamedNodeMap> namespaceMap;
    std::u16string baseURI;
    std::u16string defaultNamespaceURI;
    std::unique_ptr<TXpNodeList> namespaceNodes;  // an element's, made on the first request
  };
  static const std::u16string kNoText;
  RareFields& Rare();

  // The fields every walk over the tree reads come first, to share a cache line with the child list; the
  // small ones are packed into two words.
  int refCount_ = 1;
  std::uint8_t nodeType_;
  bool escape_ : 1 = true;
  bool undeclaresDefaultNamespace_ : 1 = false;  // the element carries xmlns=""
  bool markedSubclass_ : 1 = false;
  bool inArena_ : 1 = false;  // made in a document's NodeArena, not by new
  static constexpr int kSubclassFlagBits = 3;
  static constexpr unsigned kSubclassFlagMask = (1u << kSubclassFlagBits) - 1;
  std::uint8_t subclassFlags_ : kSubclassFlagBits = 0;
  // Place in document order (see DocumentLink): 48 bits, never reused within a document; 0 for never.
  mutable std::uint16_t orderHigh_ = 0;
  mutable std::uint32_t orderLow_ = 0;
  mutable int32_t indexHint_ = 0;  // last known index in the parent's child list
  TXpNode* parentNode_ = nullptr;
  std::unique_ptr<TXpNamedNodeMap> attributes_;
  std::unique_ptr<RareFields> rare_;
  TXpNodeList childNodes_;
  Ref<detail::SharedName> name_;
  std::u16string nodeValue_;
  Ref<detail::DocumentLink> documentLink_;
};

}  // namespace wendrel::xml
