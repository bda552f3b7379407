#include "xslt/namespace_manager.h"

#include <string>

namespace wendrel::xslt {

namespace {

constexpr char16_t kDefault[] = u"#default";
constexpr char16_t kGeneratedBase[] = u"ns";

}  // namespace

void TXpNamespaceManager::PushScope() { FScopes.emplace_back(); }

void TXpNamespaceManager::PopScope() {
  if (!FScopes.empty()) FScopes.pop_back();
}

void TXpNamespaceManager::Clear() {
  FScopes.clear();
  FResultElements.clear();
  FBase = kGeneratedBase;
  FCounter = 1;
}

void TXpNamespaceManager::AddNamespace(const std::u16string& prefix, const std::u16string& uri) {
  if (FScopes.empty()) PushScope();
  FScopes.back().Declarations[prefix] = uri;
}

void TXpNamespaceManager::AddExcludedPrefixes(const std::u16string& prefixes) {
  if (FScopes.empty()) PushScope();
  std::u16string& excluded = FScopes.back().Excluded;
  if (excluded.empty()) excluded = u" ";
  excluded += prefixes + u" ";
}

bool TXpNamespaceManager::IsExcluded(const std::u16string& prefix) const {
  if (prefix == u"xsl") return true;
  const std::u16string wanted = u" " + (prefix.empty() ? std::u16string(kDefault) : prefix) + u" ";
  for (auto scope = FScopes.rbegin(); scope != FScopes.rend(); ++scope) {
    std::u16string normalised = scope->Excluded;
    for (char16_t& c : normalised)
      if (c == u'\t' || c == u'\r' || c == u'\n') c = u' ';
    if (normalised.find(wanted) != std::u16string::npos) return true;
  }
  return false;
}

bool TXpNamespaceManager::IsPrefixDeclared(const std::u16string& prefix) const {
  for (const Scope& scope : FScopes)
    if (scope.Declarations.count(prefix)) return true;
  return false;
}

std::u16string TXpNamespaceManager::GeneratePrefix() {
  while (IsPrefixDeclared(FBase)) FBase += u'x';
  std::u16string prefix = FBase;
  for (char c : std::to_string(FCounter++)) prefix.push_back(static_cast<char16_t>(c));
  return prefix;
}

void TXpNamespaceManager::PushResultElement() { FResultElements.emplace_back(); }

void TXpNamespaceManager::PopResultElement() {
  if (!FResultElements.empty()) FResultElements.pop_back();
}

bool TXpNamespaceManager::InEffect(const std::u16string& prefix, const std::u16string& uri) const {
  for (auto element = FResultElements.rbegin(); element != FResultElements.rend(); ++element)
    if (const auto found = element->find(prefix); found != element->end()) return found->second == uri;
  return false;
}

void TXpNamespaceManager::NoteResultDeclaration(const std::u16string& prefix, const std::u16string& uri) {
  if (!FResultElements.empty()) FResultElements.back()[prefix] = uri;
}

void TXpNamespaceManager::OutputDeclarations(const Emit& emit) {
  std::map<std::u16string, std::u16string> inScope;  // the innermost declaration of each prefix
  for (const Scope& scope : FScopes)
    for (const auto& [prefix, uri] : scope.Declarations) inScope[prefix] = uri;
  for (const auto& [prefix, uri] : inScope) {
    if (IsExcluded(prefix) || InEffect(prefix, uri)) continue;
    emit(prefix.empty() ? std::u16string(u"xmlns") : u"xmlns:" + prefix, uri);
    NoteResultDeclaration(prefix, uri);
  }
}

}  // namespace wendrel::xslt
