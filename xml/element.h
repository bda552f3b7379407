#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "xml/node.h"

namespace wendrel::xml {

class TXpAttribute;
class TXpCDataSection;
class TXpText;

class TXpElement : public TXpNode {
 public:
  explicit TXpElement(std::u16string_view name);

  // "" when there is no such attribute.
  std::u16string GetAttribute(const std::u16string& name) const;
  // 0 when absent or empty; a value that is not an integer raises EXpException.
  int32_t GetAttributeInt(const std::u16string& name) const;
  TXpAttribute* GetAttributeNode(const std::u16string& name) const;
  bool HasAttribute(const std::u16string& name) const;
  // Replaces an attribute of that name (the old node is released, not destroyed while held elsewhere);
  // the new attribute goes to the end of the map.
  void SetAttribute(const std::u16string& name, const std::u16string& value);
  // Adds attr, taking it out of any element that held it; answers the replaced attribute of the same name
  // (the caller owns that reference) or nullptr.
  Ref<TXpNode> SetAttributeNode(const Ref<TXpAttribute>& attr);
  // Adds a new, parentless attr whose name this element does not hold yet, as a parser that refuses
  // repeated attributes guarantees. Skips the search for a same-named one, so an element with many
  // attributes is built in linear time.
  void AppendUniqueAttribute(const Ref<TXpAttribute>& attr);

  std::u16string GetBaseURI() const override;

  // The namespace nodes that expressions see on this element: one for each namespace in scope (the nearest
  // declaration of each prefix here or on an ancestor, a default namespace undeclared by xmlns="" left
  // out), then the "xml" prefix. Each has this element as parent, the prefix as name ("" for the default
  // namespace) and the URI as value. The element keeps them, so a prefix answers the same node for as long
  // as it stays bound to the same URI.
  const TXpNodeList& GetNamespaceNodes() const;

  // Create a node through the owner document, append it and answer it (borrowed: the tree holds it).
  // An element without an owner document raises TXpDOMException code 4.
  TXpElement* CreateChildElement(const std::u16string& name);
  TXpText* CreateChildText(const std::u16string& text);
  TXpCDataSection* CreateChildCDataSection(const std::u16string& text);

  // The first descendant element whose name matches, depth first; nullptr when none.
  TXpElement* FindElement(const std::u16string& name) const;
  // Child elements matching "*", a name, or "prefix:*".
  std::unique_ptr<TXpNodeList> GetChildElementsByName(const std::u16string& name) const;
  // Descendant elements matching "*", "prefix:*", a local name or a qualified name.
  std::unique_ptr<TXpNodeList> GetElementsByTagName(const std::u16string& name) const;
  // Descendant elements by local name ("*": any) and namespace URI ("*": any).
  std::unique_ptr<TXpNodeList> GetElementsByTagNameNS(const std::u16string& namespaceURI,
                                                      const std::u16string& localName) const;
  // True when this is the n-th (from 1) of its parent's child elements bearing its name.
  bool IsNthNamesake(int32_t n) const;
  // Descendant elements whose attribute attrName holds one of the whitespace-separated ids.
  std::unique_ptr<TXpNodeList> GetElementsByIds(const std::u16string& attrName, const std::u16string& idList) const;
  // Removes whitespace-only text children unless xml:space="preserve" is in force; deep goes into every
  // child element but xsl:text.
  void StripWhitespace(bool deep);

  // The writer writes an empty element as a start and an end tag when FullEndTag is set, as a start tag
  // alone when NoEndTag is set.
  bool FullEndTag() const { return SubclassFlag(kFullEndTagFlag); }
  void SetFullEndTag(bool on) { SetSubclassFlag(kFullEndTagFlag, on); }
  bool NoEndTag() const { return SubclassFlag(kNoEndTagFlag); }
  void SetNoEndTag(bool on) { SetSubclassFlag(kNoEndTagFlag, on); }

 protected:
  Ref<TXpNode> CloneShallow() const override;

 private:
  static constexpr int kFullEndTagFlag = 0;
  static constexpr int kNoEndTagFlag = 1;

  // Records a namespace declaration (xmlns:prefix or xmlns) held by attr; replacing one of the same
  // prefix only when `mayRedeclare`.
  void RegisterNamespace(const TXpNode& attr, bool mayRedeclare = true);
  std::unique_ptr<TXpNodeList> MatchingDescendants(const std::u16string* namespaceURI,
                                                   const std::u16string& name) const;
};

}  // namespace wendrel::xml
