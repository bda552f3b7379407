
/*
 * Gives every style-sheet instruction its shared behaviour and maps "xsl:" and "fo:" names to
 * instruction objects. ExecuteNode is the single dispatch point: on first run an instruction
 * object is prepared, which validates it, and then executed. Unknown XSLT elements and extension
 * elements run their xsl:fallback children, while literal result elements, text and CDATA become
 * output events sent through the run time that Runtime() finds. Expression helpers evaluate at the
 * context's current node and position, compiled expressions are kept per element, and the run time
 * pointer is cached until a root is bound anew. The factory is registered once, when the engine
 * loads.
 */
#include "xslt/xsl_element.h"

#include <map>
#include <mutex>

#include "xml/attribute.h"
#include "xml/document.h"
#include "xml/named_node_map.h"
#include "xml/xpath_evaluator.h"
#include "xml/xpath_number.h"
#include "xslt/fo_object.h"
#include "xslt/fragment_filter_detail.h"
#include "xslt/namespace_alias_manager_detail.h"
#include "xslt/style_namespaces_detail.h"
#include "xslt/xsl_exceptions_detail.h"
#include "xslt/xsl_instructions_detail.h"
#include "xslt/xsl_messages.h"
#include "xslt/xsl_runtime.h"

namespace wendrel::xslt {

using xml::Ref;
using xml::TXpNode;

namespace {

// Keeps the context's current-node stack balanced: the node pushed on construction is popped by
// the destructor even when execution throws, and copying is deleted so no second pop can happen.
class InstructionStackEntry {
 public:
  InstructionStackEntry(TXpXSLContext& context, TXpNode* node) : context_(context) { context.PushCurrentNode(node); }
  ~InstructionStackEntry() { context_.PopCurrentNode(); }
  InstructionStackEntry(const InstructionStackEntry&) = delete;
  InstructionStackEntry& operator=(const InstructionStackEntry&) = delete;

