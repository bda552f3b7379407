#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace wendrel::xslt {

// The namespace declarations in scope while a style sheet runs, and which of them the result still needs.
// Each open result element remembers the declarations written on it, so every element whose enclosing
// result elements lack a declaration gets it, and none gets it twice.
class TXpNamespaceManager {
 public:
  using Emit = std::function<void(const std::u16string& name, const std::u16string& uri)>;

  void PushScope();
  void PopScope();
  // Drops every scope and restarts generated prefixes.
  void Clear();
  // Declares prefix ("" for the default namespace) in the innermost scope.
  void AddNamespace(const std::u16string& prefix, const std::u16string& uri);
  // Adds the blank-separated prefixes ("#default" for no prefix) to the innermost scope's exclusions.
  void AddExcludedPrefixes(const std::u16string& prefixes);
  // "xsl" always; otherwise when a scope excludes it ("" means "#default").
  bool IsExcluded(const std::u16string& prefix) const;
  bool IsPrefixDeclared(const std::u16string& prefix) const;
  // A prefix no scope declares: the base text ("ns", lengthened with "x" while declared) and a counter.
  std::u16string GeneratePrefix();

  // Result elements opened and closed by the instructions that write them.
  void PushResultElement();
  void PopResultElement();
  // Writes, as "xmlns" / "xmlns:prefix" attributes through emit, each declaration in scope (the innermost
  // of a prefix) that is not excluded and not already in effect on the open result elements.
  void OutputDeclarations(const Emit& emit);
  // Records a declaration written by other means on the innermost open result element.
  void NoteResultDeclaration(const std::u16string& prefix, const std::u16string& uri);

  bool FixUpNamespaces = true;

 private:
  struct Scope {
    std::map<std::u16string, std::u16string> Declarations;  // prefix → URI
    std::u16string Excluded;                               // " a b #default " style list
  };

  bool InEffect(const std::u16string& prefix, const std::u16string& uri) const;

  std::vector<Scope> FScopes;
  std::vector<std::map<std::u16string, std::u16string>> FResultElements;
  std::u16string FBase = u"ns";
  int FCounter = 1;
};

}  // namespace wendrel::xslt
