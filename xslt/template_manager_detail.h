#pragma once

#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "xml/node.h"
#include "xslt/conflict_event_detail.h"
#include "xslt/pattern_detail.h"

namespace wendrel::xslt {

class TXpXSLTemplate;

// What an xsl:template registers: the template itself (opaque here), its attributes as compiled, its
// element (for document order and base URI) and the import precedence of its style sheet.
struct TXpTemplateEntry {
  TXpXSLTemplate* Template = nullptr;
  xml::TXpNode* Element = nullptr;
  std::u16string Match;
  std::u16string Mode;
  std::u16string Name;
  const TXpPattern* Pattern = nullptr;  // owned by the template; nullptr without a match
  std::optional<double> Priority;       // the priority attribute, when given
  int ImportPrecedence = 0;
  int LowestImportedPrecedence = 0;  // of the templates its style sheet imports
};

// The rule that handles a node when no template of the style sheet does.
enum class TXpBuiltInRule {
  None,            // no rule: the node produces nothing (namespace nodes, document types, ...)
  ApplyTemplates,  // elements and the document: apply templates to the children in the same mode
  CopyText,        // text and attributes: output the string value
  Empty,           // comments and processing instructions: nothing
};

struct TXpTemplateChoice {
  TXpXSLTemplate* Template = nullptr;  // nullptr: the built-in rule applies
  TXpBuiltInRule BuiltIn = TXpBuiltInRule::None;
  explicit operator bool() const { return Template || BuiltIn != TXpBuiltInRule::None; }
};

// Files the templates of a prepared style sheet and answers which one handles a node in a mode: the highest
// import precedence, then the highest priority; rivals of equal rank go to OnResolveConflict and otherwise
// to the one that comes last in the style sheet. A union pattern without a priority attribute ranks each
// alternative by its own default priority.
class TXpTemplateManager {
 public:
  void AddTemplate(const TXpTemplateEntry& entry);
  TXpTemplateChoice FindTemplate(xml::TXpNode* node, const std::u16string& mode) const;
  // For xsl:apply-imports: the best template among those that current's style sheet imports that matches
  // node in current's mode; the built-in rule when none does.
  TXpTemplateChoice FindImportedTemplate(const TXpXSLTemplate* current, xml::TXpNode* node) const;
  // The template of that name with the highest import precedence; nullptr when none.
  TXpXSLTemplate* FindNamedTemplate(const std::u16string& name) const;
  void Clear();

  static TXpBuiltInRule GetBuiltInRule(const xml::TXpNode* node);

  TXpResolveConflictEvent OnResolveConflict;

 private:
  // One ranked match rule: a template, or one alternative of its union pattern.
  struct Rule {
    std::shared_ptr<const TXpTemplateEntry> Entry;
    const TXpLocationPathPattern* Alternative;  // nullptr: the whole pattern
    double Priority;
    TXpNodeTypes NodeTypes;  // of the nodes it can match
    bool Matches(xml::TXpNode* node) const;
  };

  // The best rule from rules[first] on, among those of at least lowestPrecedence, that matches node.
  TXpTemplateChoice Choose(const std::vector<Rule>& rules, std::size_t first, xml::TXpNode* node,
                           int lowestPrecedence = std::numeric_limits<int>::min()) const;
  const TXpTemplateEntry* EntryOf(const TXpXSLTemplate* tmpl) const;

  std::map<std::u16string, std::vector<std::shared_ptr<const TXpTemplateEntry>>> named_;
  std::map<std::u16string, std::vector<Rule>> byMode_;
  std::map<const TXpXSLTemplate*, std::shared_ptr<const TXpTemplateEntry>> entries_;
};

}  // namespace wendrel::xslt
