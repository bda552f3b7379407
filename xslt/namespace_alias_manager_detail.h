#pragma once

#include <map>
#include <string>

namespace wendrel::xslt {

// xsl:namespace-alias: the namespace of a style-sheet prefix replaced, in literal result elements and their
// attributes, by the namespace (and prefix) of a result prefix.
class TXpNSAliasManager {
 public:
  struct Alias {
    std::u16string URI;     // the namespace written to the result
    std::u16string Prefix;  // its prefix there ("" for the default namespace)
    int ImportPrecedence = 0;
  };

  // Aliases the namespace stylesheetURI (declared by stylesheetPrefix, named in the message of a clash) to
  // resultURI under resultPrefix. An equal precedence for a namespace already aliased raises
  // EXpXSLException; a higher one replaces it, a lower one is ignored.
  void Add(const std::u16string& stylesheetPrefix, const std::u16string& stylesheetURI,
           const std::u16string& resultPrefix, const std::u16string& resultURI, int importPrecedence);
  bool HasAliases() const { return !aliases_.empty(); }
  // The alias of a style-sheet namespace; nullptr when it has none.
  const Alias* Find(const std::u16string& stylesheetURI) const;
  void Clear() { aliases_.clear(); }

 private:
  std::map<std::u16string, Alias> aliases_;  // by style-sheet namespace URI
};

}  // namespace wendrel::xslt
