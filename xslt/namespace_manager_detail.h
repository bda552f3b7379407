#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace wendrel::xslt {

// The namespace bindings of the result elements open while a style sheet runs. Elements and attributes are
// written with a namespace URI; the manager picks their prefixes and writes the declarations that bind them,
// each only where the enclosing result elements lack it, so that every name in the result means what the
// style sheet asked for. Every private result (a variable's body, an attribute's value) is a tree of its own.
class TXpNamespaceManager {
 public:
  // Writes one declaration ("xmlns" or "xmlns:prefix") on the open element.
  using Emit = std::function<void(const std::u16string& name, const std::u16string& uri)>;

  // A new result tree above the current one; fixUp tells whether its declarations are written.
  void PushTree(bool fixUp);
  void PopTree();
  void SetFixUp(bool fixUp);
  // Drops every tree and restarts generated prefixes.
  void Clear();

  // Opens a result element whose name has prefix ("" for none) in namespace uri ("" for none; the prefix is
  // then ""), declaring the prefix where the enclosing elements bind it otherwise.
  void StartElement(const std::u16string& name, const std::u16string& prefix, const std::u16string& uri,
                    const Emit& emit);
  // Opens an element that is not written: its content goes to the enclosing element, without attributes.
  void StartSkippedElement();
  // Closes the innermost element; answers the name it was opened with ("" for a skipped one).
  std::u16string EndElement();
  bool DropsAttributes() const;

  // A namespace node of the open element: declared unless it is in effect already or the element binds its
  // prefix to another namespace.
  void AddNamespaceNode(const std::u16string& prefix, const std::u16string& uri, const Emit& emit);
  // The prefix an attribute in namespace uri (not "") gets on the open element: preferred when it binds uri
  // or is still free there, else another prefix in scope that binds uri, else a generated one ("ns" and a
  // counter); declared when needed.
  std::u16string AttributePrefix(const std::u16string& preferred, const std::u16string& uri, const Emit& emit);
  // The URI prefix is bound to in the open result elements ("" when unbound); valid until the next change.
  const std::u16string& Lookup(const std::u16string& prefix) const;
  // A prefix that no open element binds.
  std::u16string GeneratePrefix();

 private:
  struct Binding {
    std::u16string Prefix;
    std::u16string URI;
  };
  struct Element {
    std::u16string Name;
    std::size_t FirstBinding = 0;  // where its bindings start in Tree::Bindings
    bool Skipped = false;
  };
  struct Tree {
    std::vector<Element> Elements;
    // The bindings declared on the open elements, outermost element first: one stack whose storage every
    // element reuses, rather than a table made and freed per result element.
    std::vector<Binding> Bindings;
    // prefix → the URIs the open elements bind it to, innermost last: lookups stay quick in deep results.
    std::map<std::u16string, std::vector<std::u16string>> InScope;
    bool FixUp = true;
  };

  Tree& Current();
  // The binding of prefix declared on the innermost open element; nullptr when it declares none.
  static Binding* OwnBinding(Tree& tree, const std::u16string& prefix);
  // Records that the open element binds prefix to uri; uris is what InScope holds for prefix.
  void Bind(const std::u16string& prefix, const std::u16string& uri);
  void Bind(const std::u16string& prefix, const std::u16string& uri, std::vector<std::u16string>& uris);
  void Declare(const std::u16string& prefix, const std::u16string& uri, const Emit& emit);

  std::vector<Tree> trees_;
  int counter_ = 0;
};

}  // namespace wendrel::xslt
