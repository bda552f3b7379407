#include "xslt/namespace_alias_manager.h"

#include "xslt/xsl_exceptions.h"
#include "xslt/xsl_messages.h"

namespace wendrel::xslt {

void TXpNSAliasManager::Add(const std::u16string& stylesheetPrefix, const std::u16string& stylesheetURI,
                            const std::u16string& resultPrefix, const std::u16string& resultURI,
                            int importPrecedence) {
  const auto found = FAliases.find(stylesheetURI);
  if (found == FAliases.end()) {
    FAliases.emplace(stylesheetURI, Alias{resultURI, resultPrefix, importPrecedence});
    return;
  }
  if (found->second.ImportPrecedence == importPrecedence)
    throw EXpXSLException(XslFormat(XslMessage::AliasSamePrecedence, {XslQuote(stylesheetPrefix)}));
  if (importPrecedence > found->second.ImportPrecedence) found->second = Alias{resultURI, resultPrefix, importPrecedence};
}

const TXpNSAliasManager::Alias* TXpNSAliasManager::Find(const std::u16string& stylesheetURI) const {
  if (FAliases.empty()) return nullptr;
  const auto found = FAliases.find(stylesheetURI);
  return found == FAliases.end() ? nullptr : &found->second;
}

}  // namespace wendrel::xslt
