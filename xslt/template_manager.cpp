/*
 * Registers compiled templates in three indexes and picks the template that handles a node.
 * AddTemplate files each shared entry by template pointer, by name in a list ordered from highest
 * import precedence down, and as one or more ranked rules in its mode's list. FindTemplate and
 * FindImportedTemplate pass a mode's ranked list to Choose. Choose takes the first matching rule,
 * checks the rules of equal rank for rivals, and falls back to a built-in rule.
 */
#include "xslt/template_manager_detail.h"

#include <algorithm>

#include "xslt/xsl_exceptions_detail.h"
#include "xslt/xsl_messages.h"

namespace wendrel::xslt {

using xml::TXpNode;

namespace {

// The code passed to OnResolveConflict for every template conflict that Choose finds.
constexpr int kTemplateConflictCode = 0;

std::u16string NodeDescription(const TXpNode* node) {
  std::u16string text = XslQuote(node->NodeName());
  if (node->NodeType() == xml::DOCUMENT_NODE) text += u" (i.e., document root)";
  return text;
}

}  // namespace

// The node-type check turns away nodes the pattern can never match before the pattern runs; an
// alternative rule tests only its own path.
bool TXpTemplateManager::Rule::Matches(TXpNode* node) const {
  if (!XpHasNodeType(NodeTypes, node->NodeType())) return false;
  return Alternative ? Alternative->Matches(node) : Entry->Pattern->Matches(node);
}

void TXpTemplateManager::AddTemplate(const TXpTemplateEntry& entry) {
  auto shared = std::make_shared<const TXpTemplateEntry>(entry);
  entries_[entry.Template] = shared;
  if (!entry.Name.empty()) {
    auto& list = named_[entry.Name];
    // A strictly-greater test puts the new entry after every entry of equal precedence, so equal
    // precedences stay in the order they were added.
    const auto place = std::upper_bound(list.begin(), list.end(), shared, [](const auto& a, const auto& b) {
      return a->ImportPrecedence > b->ImportPrecedence;
    });
    list.insert(place, shared);
  }
  if (!entry.Pattern) return;
  std::vector<Rule> rules;
  // Only a union without a priority attribute is split. A given priority, or a single path, yields
  // one rule for the whole pattern.
  if (!entry.Priority && entry.Pattern->Alternatives().size() > 1) {
    for (const TXpLocationPathPattern& alternative : entry.Pattern->Alternatives())
      rules.push_back(Rule{shared, &alternative, alternative.DefaultPriority(), alternative.NodeTypes()});
  } else {
    rules.push_back(
        Rule{shared, nullptr, entry.Priority.value_or(entry.Pattern->DefaultPriority()), entry.Pattern->NodeTypes()});
  }
  auto& ranked = byMode_[entry.Mode];
  for (Rule& rule : rules) {
    // Each rule goes after every rule it does not rank above, so the list stays best first and
    // equal ranks keep their order of adding.
    const auto place = std::upper_bound(ranked.begin(), ranked.end(), rule, [](const Rule& a, const Rule& b) {
      return XpRanksAbove(a.Entry->ImportPrecedence, a.Priority, b.Entry->ImportPrecedence, b.Priority);
    });
    ranked.insert(place, std::move(rule));
  }
}

TXpTemplateChoice TXpTemplateManager::Choose(const std::vector<Rule>& rules, std::size_t first, TXpNode* node,
                                             int lowestPrecedence) const {
  // The list runs from highest precedence down, so the first rule below lowestPrecedence ends the
  // search just as the end of the list does.
  std::size_t candidate = first;
  while (candidate < rules.size() && rules[candidate].Entry->ImportPrecedence >= lowestPrecedence &&
         !rules[candidate].Matches(node))
    ++candidate;
  if (candidate == rules.size() || rules[candidate].Entry->ImportPrecedence < lowestPrecedence)
    return TXpTemplateChoice{nullptr, GetBuiltInRule(node)};
  const Rule& best = rules[candidate];
  const TXpTemplateEntry* winner = best.Entry.get();
  const TXpTemplateEntry* firstRival = nullptr;
  for (std::size_t index = candidate + 1; index < rules.size(); ++index) {
    const Rule& rule = rules[index];
    // The first rule ranked below the best one ends the scan for rivals.
    if (XpRanksAbove(best.Entry->ImportPrecedence, best.Priority, rule.Entry->ImportPrecedence, rule.Priority)) break;
    // Other alternatives of the same union are not rivals.
    if (rule.Entry == best.Entry || !rule.Matches(node)) continue;
    if (!firstRival) firstRival = rule.Entry.get();
    // The winner is the matching rival whose element comes last in document order, not the last
    // one in the list.
    if (XpComesAfter(rule.Entry->Element, winner->Element)) winner = rule.Entry.get();
  }
  if (firstRival) {
    bool raiseError = false;
    // The handler may set raiseError to make the conflict an error; otherwise the later template
    // wins silently.
    if (OnResolveConflict) OnResolveConflict(node, kTemplateConflictCode, raiseError);
    if (raiseError)
      throw EXpXSLException(XslFormat(
          XslMessage::TemplateConflict,
          {NodeDescription(node), XslQuote(best.Entry->Match),
           best.Entry->Element ? best.Entry->Element->GetBaseURI() : std::u16string(), XslQuote(firstRival->Match),
           firstRival->Element ? firstRival->Element->GetBaseURI() : std::u16string()}));
  }
  return TXpTemplateChoice{winner->Template, TXpBuiltInRule::None};
}

TXpTemplateChoice TXpTemplateManager::FindTemplate(TXpNode* node, const std::u16string& mode) const {
  // A null node gives an empty choice, which converts to false.
  if (!node) return {};
  const auto found = byMode_.find(mode);
  if (found == byMode_.end()) return TXpTemplateChoice{nullptr, GetBuiltInRule(node)};
  return Choose(found->second, 0, node);
}

TXpTemplateChoice TXpTemplateManager::FindImportedTemplate(const TXpXSLTemplate* current, TXpNode* node) const {
  const TXpTemplateEntry* entry = EntryOf(current);
  if (!entry || !node) return {};
  const auto found = byMode_.find(entry->Mode);
  if (found == byMode_.end()) return TXpTemplateChoice{nullptr, GetBuiltInRule(node)};
  const std::vector<Rule>& rules = found->second;
  std::size_t first = 0;
  while (first < rules.size() && rules[first].Entry->ImportPrecedence >= entry->ImportPrecedence) ++first;
  return Choose(rules, first, node, entry->LowestImportedPrecedence);
}

TXpXSLTemplate* TXpTemplateManager::FindNamedTemplate(const std::u16string& name) const {
  const auto found = named_.find(name);
  // The front entry has the highest precedence and, among equal precedences, was the first added.
  return found == named_.end() || found->second.empty() ? nullptr : found->second.front()->Template;
}

void TXpTemplateManager::Clear() {
  named_.clear();
  byMode_.clear();
  entries_.clear();
}

const TXpTemplateEntry* TXpTemplateManager::EntryOf(const TXpXSLTemplate* tmpl) const {
  const auto found = entries_.find(tmpl);
  return found == entries_.end() ? nullptr : found->second.get();
}

TXpBuiltInRule TXpTemplateManager::GetBuiltInRule(const TXpNode* node) {
  switch (node->NodeType()) {
    case xml::ELEMENT_NODE:
    case xml::DOCUMENT_NODE: return TXpBuiltInRule::ApplyTemplates;
    case xml::ATTRIBUTE_NODE:
    case xml::TEXT_NODE:
    case xml::CDATA_SECTION_NODE: return TXpBuiltInRule::CopyText;
    case xml::COMMENT_NODE:
    case xml::PROCESSING_INSTRUCTION_NODE: return TXpBuiltInRule::Empty;
    default: return TXpBuiltInRule::None;
  }
}

}  // namespace wendrel::xslt
