/*
 * Gathers the xsl:output settings by name, each with its import precedence and the element that
 * set it, and turns them into an output filter. CreateFilter first checks the yes/no settings,
 * then MakeFilter picks the filter. "xml" (also the default) and "text" are built in. "html" and
 * the qualified "rtf" and "print" come from a registry of makers shared by every manager. Finally
 * the settings are applied to XML and text filters, while makers from the registry apply their
 * own.
 */
#include "xslt/output_manager.h"

#include <optional>

#include "xml/char_encoding.h"
#include "xml/string_utils.h"
#include "xslt/filter_text_detail.h"
#include "xslt/filter_xml.h"
#include "xslt/xsl_exceptions_detail.h"
#include "xslt/xsl_messages.h"

namespace wendrel::xslt {

namespace {

constexpr char16_t kOutputElement[] = u"xsl:output";
constexpr char16_t kCDataSectionElements[] = u"cdata-section-elements";

// A function-local static, created on first use and shared by every TXpOutputManager.
std::map<std::u16string, TXpOutputManager::FilterMaker>& Makers() {
  static std::map<std::u16string, TXpOutputManager::FilterMaker> makers;
  return makers;
}

[[noreturn]] void RaiseUnrecognized(const std::u16string& method) {
  throw EXpXSLException(XslFormat(XslMessage::UnrecognizedOutputMethod, {XslQuote(method), kOutputElement}));
}

}  // namespace

void TXpOutputManager::RegisterFilter(const std::u16string& method, FilterMaker maker) {
  Makers()[method] = std::move(maker);
}

void TXpOutputManager::UnregisterFilter(const std::u16string& method) { Makers().erase(method); }

void TXpOutputManager::SetProperty(const std::u16string& name, const std::u16string& value, const xml::TXpNode* element,
                                   int importPrecedence) {
  const auto found = settings_.find(name);
  // The CDATA section elements of every xsl:output count together.
  if (found != settings_.end() && name == kCDataSectionElements) {
    found->second.Value += u" " + value;
    return;
  }
  // A lower precedence is ignored; an equal one replaces, so of two xsl:output elements with equal
  // precedence the one set later wins.
  if (found != settings_.end() && importPrecedence < found->second.ImportPrecedence) return;
  settings_[name] = Setting_{value, element, importPrecedence};
}

// An absent setting and an explicit "" look the same to callers.
std::u16string TXpOutputManager::Setting(const std::u16string& name) const {
  const auto found = settings_.find(name);
  return found == settings_.end() ? std::u16string() : found->second.Value;
}

std::optional<bool> TXpOutputManager::YesNo(const std::u16string& name) const {
  const auto found = settings_.find(name);
  if (found == settings_.end()) return std::nullopt;
  if (found->second.Value == u"yes") return true;
  if (found->second.Value == u"no") return false;
  // Values such as "true" raise, naming the value, the attribute and xsl:output.
  throw EXpXSLException(XslFormat(XslMessage::InvalidAttributeValue,
                                  {XslQuote(found->second.Value), XslQuote(name), XslQuote(kOutputElement)}));
}

std::unique_ptr<TXpFilterBase> TXpOutputManager::MakeFilter() const {
  const std::u16string method = Setting(u"method");
  // With no method set, XML output is used.
  if (method.empty() || method == u"xml") return std::make_unique<TXpFilterXML>();
  if (method == u"text") return std::make_unique<TXpFilterText>();
  std::u16string key = method;
  if (const auto colon = method.find(u':'); colon != std::u16string::npos) {
    const std::u16string prefix = method.substr(0, colon);
    // at() cannot throw here: a non-empty method means the setting exists. The prefix resolves
    // against the element that set it.
    const xml::TXpNode* element = settings_.at(u"method").Element;
    const std::u16string uri = element ? element->LookupNamespace(prefix) : std::u16string();
    // A missing element also yields "", so that case raises this error too.
    if (uri.empty())
      throw EXpXSLException(
          XslFormat(XslMessage::UnresolvedPrefix,
                    {XslQuote(prefix), u"xsl:output element having  method attribute = " + XslQuote(method)}));
    // Only the library's own namespace with the local name "rtf" or "print" is accepted; the
    // registry is then searched by that local name.
    key = method.substr(colon + 1);
    if (uri != kXpOutputMethodNamespace || (key != u"rtf" && key != u"print")) RaiseUnrecognized(method);
  } else if (method != u"html") {
    RaiseUnrecognized(method);
  }
  const auto maker = Makers().find(key);
  // A method that is recognised but has no registered maker raises the same error.
  if (maker == Makers().end()) RaiseUnrecognized(method);
  return maker->second(*this);
}

// The method name is not checked; any key in the registry is accepted.
std::unique_ptr<TXpFilterBase> TXpOutputManager::CreateRegisteredFilter(const std::u16string& method) const {
  const auto maker = Makers().find(method);
  return maker == Makers().end() ? nullptr : maker->second(*this);
}

std::unique_ptr<TXpFilterBase> TXpOutputManager::CreateFilter() const {
  // Values are checked before anything is made, whatever the method.
  YesNo(u"indent");
  YesNo(u"omit-xml-declaration");
  YesNo(u"standalone");
  std::unique_ptr<TXpFilterBase> filter = MakeFilter();
  // A registered maker may return nullptr, which is passed on unchanged.
  if (!filter) return filter;
  if (filter->Kind() == TXpFilterKind::XML) {
    // The cast relies on Kind() reporting the filter's real type.
    ApplyTo(static_cast<TXpFilterXML&>(*filter));
  } else if (filter->Kind() == TXpFilterKind::Text) {
    ApplyEncoding(static_cast<TXpFilterText&>(*filter));
  }
  return filter;  // filters of other layers applied their own settings
}

void TXpOutputManager::ApplyEncoding(TXpFilterText& filter) const {
  // An empty setting leaves the filter's default encoding.
  if (const std::u16string encoding = Setting(u"encoding"); !encoding.empty())
    filter.SetOutputEncoding(xml::XpNameToCharEncoding(encoding));
}

void TXpOutputManager::ApplyTo(TXpFilterXML& filter) const {
  const std::optional<bool> indent = YesNo(u"indent");
  const std::optional<bool> omitDeclaration = YesNo(u"omit-xml-declaration");
  const std::optional<bool> standalone = YesNo(u"standalone");
  ApplyEncoding(filter);
  if (const std::u16string value = Setting(u"doctype-public"); !value.empty()) filter.DocTypePublic = value;
  if (const std::u16string value = Setting(u"doctype-system"); !value.empty()) filter.DocTypeSystem = value;
  if (indent) filter.SetFormattedOutput(*indent);
  if (omitDeclaration) filter.OmitXMLDeclaration = *omitDeclaration;
  if (standalone) {
    // Setting standalone also turns off its omission, so the declaration writes the value.
    filter.OmitStandalone = false;
    filter.Standalone = *standalone;
  }
  if (const std::u16string value = Setting(u"version"); !value.empty()) filter.XMLVersion = value;
  // The joined cdata-section-elements list is split on whitespace; repeated names fall together in
  // the set.
  for (std::u16string& name : xml::XpSplitWhitespace(Setting(kCDataSectionElements)))
    filter.CDataSectionElements.insert(std::move(name));
}

}  // namespace wendrel::xslt
