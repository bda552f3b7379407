/*
 * Keeps the sets registered under each name with the highest import precedence first. ApplySets
 * walks that list backwards, so the highest precedence runs last. CheckCircular follows
 * use-attribute-sets names depth first through Reaches.
 */
#include "xslt/attr_set_manager_detail.h"

#include <algorithm>

#include "xslt/xsl_exceptions_detail.h"
#include "xslt/xsl_messages.h"

namespace wendrel::xslt {

void TXpAttrSetManager::Add(const TXpAttributeSetEntry& entry) {
  // Sets of equal precedence merge; they are no error. Among them the later one is filed first, so that
  // applying from the end of the list sets its attributes last.
  auto& list = sets_[entry.Name];
  // With this descending comparison, lower_bound finds the first entry whose precedence is not
  // above the new one. Adding precedence 1 to [3, 1] inserts at index 1, ahead of the older 1.
  const auto place = std::lower_bound(list.begin(), list.end(), entry, [](const auto& a, const auto& b) {
    return a.ImportPrecedence > b.ImportPrecedence;
  });
  list.insert(place, entry);
}

const std::vector<TXpAttributeSetEntry>* TXpAttrSetManager::Find(const std::u16string& name) const {
  const auto found = sets_.find(name);
  return found == sets_.end() ? nullptr : &found->second;
}

bool TXpAttrSetManager::Reaches(const std::u16string& from, const std::u16string& target,
                                std::vector<std::u16string>& visited) const {
  const auto* sets = Find(from);
  if (!sets) return false;
  for (const TXpAttributeSetEntry& set : *sets)
    for (const std::u16string& used : set.UsedSets) {
      // Every used name met on the walk must be declared, whether or not it lies on a cycle.
      if (!Find(used))
        throw EXpXSLException(XslFormat(XslMessage::MissingAttributeSet, {XslQuote(set.Name), XslQuote(used)}));
      if (used == target) return true;
      // visited keeps a cycle that misses the target, such as A to B to C to B, from recursing
      // forever. CheckCircular seeds it with the start name.
      if (std::find(visited.begin(), visited.end(), used) != visited.end()) continue;
      visited.push_back(used);
      if (Reaches(used, target, visited)) return true;
    }
  return false;
}

bool TXpAttrSetManager::CheckCircular(const std::u16string& name) const {
  std::vector<std::u16string> visited{name};
  return Reaches(name, name, visited);
}

void TXpAttrSetManager::ApplySets(const std::u16string& name, const Execute& execute) const {
  const auto* sets = Find(name);
  if (!sets) return;
  for (auto set = sets->rbegin(); set != sets->rend(); ++set) execute(set->Set);
}

void TXpAttrSetManager::ApplyUsedSets(const TXpXSLAttributeSet* set, const Execute& execute) const {
  for (const auto& [name, sets] : sets_)
    for (const TXpAttributeSetEntry& entry : sets)
      if (entry.Set == set) {
        for (const std::u16string& used : entry.UsedSets) ApplySets(used, execute);
        return;
      }
}

}  // namespace wendrel::xslt
