/*
 * Keeps at most one alias per style-sheet namespace URI, settling clashes by import precedence as
 * each xsl:namespace-alias is added, so Find answers with the alias of the highest precedence.
 */
#include "xslt/namespace_alias_manager_detail.h"

#include "xslt/xsl_exceptions_detail.h"
#include "xslt/xsl_messages.h"

namespace wendrel::xslt {

void TXpNSAliasManager::Add(const std::u16string& stylesheetPrefix, const std::u16string& stylesheetURI,
                            const std::u16string& resultPrefix, const std::u16string& resultURI, int importPrecedence) {
  const auto found = aliases_.find(stylesheetURI);
  if (found == aliases_.end()) {
    aliases_.emplace(stylesheetURI, Alias{resultURI, resultPrefix, importPrecedence});
    return;
  }
  // Equal precedence raises, naming the prefix; a lower precedence leaves the existing alias
  // untouched.
  if (found->second.ImportPrecedence == importPrecedence)
    throw EXpXSLException(XslFormat(XslMessage::AliasSamePrecedence, {XslQuote(stylesheetPrefix)}));
  if (importPrecedence > found->second.ImportPrecedence)
    found->second = Alias{resultURI, resultPrefix, importPrecedence};
}

const TXpNSAliasManager::Alias* TXpNSAliasManager::Find(const std::u16string& stylesheetURI) const {
  // With no aliases, Find returns nullptr without searching.
  if (aliases_.empty()) return nullptr;
  const auto found = aliases_.find(stylesheetURI);
  return found == aliases_.end() ? nullptr : &found->second;
}

}  // namespace wendrel::xslt
