#include "xslt/namespace_alias_manager.h"

#include "xslt/xsl_exceptions.h"
#include "xslt/xsl_messages.h"

namespace wendrel::xslt {

namespace {

constexpr char16_t kDefault[] = u"#default";
constexpr std::u16string_view kXmlnsPrefix = u"xmlns:";

std::u16string PrefixOf(const std::u16string& name) {
  const auto colon = name.find(u':');
  return colon == std::u16string::npos ? std::u16string(kDefault) : name.substr(0, colon);
}

}  // namespace

void TXpNSAliasManager::Add(const std::u16string& stylesheetPrefix, const std::u16string& resultPrefix,
                            int importPrecedence) {
  FHasAliases = true;
  const auto found = FAliases.find(stylesheetPrefix);
  if (found == FAliases.end()) {
    FAliases.emplace(stylesheetPrefix, Alias{resultPrefix, importPrecedence});
    return;
  }
  if (found->second.ImportPrecedence == importPrecedence)
    throw EXpXSLException(XslFormat(XslMessage::AliasSamePrecedence, {XslQuote(stylesheetPrefix)}));
  if (importPrecedence > found->second.ImportPrecedence) found->second = Alias{resultPrefix, importPrecedence};
}

const TXpNSAliasManager::Alias* TXpNSAliasManager::Find(const std::u16string& prefix) const {
  const auto found = FAliases.find(prefix);
  return found == FAliases.end() ? nullptr : &found->second;
}

std::u16string TXpNSAliasManager::ResultPrefix(const std::u16string& stylesheetPrefix) const {
  const Alias* alias = Find(stylesheetPrefix);
  return alias ? alias->ResultPrefix : stylesheetPrefix;
}

std::u16string TXpNSAliasManager::AliasQName(const std::u16string& name) const {
  const auto colon = name.find(u':');
  if (colon == std::u16string::npos) {
    const Alias* alias = Find(kDefault);
    return alias && alias->ResultPrefix != kDefault ? alias->ResultPrefix + u":" + name : name;
  }
  const Alias* alias = Find(name.substr(0, colon));
  if (!alias) return name;
  const std::u16string local = name.substr(colon + 1);
  return alias->ResultPrefix == kDefault ? local : alias->ResultPrefix + u":" + local;
}

std::u16string TXpNSAliasManager::AliasElementPrefix(const xml::TXpNode& element) const {
  std::u16string prefix = PrefixOf(element.NodeName());
  if (const Alias* alias = Find(prefix)) prefix = alias->ResultPrefix;
  if (prefix == kDefault) return {};
  return prefix + u":";
}

void TXpNSAliasManager::AliasAttribute(std::u16string& name, std::u16string& value, const xml::TXpNode& element) const {
  std::u16string declared;
  if (name == u"xmlns")
    declared = kDefault;
  else if (name.rfind(kXmlnsPrefix, 0) == 0)
    declared = name.substr(kXmlnsPrefix.size());
  else
    return;
  const Alias* alias = Find(declared);
  if (!alias) return;
  const std::u16string& result = alias->ResultPrefix;
  name = result == kDefault ? u"xmlns" : u"xmlns:" + result;
  value = element.LookupNamespace(result == kDefault ? std::u16string() : result);
}

void TXpNSAliasManager::Clear() {
  FAliases.clear();
  FHasAliases = false;
}

}  // namespace wendrel::xslt
