#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "xml/node.h"
#include "xslt/filter_base.h"

namespace wendrel::xslt {

class TXpFilterText;
class TXpFilterXML;

// The namespace that qualifies the library's own output methods ("rtf", "print").
inline constexpr char16_t kXpOutputMethodNamespace[] = u"urn:wendrel:xslt-output";

// The settings of the style sheet's xsl:output elements and the filter they ask for.
class TXpOutputManager {
 public:
  // Makes a filter of another layer (HTML, print, RTF) and applies the settings that concern it.
  using FilterMaker = std::function<std::unique_ptr<TXpFilterBase>(const TXpOutputManager& settings)>;

  // Registers the maker of "html", or of the library's "rtf" and "print" methods.
  static void RegisterFilter(const std::u16string& method, FilterMaker maker);
  static void UnregisterFilter(const std::u16string& method);

  // A setting of an xsl:output element. A name set before keeps its value unless element's style sheet has
  // at least the import precedence of the one that set it.
  void SetProperty(const std::u16string& name, const std::u16string& value, const xml::TXpNode* element,
                   int importPrecedence);
  // "" when not set.
  std::u16string Setting(const std::u16string& name) const;
  bool HasSettings() const { return !settings_.empty(); }
  // The filter of the "method" setting, configured; raises EXpXSLException for an unknown method or a
  // value that is not allowed.
  std::unique_ptr<TXpFilterBase> CreateFilter() const;
  // The filter that another layer registered for method, made with these settings; nullptr when no layer
  // registered one.
  std::unique_ptr<TXpFilterBase> CreateRegisteredFilter(const std::u16string& method) const;
  void Clear() { settings_.clear(); }

 private:
  struct Setting_ {
    std::u16string Value;
    const xml::TXpNode* Element;
    int ImportPrecedence;
  };

  std::unique_ptr<TXpFilterBase> MakeFilter() const;
  // Gives a new XML filter every setting the style sheet names (encoding, indent, omit-xml-declaration,
  // standalone, version, doctype-*, cdata-section-elements); what it leaves open keeps the filter's default.
  void ApplyTo(TXpFilterXML& filter) const;
  void ApplyEncoding(TXpFilterText& filter) const;
  // "yes" → true, "no" → false; absent → nullopt; anything else raises.
  std::optional<bool> YesNo(const std::u16string& name) const;

  std::map<std::u16string, Setting_> settings_;
};

}  // namespace wendrel::xslt