 private:
  TXpXSLContext& context_;
};

}  // namespace

TXpBaseXSLElement::TXpBaseXSLElement(std::u16string name, TXpXSLBody body, TXpXSLKind kind)
    : TXpElement(std::move(name)), kind_(kind), holdsTemplateBody_(body == TXpXSLBody::Template) {
  // The mark is what XpAsXslElement tests, so only nodes built through this constructor are taken
  // as instruction objects.
  MarkSubclass();
}

TXpBaseXSLElement::~TXpBaseXSLElement() { Cleanup(); }

TXpBaseXSLElement* XpAsXslElement(TXpNode* node) {
  // A null node and an unmarked node both give nullptr.
  return node && node->IsMarkedSubclass() ? static_cast<TXpBaseXSLElement*>(node) : nullptr;
}

const TXpBaseXSLElement* XpAsXslElement(const TXpNode* node) { return XpAsXslElement(const_cast<TXpNode*>(node)); }

TXpXSLKind XpXslKindOf(const TXpNode* node) {
  const TXpBaseXSLElement* element = XpAsXslElement(node);
  return element ? element->XSLKind() : TXpXSLKind::None;
}

TXpXSLStylesheet* XpAsStylesheet(TXpNode* node) {
  TXpBaseXSLElement* element = XpAsXslElement(node);
  return element && element->XSLKind() == TXpXSLKind::Stylesheet ? static_cast<TXpXSLStylesheet*>(element) : nullptr;
}

const TXpXSLStylesheet* XpAsStylesheet(const TXpNode* node) { return XpAsStylesheet(const_cast<TXpNode*>(node)); }

void TXpBaseXSLElement::ExecuteNode(TXpNode* node, TXpXSLContext& context) {
  // Checked before the node is pushed, so runaway template recursion ends with an exception before
  // the native stack runs out.
  if (Runtime().StackExhausted())
    throw EXpXSLException(u"Instructions nest too deeply; the style sheet probably nests or recurses without end.");
  // The node stays the context's current node until this call returns or throws.
  InstructionStackEntry entry(context, node);
  switch (node->NodeType()) {
    case xml::ELEMENT_NODE: {
      if (TXpBaseXSLElement* instruction = XpAsXslElement(node)) {
        // Validation depends on the style sheet alone: once it passed, later runs skip it.
        if (!instruction->Prepared()) {
          instruction->Prepare(context);
          // Marked here whatever Prepare did, so the next run of this node goes straight to
          // Execute.
          instruction->SetPrepared();
        }
        instruction->Execute(context);
      } else if (const auto& literal = Runtime().Literal(*node); literal.IsExtension) {
        if (!ExecuteFallbacks(node, context))
          throw EXpXSLException(u"The extension element " + XslQuote(node->NodeName()) +
                                u" is not available and has no xsl:fallback.");
      } else if (literal.InXsltNamespace) {
        // An unknown element in the XSLT namespace is an error at once when the nearest version in
        // scope is exactly "1.0". Under any other version it runs its fallbacks and raises only
        // when it has none.
        if (GetXSLVersion(node) == u"1.0" || !ExecuteFallbacks(node, context))
          throw EXpXSLException(XslQuote(node->NodeName()) + u" is not a supported XSLT element.");
      } else {
        ExecuteLiteral(*static_cast<xml::TXpElement*>(node), context);
      }
      break;
    }
    case xml::TEXT_NODE: Runtime().DoTextNode(node); break;
    case xml::CDATA_SECTION_NODE: Runtime().DoCDATASection(node); break;
    default:  // comments and processing instructions of the style sheet are not output
      break;
  }
}

// Emits the start event, then namespaces and attributes, then the children, then the end event.
// The children get an inner variable scope only when the context has a frame.
void TXpBaseXSLElement::ExecuteLiteral(xml::TXpElement& element, TXpXSLContext& context) {
  TXpXSLRuntime& runtime = Runtime();
  const TXpLiteralElement& literal = runtime.Literal(element);
  runtime.DoElementStart(literal.Name, literal.URI);
  CopyLiteralAttributes(context, element, true);
  const bool scoped = context.HasFrame();
  if (scoped) context.PushInnerScope();
  for (const auto& child : element.ChildNodes()) ExecuteNode(child.get(), context);
  if (scoped) context.PopInnerScope();
  runtime.DoElementEnd();
}

void TXpBaseXSLElement::ExecuteChildren(TXpXSLContext& context) {
  const bool scoped = context.HasFrame();
  if (scoped) context.PushInnerScope();
  try {
    // An xsl:fallback child does nothing when it runs in turn.
    for (const auto& child : ChildNodes()) ExecuteNode(child.get(), context);
  } catch (...) {
    if (scoped) context.PopInnerScope();
    throw;
  }
  if (scoped) context.PopInnerScope();
}

// Every xsl:fallback child runs in document order, not only the first. The result tells callers
// whether they must raise instead.
bool TXpBaseXSLElement::ExecuteFallbacks(TXpNode* element, TXpXSLContext& context) {
  bool found = false;
  for (const auto& child : element->ChildNodes())
    if (TXpBaseXSLElement* instruction = XpAsXslElement(child.get());
        instruction && instruction->XSLKind() == TXpXSLKind::Fallback) {
      found = true;
      instruction->ExecuteChildren(context);
    }
  return found;
}

// Walks from node up to the root and returns the first version found: the version attribute on a
// stylesheet root, or xsl:version on any other element. With none found the answer is "1.0".
std::u16string TXpBaseXSLElement::GetXSLVersion(const TXpNode* node) const {
  for (const TXpNode* n = node; n; n = n->ParentNode())
    if (n->NodeType() == xml::ELEMENT_NODE) {
      const auto* element = static_cast<const xml::TXpElement*>(n);
      std::u16string version = element->GetAttribute(XpAsStylesheet(n) ? u"version" : u"xsl:version");
      if (!version.empty()) return version;
    }
  return u"1.0";
}

void TXpBaseXSLElement::CopyLiteralAttributes(TXpXSLContext& context, const xml::TXpElement& literal, bool expand) {
  TXpXSLRuntime& runtime = Runtime();
  for (const TXpNamespaceBinding& binding : runtime.Literal(literal).Namespaces)
    runtime.DoNamespace(binding.Prefix, binding.URI);
  const xml::TXpNamedNodeMap* attrs = literal.Attributes();
  if (!attrs) return;
  // Attribute sets are applied in a first pass, so the element's own attributes, output in the
  // second pass, come after every attribute taken from a set.
  for (int32_t i = 0; i < attrs->GetLength(); ++i) {
    const TXpNode& attr = *attrs->Item(i);
    // Only use-attribute-sets in the XSLT namespace counts, whatever prefix it is written with.
    if (attr.GetLocalName() == u"use-attribute-sets" &&
        XpNamespaceOfPrefix(literal, attr.GetPrefix()) == kXslNamespaceURI)
      runtime.ApplyAttributeSets(context, attr.NodeValue(), literal);
  }
  for (int32_t i = 0; i < attrs->GetLength(); ++i) OutputLiteralAttribute(context, *attrs->Item(i), expand);
}

void TXpBaseXSLElement::OutputLiteralAttribute(TXpXSLContext& context, const TXpNode& attr, bool expand) {
  std::u16string prefix = attr.GetPrefix();
  // Namespace declarations, prefixed or default, are skipped here; CopyLiteralAttributes emits
  // namespaces from the run time's list instead.
  if (prefix == u"xmlns" || attr.NodeName() == u"xmlns") return;
  const TXpNode* owner = attr.ParentNode();
  // An unprefixed attribute has no namespace, and one without an owner is treated the same way.
  std::u16string uri = prefix.empty() || !owner ? std::u16string() : XpNamespaceOfPrefix(*owner, prefix);
  if (uri == kXslNamespaceURI) return;  // xsl:version, xsl:use-attribute-sets and the like
  TXpXSLRuntime& runtime = Runtime();
  // A namespace named in xsl:namespace-alias is swapped for the result URI and prefix before the
  // attribute is written.
  if (const TXpNSAliasManager::Alias* alias = uri.empty() ? nullptr : runtime.Aliases().Find(uri)) {
    uri = alias->URI;
    prefix = alias->Prefix;
  }
  const std::u16string local = attr.GetLocalName();
  // With expand false the value is copied verbatim. With true it is an attribute value template
  // whose prefixes resolve in the owner element's scope.
  runtime.DoAttributeNS(prefix.empty() ? local : prefix + u":" + local, uri,
                        expand ? ExpandAttrValueTemplate(context, attr.NodeValue(), owner) : attr.NodeValue());
}

// The default accepts; subclasses override it to refuse with a message that Execute may raise.
bool TXpBaseXSLElement::CanExecute(std::u16string& message) {
  message.clear();
  return true;
}

bool TXpBaseXSLElement::Validate(TXpXSLContext&, std::u16string& message) {
  message.clear();
  return true;
}

// When CanExecute refuses, the xsl:fallback children stand in, and its message is raised only if
// there are none.
void TXpBaseXSLElement::Execute(TXpXSLContext& context) {
  std::u16string message;
  if (CanExecute(message)) {
    ExecuteChildren(context);
  } else if (!ExecuteFallbacks(this, context)) {
    throw EXpXSLException(message);
  }
}

// The base step only validates. Subclasses call it first and then read their attributes.
void TXpBaseXSLElement::Prepare(TXpXSLContext& context) {
  std::u16string message;
  if (!Validate(context, message)) throw EXpXSLException(message);
}

bool TXpBaseXSLElement::InTemplateBody() const {
  const TXpBaseXSLElement* parent = XpAsXslElement(ParentNode());
  // A node with no instruction parent, such as one under a literal result element, counts as being
  // in a template body.
  return !parent || parent->holdsTemplateBody_;
}

bool TXpBaseXSLElement::IsTopLevel() const { return XpAsStylesheet(ParentNode()) != nullptr; }

// Returns the nearest stylesheet root, starting with this element itself. For an element in an
// imported module, that is the module's root and not the importing one.
TXpXSLStylesheet* TXpBaseXSLElement::GetStylesheet() const {
  for (TXpNode* n = const_cast<TXpBaseXSLElement*>(this); n; n = n->ParentNode())
    if (TXpXSLStylesheet* sheet = XpAsStylesheet(n)) return sheet;
  return nullptr;
}

// Returns the first non-empty base URI on the way up, which for elements in a loaded module is the
// URL set on its root; with none, it falls back to GetBaseURI.
std::u16string TXpBaseXSLElement::ModuleBaseURI() const {
  for (const TXpNode* n = this; n; n = n->ParentNode())
    if (!n->BaseURI().empty()) return n->BaseURI();
  return GetBaseURI();
}

TXpXSLRuntime& TXpBaseXSLElement::Runtime() const {
  // Every instruction asks this for every node it runs on; the walk is done once per binding.
  const std::uint64_t binding = TXpXSLStylesheet::RuntimeBindings();
  // A matching binding count means no root has been bound since the last walk, so the cached
  // pointer still holds.
  if (runtimeBinding_ == binding) return *runtimeFound_;
  // Imported modules sit inside the importing style sheet; the outermost root holds the run time.
  for (TXpNode* n = const_cast<TXpBaseXSLElement*>(this); n; n = n->ParentNode())
    if (const TXpXSLStylesheet* sheet = XpAsStylesheet(n); sheet && sheet->BoundRuntime()) {
      runtimeFound_ = sheet->BoundRuntime();
      runtimeBinding_ = binding;
      return *runtimeFound_;
    }
  throw EXpXSLException(u"The style sheet is not bound to a runtime.");
}

std::u16string TXpBaseXSLElement::MissingAttrMessage(const std::u16string& attrName) const {
  return u"The mandatory " + XslQuote(attrName) + u" attribute is missing for element " + XslQuote(NodeName()) + u".";
}

std::u16string TXpBaseXSLElement::ResolveQName(const std::u16string& name) const {
  std::u16string expanded;
  // An unbound prefix makes XpExpandQName return false; the message quotes only the prefix part.
  if (!XpExpandQName(*this, name, expanded))
    throw EXpXSLException(u"Could not resolve namespace prefix " + XslQuote(XpPrefixOf(name)) +
                          u" for name attribute having value " + XslQuote(name) + u" for " + NodeName() + u" element.");
  return expanded;
}

std::u16string TXpBaseXSLElement::ExpandAttrValueTemplate(TXpXSLContext& context, const std::u16string& text,
                                                          const xml::TXpNode* scope) const {
  // A value with no braces is returned unchanged, without the parse below.
  if (text.find_first_of(u"{}") == std::u16string::npos) return text;
  std::u16string result;
  for (std::size_t i = 0; i < text.size();) {
    const char16_t c = text[i];
    // A doubled brace of either kind stands for one literal brace; a single closing brace outside
    // an expression is copied as it is.
    if ((c == u'{' || c == u'}') && i + 1 < text.size() && text[i + 1] == c) {
      result.push_back(c);
      i += 2;
    } else if (c == u'{') {
      // The expression ends at the first closing brace after the opening one. Example:
      // "a{{b}}{@x}" first gives "a{b}", because the pairs are consumed two characters at a time,
      // and then appends the string value of @x.
      const std::size_t close = text.find(u'}', i + 1);
      if (close == std::u16string::npos)
        throw EXpXSLException(u"The attribute value template " + XslQuote(text) + u" has no closing brace.");
      // Compiled once per scope and text, so repeated runs of a template reuse the expression.
      result += EvaluateString(context, CompileOnce(text.substr(i + 1, close - i - 1), scope));
      i = close + 1;
    } else {
      result.push_back(c);
      ++i;
    }
  }
  return result;
}

// Compiles anew on every call; CompileOnce is the caching form.
xml::TXpExpression TXpBaseXSLElement::Compile(const std::u16string& text) const {
  xml::TXpExpression expression = xml::TXpExpression::Compile(text);
  expression.ResolvePrefixes(*this);
  return expression;
}

const xml::TXpExpression& TXpBaseXSLElement::CompileOnce(const std::u16string& text, const TXpNode* scope) const {
  // The key pairs the node whose namespaces resolve prefixes with the text, so the same text in
  // two scopes compiles twice.
  auto key = std::make_pair(scope ? scope : this, text);
  auto found = compiled_.find(key);
  if (found == compiled_.end()) {
    // Compiled before anything is stored, so a bad expression raises, leaves the map unchanged,
    // and is tried again on the next call.
    xml::TXpExpression expression = xml::TXpExpression::Compile(text);
    expression.ResolvePrefixes(*key.first);
    found = compiled_.emplace(std::move(key), std::move(expression)).first;
  }
  return found->second;
}

namespace {

// The longest string an expression of the sheet may give (UTF-16 units): a template that doubles a
// string on each call stops here with an error long before memory runs out.
constexpr std::size_t kMaxStringUnits = std::size_t{1} << 24;

// Raises for text longer than 2^24 = 16,777,216 UTF-16 units and otherwise returns it unchanged.
const std::u16string& CheckedString(const std::u16string& text) {
  if (text.size() > kMaxStringUnits)
    throw EXpXSLException(u"A string is too large: an expression gave more than " +
                          xml::XpFloatToText(static_cast<double>(kMaxStringUnits)) + u" characters.");
  return text;
}

xml::TXpContext ExpressionContext(const TXpXSLContext& context) {
  xml::TXpContext at;
  at.Node = context.CurrentNode;
  at.Position = context.CurrentPosition;
  // The size never drops below 1, so last() gives 1 both with no node list and with an empty one.
  at.Size = context.CurrentNodeList
                ? std::max<std::size_t>(static_cast<std::size_t>(context.CurrentNodeList->GetLength()), 1)
                : 1;
  return at;
}

}  // namespace

std::unique_ptr<xml::TXpValue> TXpBaseXSLElement::Evaluate(TXpXSLContext& context,
                                                           const xml::TXpExpression& expression) const {
  std::unique_ptr<xml::TXpValue> value =
      xml::XpEvaluate(expression, ExpressionContext(context), Runtime().CallbackDocument());
  // A missing result becomes a default-constructed value, so the returned pointer is not null.
  if (!value) value = std::make_unique<xml::TXpValue>();
  // Only string results are size-checked; values of other kinds pass unchecked.
  if (value->Kind() == xml::vkString) CheckedString(value->AsString());
  return value;
}

std::u16string TXpBaseXSLElement::EvaluateString(TXpXSLContext& context, const xml::TXpExpression& expression) const {
  std::u16string text = xml::XpEvaluateString(expression, ExpressionContext(context), Runtime().CallbackDocument());
  CheckedString(text);
  return text;
}

bool TXpBaseXSLElement::EvaluateBoolean(TXpXSLContext& context, const xml::TXpExpression& expression) const {
  return xml::XpEvaluateBoolean(expression, ExpressionContext(context), Runtime().CallbackDocument());
}

bool TXpBaseXSLElement::EvaluateNodes(TXpXSLContext& context, const xml::TXpExpression& expression,
                                      xml::TXpNodeList& nodes) const {
  return xml::XpEvaluateNodes(expression, ExpressionContext(context), Runtime().CallbackDocument(), nodes);
}

std::u16string TXpBaseXSLElement::CollectText(TXpXSLContext& context, bool& nonText, bool withNestedText) {
  TXpFragmentFilter filter;
  {
    // The filter is pushed only for the inner block and popped before the fragment is read, so
    // later output goes to the previous filter again.
    TXpPushedFilter pushed(Runtime(), &filter);
    ExecuteChildren(context);
  }
  nonText = filter.WroteNonText();
  // With withNestedText, or when only text was written, the fragment's GetText is returned.
  // Otherwise only text and CDATA directly in the fragment count. Example: children that write
  // "a", then an element holding "b", then "c" give "ac" with nonText set.
  if (withNestedText || !nonText) return filter.Fragment()->GetText();
  std::u16string text;
  for (const auto& node : filter.Fragment()->ChildNodes())
    if (node->NodeType() == xml::TEXT_NODE || node->NodeType() == xml::CDATA_SECTION_NODE) text += node->NodeValue();
  return text;
}

bool TXpBaseXSLElement::ValidateBodyRequired(std::u16string& message) const {
  if (InTemplateBody()) return true;
  message = u"Element " + XslQuote(NodeName()) + u" must be in a template body.";
  return false;
}

bool TXpBaseXSLElement::ValidateTopLevel(std::u16string& message) const {
  if (IsTopLevel()) return true;
  message = XslQuote(NodeName()) + u" must be a top-level element.";
  return false;
}

// Comments and processing instructions are allowed; any other child node, text included, fails.
bool TXpBaseXSLElement::ValidateEmpty(std::u16string& message) const {
  for (const auto& child : ChildNodes())
    if (child->NodeType() != xml::COMMENT_NODE && child->NodeType() != xml::PROCESSING_INSTRUCTION_NODE) {
      message = u"Element " + XslQuote(NodeName()) + u" must be empty (i.e., it may not have any child nodes).";
      return false;
    }
  return true;
}

// Reports only the first missing name, in list order.
bool TXpBaseXSLElement::ValidateRequired(std::u16string& message, std::initializer_list<const char16_t*> names) const {
  for (const char16_t* name : names)
    if (!HasAttribute(name)) {
      message = MissingAttrMessage(name);
      return false;
    }
  return true;
}

namespace {

using Maker = Ref<xml::TXpElement> (*)(const std::u16string&);

template <class T>
Ref<xml::TXpElement> Make(const std::u16string& name) {
  return xml::MakeRef<T>(name);
}

// Built on first use as a function-local static and keyed by the local name after "xsl:".
const std::map<std::u16string, Maker>& InstructionTable() {
  static const std::map<std::u16string, Maker> table = {
      {u"apply-imports", Make<TXpXSLApplyImports>},
      {u"apply-templates", Make<TXpXSLApplyTemplates>},
      {u"attribute", Make<TXpXSLAttribute>},
      {u"attribute-set", Make<TXpXSLAttributeSet>},
      {u"call-template", Make<TXpXSLCallTemplate>},
      {u"choose", Make<TXpXSLChoose>},
      {u"comment", Make<TXpXSLComment>},
      {u"copy", Make<TXpXSLCopy>},
      {u"copy-of", Make<TXpXSLCopyOf>},
      {u"decimal-format", Make<TXpXSLDecimalFormat>},
      {u"element", Make<TXpXSLElement>},
      {u"fallback", Make<TXpXSLFallback>},
      {u"for-each", Make<TXpXSLForEach>},
      {u"if", Make<TXpXSLIf>},
      {u"import", Make<TXpXSLImport>},
      {u"include", Make<TXpXSLInclude>},
      {u"key", Make<TXpXSLKey>},
      {u"message", Make<TXpXSLMessage>},
      {u"namespace-alias", Make<TXpXSLNamespaceAlias>},
      {u"number", Make<TXpXSLNumber>},
      {u"otherwise", Make<TXpXSLOtherwise>},
      {u"output", Make<TXpXSLOutput>},
      {u"param", Make<TXpXSLParam>},
      {u"preserve-space", Make<TXpXSLPreserveSpace>},
      {u"processing-instruction", Make<TXpXSLProcessingInstruction>},
      {u"sort", Make<TXpXSLSort>},
      {u"strip-space", Make<TXpXSLStripSpace>},
      {u"stylesheet", Make<TXpXSLStylesheet>},
      {u"template", Make<TXpXSLTemplate>},
      {u"text", Make<TXpXSLText>},
      {u"transform", Make<TXpXSLTransform>},
      {u"value-of", Make<TXpXSLValueOf>},
      {u"variable", Make<TXpXSLVariable>},
      {u"when", Make<TXpXSLWhen>},
      {u"with-param", Make<TXpXSLWithParam>},
  };
  return table;
}

}  // namespace

bool TXpXSLElementFactory::IsInstructionName(const std::u16string& name) {
  // Matches the literal prefix "xsl:" only, and the rest must be a name in the table.
  return name.rfind(u"xsl:", 0) == 0 && InstructionTable().count(name.substr(4)) > 0;
}

Ref<xml::TXpElement> TXpXSLElementFactory::CreateElement(const std::u16string& name) {
  if (name.rfind(u"xsl:", 0) == 0) {
    const auto found = InstructionTable().find(name.substr(4));
    // The maker receives the full qualified name, prefix included.
    if (found != InstructionTable().end()) return found->second(name);
  } else if (name.rfind(u"fo:", 0) == 0) {
    // Formatting-object makers take no name, so the qualified name is set after creation.
    if (TXpFOClassTable::Maker maker = TXpFOClassTable::Find(name)) {
      Ref<xml::TXpElement> element = maker();
      element->SetNodeName(name);
      return element;
    }
  }
  // Any name left unmatched, including an unknown "xsl:" name, gets a plain element from the base
  // factory, which ExecuteNode later treats as a literal, extension or unknown XSLT element.
  return xml::TXpElementFactory::CreateElement(name);
}

void XpRegisterXslElementFactory() {
  static std::once_flag once;
  // call_once makes repeated calls, including the one made at load time, register the factory only
  // once.
  std::call_once(once, [] { xml::TXpElementFactory::Register<TXpXSLElementFactory>(u"dovodoz"); });
}

namespace {

// The factory is registered when the engine is loaded, so documents made before the first processor (a
// source holding an embedded style sheet) get instruction objects too.
const bool kFactoryRegistered = (XpRegisterXslElementFactory(), true);

}  // namespace

}  // namespace wendrel::xslt
