/*
 * Implements xsl:key. AddKey stores compiled definitions under a name, and several definitions
 * with one name add up. GetKeyNodes builds an index for a name and document on first lookup and
 * caches it until Clear. Lookup appends the indexed nodes to a caller's list. The building_ set
 * rejects a lookup of a key whose index is still being built.
 */
#include "xslt/key_manager_detail.h"

#include "xml/named_node_map.h"
#include "xml/xpath_evaluator.h"
#include "xslt/xsl_context_detail.h"
#include "xslt/xsl_exceptions_detail.h"
#include "xslt/xsl_messages.h"

namespace wendrel::xslt {

using xml::TXpNode;

void TXpKeyManager::AddKey(const std::u16string& name, const std::u16string& match, const std::u16string& use,
                           const TXpNode* owner) {
  // The match pattern is made against owner, and when owner is given the use expression's prefixes
  // are resolved against it too.
  Definition definition{TXpPatternMaker().MakePattern(match, owner), xml::TXpExpression::Compile(use)};
  if (owner) definition.Use.ResolvePrefixes(*owner);
  keys_[name].push_back(std::move(definition));
}

TXpKeyManager::Index TXpKeyManager::BuildIndex(const std::vector<Definition>& definitions, xml::TXpDocument& document,
                                               TXpXSLContext& context) {
  Index index;
  index.Document = xml::Ref<xml::TXpDocument>(&document);
  // Document order: each element, then its attributes, then its children.
  std::vector<TXpNode*> order;
  // An explicit stack gives depth-first document order. Children are pushed last-first so the
  // first child is popped first, and attributes are listed right after their element, before its
  // children.
  std::vector<TXpNode*> pending{&document};
  while (!pending.empty()) {
    TXpNode* node = pending.back();
    pending.pop_back();
    order.push_back(node);
    if (node->Attributes())
      for (const auto& attribute : *node->Attributes()) order.push_back(attribute.get());
    for (auto child = node->ChildNodes().end(); child != node->ChildNodes().begin();)
      pending.push_back((--child)->get());
  }
  // The context's current node and list are changed for each evaluation and restored on both the
  // normal and the throwing path.
  TXpNode* savedNode = context.CurrentNode;
  xml::TXpNodeList* savedList = context.CurrentNodeList;
  try {
    // Node by node, so every list is filed in document order and a node filed twice under one value
    // comes twice in a row.
    for (TXpNode* node : order)
      for (const Definition& definition : definitions) {
        if (!definition.Match->Matches(node)) continue;
        xml::TXpNodeList single;
        single.Add(node);
        context.CurrentNode = node;
        context.CurrentNodeList = &single;
        // A use value that comes back empty skips the node for this definition.
        const std::unique_ptr<xml::TXpValue> value = xml::XpEvaluate(definition.Use, xml::TXpContext{node});
        if (!value) continue;
        auto file = [&](const std::u16string& key) {
          auto& list = index.Nodes[key];
          if (!list) list = std::make_unique<xml::TXpNodeList>();
          // Because nodes are filed in order, comparing with the last item is enough to stop the
          // same node being filed twice under one value.
          if (list->GetLastItem() != node) list->Add(node);
        };
        // A node-set value files the node once per member: attributes under their value, other
        // nodes under their text. Any other value files it under its string form.
        if (const xml::TXpNodeList* nodes = value->GetAsNodeList())
          for (const auto& member : *nodes)
            file(member->NodeType() == xml::ATTRIBUTE_NODE ? member->NodeValue() : member->GetText());
        else
          file(value->GetAsString());
      }
  } catch (...) {
    context.CurrentNode = savedNode;
    context.CurrentNodeList = savedList;
    throw;
  }
  context.CurrentNode = savedNode;
  context.CurrentNodeList = savedList;
  return index;
}

const xml::TXpNodeList* TXpKeyManager::GetKeyNodes(const std::u16string& name, xml::TXpDocument& document,
                                                   const std::u16string& value, TXpXSLContext& context) {
  const auto definitions = keys_.find(name);
  if (definitions == keys_.end()) throw EXpXSLException(XslFormat(XslMessage::NoKeyDefinitions, {XslQuote(name)}));
  // Indexes are cached per name and per document address, so each document gets its own.
  const auto key = std::make_pair(name, static_cast<const xml::TXpDocument*>(&document));
  auto found = indexes_.find(key);
  if (found == indexes_.end()) {
    // A key looked up while its own index is built would build it again without end.
    if (!building_.insert(key).second)
      throw EXpXSLException(u"The key " + XslQuote(name) + u" is defined in terms of itself.");
    try {
      found = indexes_.emplace(key, BuildIndex(definitions->second, document, context)).first;
    } catch (...) {
      // On failure nothing is cached and the guard is lifted, so a later lookup tries again.
      building_.erase(key);
      throw;
    }
    building_.erase(key);
  }
  const auto nodes = found->second.Nodes.find(value);
  // nullptr means no node carries that value; Lookup then adds nothing.
  return nodes == found->second.Nodes.end() ? nullptr : nodes->second.get();
}

void TXpKeyManager::Lookup(const std::u16string& name, xml::TXpDocument& document, const std::u16string& value,
                           TXpXSLContext& context, xml::TXpNodeList& list) {
  if (const xml::TXpNodeList* nodes = GetKeyNodes(name, document, value, context))
    for (const auto& node : *nodes) list.Add(node.get());
}

// Definitions go as well as indexes, so keys must be added again before any further lookup.
void TXpKeyManager::Clear() {
  indexes_.clear();
  building_.clear();
  keys_.clear();
}

}  // namespace wendrel::xslt
