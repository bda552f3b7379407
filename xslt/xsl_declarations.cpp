// The top-level declarations: registered with their manager while the style sheet is prepared.
#include "xml/obj_model.h"
#include "xslt/decimal_format_manager_detail.h"
#include "xslt/key_manager_detail.h"
#include "xslt/namespace_alias_manager_detail.h"
#include "xslt/output_manager.h"
#include "xslt/strip_manager_detail.h"
#include "xslt/style_namespaces_detail.h"
#include "xslt/xsl_exceptions_detail.h"
#include "xslt/xsl_instructions_detail.h"
#include "xslt/xsl_messages.h"
#include "xslt/xsl_runtime.h"

namespace wendrel::xslt {

using xml::TXpNode;

// ---- xsl:decimal-format ------------------------------------------------------------------------------------

namespace {

// Ties each xsl:decimal-format attribute that holds one character to the symbol field it sets, so
// Validate and Prepare walk the same list.
struct CharSymbol {
  const char16_t* Attr;
  // A pointer to the member of TXpDecimalFormatSymbols that the attribute sets, applied as
  // symbols.*Field in Prepare.
  char16_t TXpDecimalFormatSymbols::*Field;
};
constexpr CharSymbol kCharSymbols[] = {
    {u"decimal-separator", &TXpDecimalFormatSymbols::DecimalSeparator},
    {u"grouping-separator", &TXpDecimalFormatSymbols::GroupingSeparator},
    {u"minus-sign", &TXpDecimalFormatSymbols::MinusSign},
    {u"percent", &TXpDecimalFormatSymbols::Percent},
    {u"per-mille", &TXpDecimalFormatSymbols::PerMille},
    {u"zero-digit", &TXpDecimalFormatSymbols::ZeroDigit},
    {u"digit", &TXpDecimalFormatSymbols::Digit},
    {u"pattern-separator", &TXpDecimalFormatSymbols::PatternSeparator},
};

}  // namespace

// Checks placement first. Then each one-character symbol attribute that is present must hold
// exactly one UTF-16 unit, because Prepare reads element [0] of these values and relies on this
// check. Infinity and NaN take strings of any length, so they are not in the list.
bool TXpXSLDecimalFormat::Validate(TXpXSLContext&, std::u16string& message) {
  if (!ValidateTopLevel(message)) return false;
  for (const CharSymbol& symbol : kCharSymbols)
    if (HasAttribute(symbol.Attr) && GetAttribute(symbol.Attr).size() != 1) {
      message = u"The value of attribute " + XslQuote(symbol.Attr) + u" for element " + XslQuote(NodeName()) +
                u" must be a single character. It's current value is " + XslQuote(GetAttribute(symbol.Attr));
      return false;
    }
  return true;
}

// Validates through the base Prepare. It then starts from a default-constructed symbol set,
// overwrites only the fields whose attributes are present, and registers the result under the
// expanded name.
void TXpXSLDecimalFormat::Prepare(TXpXSLContext& context) {
  // Each declaration registers once: a second call returns before anything is added again.
  if (Prepared()) return;
  TXpBaseXSLElement::Prepare(context);
  SetPrepared();
  TXpDecimalFormatSymbols symbols;
  for (const CharSymbol& symbol : kCharSymbols)
    if (HasAttribute(symbol.Attr)) symbols.*symbol.Field = GetAttribute(symbol.Attr)[0];
  if (HasAttribute(u"infinity")) symbols.Infinity = GetAttribute(u"infinity");
  if (HasAttribute(u"NaN")) symbols.NaN = GetAttribute(u"NaN");
  // The name is stored expanded, as namespace URI and local name, so two prefixes bound to one URI
  // name the same format; an unbound prefix raises here.
  Runtime().DecimalFormats().Add(ResolveQName(GetAttribute(u"name")), symbols);
}

// ---- xsl:key ------------------------------------------------------------------------------------------------

bool TXpXSLKey::Validate(TXpXSLContext&, std::u16string& message) {
  // The three attributes are checked in order, and the message names the first one missing.
  return ValidateTopLevel(message) && ValidateRequired(message, {u"name", u"match", u"use"});
}

void TXpXSLKey::Prepare(TXpXSLContext& context) {
  if (Prepared()) return;
  TXpBaseXSLElement::Prepare(context);
  SetPrepared();
  // The match and use expressions go to the key manager as text, together with the expanded key
  // name and this element.
  Runtime().Keys().AddKey(ResolveQName(GetAttribute(u"name")), GetAttribute(u"match"), GetAttribute(u"use"), this);
}

// ---- xsl:namespace-alias ---------------------------------------------------------------------------------------

bool TXpXSLNamespaceAlias::Validate(TXpXSLContext&, std::u16string& message) {
  return ValidateTopLevel(message) && ValidateRequired(message, {u"stylesheet-prefix", u"result-prefix"});
}

void TXpXSLNamespaceAlias::Prepare(TXpXSLContext& context) {
  if (Prepared()) return;
  TXpBaseXSLElement::Prepare(context);
  SetPrepared();
  // "#default" names the default namespace (or none) where the declaration stands.
  const auto prefixOf = [](const std::u16string& attribute) {
    return attribute == u"#default" ? std::u16string() : attribute;
  };
  // Both prefixes are mapped before their namespaces are looked up, so "#default" resolves through
  // the empty prefix in this element's scope.
  const std::u16string from = prefixOf(GetAttribute(u"stylesheet-prefix"));
  const std::u16string to = prefixOf(GetAttribute(u"result-prefix"));
  // Recorded with the sheet's current import precedence, so the alias manager can weigh aliases
  // from different modules.
  Runtime().Aliases().Add(GetAttribute(u"stylesheet-prefix"), XpNamespaceOfPrefix(*this, from), to,
                          XpNamespaceOfPrefix(*this, to), GetStylesheet()->ImportPrecedence);
}

// ---- xsl:output ---------------------------------------------------------------------------------------------

bool TXpXSLOutput::Validate(TXpXSLContext&, std::u16string& message) { return ValidateTopLevel(message); }

void TXpXSLOutput::Prepare(TXpXSLContext& context) {
  if (Prepared()) return;
  TXpBaseXSLElement::Prepare(context);
  SetPrepared();
  TXpXSLRuntime& runtime = Runtime();
  // Registered whatever filter is bound: the settings belong to the sheet, and a later run that may replace
  // the filter needs them. A filter the caller bound and keeps ignores them.
  for (const char16_t* attr : {u"cdata-section-elements", u"doctype-public", u"doctype-system", u"encoding", u"indent",
                               u"media-type", u"method", u"omit-xml-declaration", u"standalone", u"version"}) {
    const std::u16string value = GetAttribute(attr);
    // An absent attribute and an empty one both give an empty value here, so either leaves the
    // property unset. Values are expanded as attribute value templates once, in the context given
    // to Prepare, and recorded with this element and the module's import precedence.
    if (!value.empty())
      runtime.Output().SetProperty(attr, ExpandAttrValueTemplate(context, value), this,
                                   GetStylesheet()->ImportPrecedence);
  }
}

// ---- xsl:strip-space, xsl:preserve-space ----------------------------------------------------------------------

bool TXpXSLWhitespaceControl::Validate(TXpXSLContext&, std::u16string& message) {
  return ValidateTopLevel(message) && ValidateRequired(message, {u"elements"});
}

void TXpXSLWhitespaceControl::Prepare(TXpXSLContext& context) {
  if (Prepared()) return;
  TXpBaseXSLElement::Prepare(context);
  SetPrepared();
  // One class serves both declarations: the flag is true for xsl:strip-space and false for
  // xsl:preserve-space, and this element itself is handed to the strip manager.
  Runtime().Strip().AddElement(this, XSLKind() == TXpXSLKind::StripSpace, GetStylesheet()->ImportPrecedence);
}

// ---- xsl:import, xsl:include -----------------------------------------------------------------------------------

bool TXpXSLMerger::Validate(TXpXSLContext&, std::u16string& message) {
  // Import and include must both be top-level, have no children except comments and processing
  // instructions, and carry href.
  if (!ValidateTopLevel(message) || !ValidateEmpty(message) || !ValidateRequired(message, {u"href"})) return false;
  // Only element siblings count, so text or comments before an xsl:import are allowed; any earlier
  // non-import element, an xsl:include among them, rejects it.
  if (XSLKind() == TXpXSLKind::Import)
    for (TXpNode* sibling = GetPreviousSibling(); sibling; sibling = sibling->GetPreviousSibling())
      if (sibling->NodeType() == xml::ELEMENT_NODE && XpXslKindOf(sibling) != TXpXSLKind::Import) {
        message = u"An xsl:import element must precede all other child elements of xsl:stylesheet.";
        return false;
      }
  return true;
}

void TXpXSLMerger::LoadModule(TXpXSLContext& context) {
  // module_ is set once the module is attached, so a later call loads nothing again.
  if (module_) return;
  // This only validates; marking the element prepared is left to Prepare.
  TXpBaseXSLElement::Prepare(context);
  TXpXSLRuntime& runtime = Runtime();
  TXpXSLStylesheet* sheet = GetStylesheet();
  std::u16string base = ModuleBaseURI();
  // The href resolves against the base URI of the module this element sits in, or against the run
  // time's base URL when none is recorded.
  if (base.empty()) base = runtime.GetBaseURL();
  const std::u16string href = GetAttribute(u"href");
  std::unique_ptr<xml::TXpObjModel> model = runtime.LoadStyleModule(href, base);
  xml::TXpElement* root = model->GetDocumentElement();
  TXpXSLStylesheet* module = XpAsStylesheet(root);
  // A loaded document whose root is not a stylesheet or transform object is rejected with its URL
  // in the message.
  if (!module)
    throw EXpXSLException(u"The document element of " + XslQuote(model->GetDocumentURL()) +
                          u" is not an xsl:stylesheet element.");
  // The module's tree moves under this element, keeping its instruction objects.
  xml::Ref<TXpNode> moved = model->Document().RemoveChild(module);
  ForceOwnerDocument(moved.get());
  // With the module's URL on its root, ModuleBaseURI of every element inside returns it, so hrefs
  // in the module resolve against the module and not the importer.
  moved->SetBaseURI(model->GetDocumentURL());
  // Once attached here, the module's elements reach the bound outer root when Runtime walks up
  // through their parents.
  AppendChild(moved);
  module_ = module;
  // The module starts at the sheet's current precedence; its own imports may raise it while it
  // loads.
  module->ImportPrecedence = sheet->ImportPrecedence;
  std::vector<std::u16string>& loading = runtime.LoadingModules();
  // The URL stays on the run time's loading list while the module's LoadModules runs. It is popped
  // on both the normal and the throwing path, so the list follows the nesting.
  loading.push_back(model->GetDocumentURL());
  try {
    module->LoadModules(context);
  } catch (...) {
    loading.pop_back();
    throw;
  }
  loading.pop_back();
  // An import puts the importing sheet above everything loaded so far, while an include takes the
  // module's value. Example: a sheet at 0 imports A and then B, and neither imports more. A gets 0
  // and the sheet moves to 1. B gets 1 and the sheet ends at 2, above both.
  sheet->ImportPrecedence = module->ImportPrecedence + (XSLKind() == TXpXSLKind::Import ? 1 : 0);
}

// Loads the module if that has not happened yet, marks this element, then prepares the attached
// module root.
void TXpXSLMerger::Prepare(TXpXSLContext& context) {
  if (Prepared()) return;
  LoadModule(context);
  SetPrepared();
  module_->Prepare(context);
}

}  // namespace wendrel::xslt
