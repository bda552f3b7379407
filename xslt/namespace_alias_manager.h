#pragma once

#include <map>
#include <string>

#include "xml/node.h"

namespace wendrel::xslt {

// xsl:namespace-alias: style-sheet prefixes replaced by result prefixes ("#default" for no prefix).
class TXpNSAliasManager {
 public:
  // An equal precedence for a prefix already aliased raises EXpXSLException; a higher one replaces it.
  void Add(const std::u16string& stylesheetPrefix, const std::u16string& resultPrefix, int importPrecedence);
  bool HasAliases() const { return FHasAliases; }
  // The result prefix of a style-sheet prefix; the prefix itself when it is not aliased.
  std::u16string ResultPrefix(const std::u16string& stylesheetPrefix) const;
  // A qualified name with its prefix replaced (or removed, for "#default").
  std::u16string AliasQName(const std::u16string& name) const;
  // The prefix an element's name takes in the result, followed by ":" when it is not empty.
  std::u16string AliasElementPrefix(const xml::TXpNode& element) const;
  // Rewrites a namespace declaration ("xmlns" or "xmlns:prefix") of element for the result: the declared
  // prefix becomes the result prefix and the value the URI element binds to that result prefix.
  void AliasAttribute(std::u16string& name, std::u16string& value, const xml::TXpNode& element) const;
  void Clear();

 private:
  struct Alias {
    std::u16string ResultPrefix;
    int ImportPrecedence;
  };

  const Alias* Find(const std::u16string& prefix) const;

  std::map<std::u16string, Alias> FAliases;
  bool FHasAliases = false;
};

}  // namespace wendrel::xslt
