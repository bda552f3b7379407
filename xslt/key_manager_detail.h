#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "xml/document.h"
#include "xml/node_list.h"
#include "xml/ref.h"
#include "xml/xpath_expression.h"
#include "xslt/pattern_detail.h"

namespace wendrel::xslt {

class TXpXSLContext;

// The xsl:key definitions of a style sheet and, per document, the index behind key(). Indexes hold their
// documents and nodes alive and are dropped between transformations (EndTransformation), so no index ever
// outlives the source documents it was built from.
class TXpKeyManager {
 public:
  // Registers a definition; owner is the xsl:key element (for prefixes in match and use).
  void AddKey(const std::u16string& name, const std::u16string& match, const std::u16string& use,
              const xml::TXpNode* owner);
  // The nodes of document filed under value for key name (nullptr when none), building the index on first
  // use. context's current node and list serve while use expressions run and are restored afterwards. An
  // unknown name raises EXpXSLException "No key definitions for key name %s.", and so does a key whose match
  // or use asks for the key while its index is being built.
  const xml::TXpNodeList* GetKeyNodes(const std::u16string& name, xml::TXpDocument& document,
                                      const std::u16string& value, TXpXSLContext& context);
  // Adds the nodes of GetKeyNodes to list (the key() callback).
  void Lookup(const std::u16string& name, xml::TXpDocument& document, const std::u16string& value,
              TXpXSLContext& context, xml::TXpNodeList& list);
  void EndTransformation() { indexes_.clear(); }
  void Clear();

 private:
  struct Definition {
    std::unique_ptr<TXpPattern> Match;
    xml::TXpExpression Use;
  };
  struct Index {
    xml::Ref<xml::TXpDocument> Document;
    std::unordered_map<std::u16string, std::unique_ptr<xml::TXpNodeList>> Nodes;
  };

  Index BuildIndex(const std::vector<Definition>& definitions, xml::TXpDocument& document, TXpXSLContext& context);

  std::map<std::u16string, std::vector<Definition>> keys_;
  std::map<std::pair<std::u16string, const xml::TXpDocument*>, Index> indexes_;
  std::set<std::pair<std::u16string, const xml::TXpDocument*>> building_;  // indexes being built
};

}  // namespace wendrel::xslt
