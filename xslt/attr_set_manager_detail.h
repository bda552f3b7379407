#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace wendrel::xslt {

class TXpXSLAttributeSet;

// What an xsl:attribute-set registers.
struct TXpAttributeSetEntry {
  TXpXSLAttributeSet* Set = nullptr;
  std::u16string Name;
  std::vector<std::u16string> UsedSets;  // its use-attribute-sets, in order
  int ImportPrecedence = 0;
};

// The attribute sets of a style sheet by name. Sets of one name are all applied, the lowest import
// precedence first (and, at equal precedence, in style-sheet order), so that the attributes of the
// importing style sheet are set last and win.
class TXpAttrSetManager {
 public:
  using Execute = std::function<void(TXpXSLAttributeSet* set)>;

  void Add(const TXpAttributeSetEntry& entry);
  // The sets of a name, highest precedence first; nullptr when none.
  const std::vector<TXpAttributeSetEntry>* Find(const std::u16string& name) const;
  // True when the sets of name reach themselves through use-attribute-sets. A used name without any set
  // raises EXpXSLException.
  bool CheckCircular(const std::u16string& name) const;
  // Executes every set of name (an unknown name does nothing).
  void ApplySets(const std::u16string& name, const Execute& execute) const;
  // Executes the sets that set uses, name by name in order.
  void ApplyUsedSets(const TXpXSLAttributeSet* set, const Execute& execute) const;
  void Clear() { sets_.clear(); }

 private:
  bool Reaches(const std::u16string& from, const std::u16string& target, std::vector<std::u16string>& visited) const;

  std::map<std::u16string, std::vector<TXpAttributeSetEntry>> sets_;
};

}  // namespace wendrel::xslt
