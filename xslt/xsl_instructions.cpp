
/*
 * Implements checking, preparation and execution of the XSLT instruction elements. Each element
 * class has three stages: `Validate` checks attributes and placement and reports a message;
 * `Prepare` runs once per element, compiles expressions and registers templates and globals with
 * the runtime; `Execute` runs the instruction against the shared `TXpXSLContext`. Loading the
 * stylesheet's outermost `Prepare` loads imported and included modules and settles their
 * precedences before any child registers. At run time, for-each, apply-templates, call-template
 * and the variable family change the context's current node, list, position, template and variable
 * bindings. Output goes through the runtime's `Do*` calls.
 */
#include "xslt/xsl_instructions_detail.h"

#include <atomic>

#include "xml/attribute.h"
#include "xml/character_data.h"
#include "xml/document.h"
#include "xml/named_node_map.h"
#include "xml/string_utils.h"
#include "xml/xpath_axes.h"
#include "xml/xpath_number.h"
#include "xslt/fragment_filter_detail.h"
#include "xslt/template_manager_detail.h"
#include "xslt/xsl_exceptions_detail.h"
#include "xslt/xsl_messages.h"
#include "xslt/xsl_runtime.h"

namespace wendrel::xslt {

using xml::Ref;
using xml::TXpNode;

namespace {

// True only for the two parents that may hold `xsl:sort` and run it through `SortNodes`.
bool IsSortableParent(const TXpNode* parent) {
  const TXpXSLKind kind = XpXslKindOf(parent);
  return kind == TXpXSLKind::ApplyTemplates || kind == TXpXSLKind::ForEach;
}

// Saves the XSLT current node, list, position and template, and puts them back on leaving.
class CurrentState {
 public:
  // Captures all four fields at construction, so whatever the body changes is undone by the
  // destructor, including when the body throws.
  explicit CurrentState(TXpXSLContext& context)
      : context_(context),
        node_(context.CurrentNode),
        list_(context.CurrentNodeList),
        position_(context.CurrentPosition),
        template_(context.CurrentTemplate) {}
  // Restores in the destructor so an exception leaving a for-each body still hands the caller its
  // own node, list, position and template.
  ~CurrentState() {
    context_.CurrentNode = node_;
    context_.CurrentNodeList = list_;
    context_.CurrentPosition = position_;
    context_.CurrentTemplate = template_;
  }
  // Copying is deleted so each saved state is restored exactly once.
  CurrentState(const CurrentState&) = delete;
  CurrentState& operator=(const CurrentState&) = delete;

 private:
  TXpXSLContext& context_;
  TXpNode* node_;
  xml::TXpNodeList* list_;
  std::size_t position_;
  TXpXSLTemplate* template_;
};

// Builds the shared wording for an attribute value that is not allowed; callers may append more
// text after it.
std::u16string ValueMessage(const std::u16string& value, const std::u16string& attr, const std::u16string& element) {
  return u"The value " + XslQuote(value) + u" may not be specified for attribute " + XslQuote(attr) + u" of element " +
         XslQuote(element) + u".";
}

// An absent attribute passes. A present one must be exactly "yes" or "no"; for example "Yes" fails
// and fills `message`.
bool YesNoValid(const xml::TXpElement& element, const char16_t* attr, std::u16string& message) {
  if (!element.HasAttribute(attr)) return true;
  const std::u16string value = element.GetAttribute(attr);
  if (value == u"yes" || value == u"no") return true;
  message = ValueMessage(value, attr, element.NodeName());
  return false;
}

// The first character must be an ASCII letter, '_' or any character above 0x7F. Later characters
// may also be a digit, '-' or '.'. For example, "1abc" fails with `bad` set to '1', while "a-1"
// passes. An empty name returns false without touching `bad`.
bool IsValidPIName(const std::u16string& name, char16_t& bad) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char16_t c = name[i];
    const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c > 0x7F;
    const bool other = (c >= u'0' && c <= u'9') || c == u'-' || c == u'.';
    if (!letter && !(i > 0 && other)) {
      bad = c;
      return false;
    }
  }
  return !name.empty();
}

}  // namespace

// ---- xsl:stylesheet ------------------------------------------------------------------------------------

bool TXpXSLStylesheet::Validate(TXpXSLContext&, std::u16string& message) {
  // The root only requires a version attribute here; the top-level checks on the children happen
  // in `Prepare`.
  return ValidateRequired(message, {u"version"});
}

// Comments, PIs and whitespace-only text are the children `Prepare` passes over without any
// top-level check.
bool TXpXSLStylesheet::IsSkippedNode(const TXpNode* node) const {
  return node->NodeType() == xml::COMMENT_NODE || node->NodeType() == xml::PROCESSING_INSTRUCTION_NODE ||
         (node->NodeType() == xml::TEXT_NODE && static_cast<const xml::TXpText*>(node)->IsWhitespace());
}

namespace {
// Starts at 1 and rises on each bind, so a count remembered before a later bind no longer matches.
std::atomic<std::uint64_t> gRuntimeBindings{1};
}  // namespace

// Relaxed ordering is enough because only the count's value is compared, not any data published
// with it.
void TXpXSLStylesheet::BindRuntime(TXpXSLRuntime* runtime) {
  runtime_ = runtime;
  gRuntimeBindings.fetch_add(1, std::memory_order_relaxed);
}

std::uint64_t TXpXSLStylesheet::RuntimeBindings() { return gRuntimeBindings.load(std::memory_order_relaxed); }

// Imports get precedences starting at the current first free one, so that value becomes the lowest
// imported precedence before any module is loaded.
void TXpXSLStylesheet::LoadModules(TXpXSLContext& context) {
  LowestImportedPrecedence = ImportPrecedence;
  for (std::int32_t i = 0; i < ChildNodes().GetLength(); ++i) {
    // Only import and include children load modules; every other child is left for `Prepare`.
    TXpBaseXSLElement* child = XpAsXslElement(ChildNodes().Item(i));
    if (!child || !XpLoadsModule(child->XSLKind())) continue;
    auto* merger = static_cast<TXpXSLMerger*>(child);
    // The merger is the current node while its module loads, and it is popped on both the normal
    // and the exception path so the node stack stays balanced.
    context.PushCurrentNode(merger);
    try {
      merger->LoadModule(context);
    } catch (...) {
      context.PopCurrentNode();
      throw;
    }
    context.PopCurrentNode();
  }
  // Runs after every module has loaded, so included sheets receive this sheet's final precedences.
  ShareRankWithIncludes();
}

// Included sheets share this sheet's precedences; the sheet at the top of the includes, whose loading ends
// last, settles them.
void TXpXSLStylesheet::ShareRankWithIncludes() {
  // Recurses into each included sheet, so includes of includes get the same precedences. Imports
  // are not touched and keep their own lower rank.
  for (const auto& child : ChildNodes()) {
    if (XpXslKindOf(child.get()) != TXpXSLKind::Include) continue;
    auto* include = static_cast<TXpXSLInclude*>(child.get());
    // An include whose module has not been loaded has nothing to update.
    if (!include->Module()) continue;
    include->Module()->ImportPrecedence = ImportPrecedence;
    include->Module()->LowestImportedPrecedence = LowestImportedPrecedence;
    include->Module()->ShareRankWithIncludes();
  }
}

// Marked prepared before the children are visited, so any recursive `Prepare` of this root returns
// at once.
void TXpXSLStylesheet::Prepare(TXpXSLContext& context) {
  if (Prepared()) return;
  TXpBaseXSLElement::Prepare(context);
  SetPrepared();
  // A sheet whose parent is an import or include is a module that its merger has already loaded,
  // so only the outermost sheet starts module loading.
  if (!XpLoadsModule(XpXslKindOf(ParentNode()))) LoadModules(context);
  for (std::int32_t i = 0; i < ChildNodes().GetLength(); ++i) {
    TXpNode* child = ChildNodes().Item(i);
    if (IsSkippedNode(child)) continue;
    context.PushCurrentNode(child);
    try {
      // Known XSLT elements prepare themselves, which is where templates and globals register.
      if (TXpBaseXSLElement* instruction = XpAsXslElement(child)) {
        instruction->Prepare(context);
      } else if (child->NodeType() == xml::ELEMENT_NODE && ChildNodes().GetLength() == 1 &&
                 child->GetNamespaceURI() != kXslNamespaceURI) {
        // A non-XSLT element that is the sheet's only child is treated as a literal result element
        // and must declare xsl:version and the XSLT namespace. The missing-version message names
        // it "version".
        auto* literal = static_cast<xml::TXpElement*>(child);
        for (const char16_t* attr : {u"xsl:version", u"xmlns:xsl"})
          if (!literal->HasAttribute(attr))
            throw EXpXSLException(MissingAttrMessage(attr == std::u16string(u"xsl:version") ? u"version" : attr));
        if (literal->GetAttribute(u"xmlns:xsl") != kXslNamespaceURI)
          throw EXpXSLException(ValueMessage(literal->GetAttribute(u"xmlns:xsl"), u"xmlns:xsl", child->NodeName()) +
                                u" The correct value is " + XslQuote(kXslNamespaceURI) + u".");
      } else if (child->NodeType() != xml::ELEMENT_NODE || child->GetPrefix().empty() ||
                 child->GetNamespaceURI().empty()) {
        // Any other non-skipped node must be an element with both a prefix and a namespace URI;
        // stray text or an unqualified element stops preparation.
        throw EXpXSLException(XslQuote(child->NodeName()) +
                              u" may not be a top-level element because it does not have a prefix or does not have "
                              u"a non-null namespace URI.");
      } else if (child->GetNamespaceURI() == kXslNamespaceURI && GetXSLVersion(child) == u"1.0") {
        // An element in the XSLT namespace that is not a known instruction is rejected only under
        // version 1.0; under other versions it passes unchecked.
        throw EXpXSLException(XslQuote(child->NodeName()) + u" is not a supported XSLT element.");
      }
    } catch (...) {
      context.PopCurrentNode();
      throw;
    }
    context.PopCurrentNode();
  }
}

// ---- xsl:template ---------------------------------------------------------------------------------------

bool TXpXSLTemplate::Validate(TXpXSLContext&, std::u16string& message) {
  // The top-level placement check runs before the name-or-match check, so a misplaced template
  // reports placement first.
  if (!ValidateTopLevel(message)) return false;
  if (HasAttribute(u"name") || HasAttribute(u"match")) return true;
  message = u"The xsl:template element must have a name or match attribute.";
  return false;
}

// Marked prepared before registering, so the template is added to the manager only once.
void TXpXSLTemplate::Prepare(TXpXSLContext& context) {
  if (Prepared()) return;
  TXpBaseXSLElement::Prepare(context);
  SetPrepared();
  TXpXSLRuntime& runtime = Runtime();
  TXpTemplateEntry entry;
  entry.Template = this;
  entry.Element = this;
  entry.Match = GetAttribute(u"match");
  // The resolved mode is kept on the element as well as in the entry.
  mode_ = ResolveQName(GetAttribute(u"mode"));
  entry.Mode = mode_;
  entry.Name = ResolveQName(GetAttribute(u"name"));
  if (HasAttribute(u"match")) {
    // The pattern is owned by `pattern_`; the entry only holds a raw pointer, so the registered
    // entry is valid only while this template lives.
    pattern_ = runtime.PatternMaker().MakePattern(entry.Match, this);
    entry.Pattern = pattern_.get();
  }
  if (HasAttribute(u"priority")) {
    // Without a priority attribute the entry keeps its default priority.
    const double priority = xml::XpTextToFloat(GetAttribute(u"priority"));
    entry.Priority = priority;
  }
  // Precedences are read from the owning sheet at registration, which is why `LoadModules` must
  // settle them before children prepare.
  entry.ImportPrecedence = GetStylesheet()->ImportPrecedence;
  entry.LowestImportedPrecedence = GetStylesheet()->LowestImportedPrecedence;
  runtime.Templates().AddTemplate(entry);
}

void TXpXSLTemplate::Execute(TXpXSLContext& context) { ExecuteChildren(context); }

// ---- apply-templates, for-each, sort -----------------------------------------------------------------------

std::unique_ptr<xml::TXpNodeList> TXpSortableXSLElement::SortNodes(TXpXSLContext& context,
                                                                   const xml::TXpNodeList& nodes) {
  // The first pass only checks whether any `xsl:sort` child exists, so the common unsorted case
  // builds no keys.
  bool any = false;
  for (const auto& child : ChildNodes()) any = any || XpXslKindOf(child.get()) == TXpXSLKind::Sort;
  // Zero or one node cannot change order, so nullptr tells the caller to use the list as it is.
  if (!any || nodes.GetLength() < 2) return nullptr;
  xml::TXpSortKeyDefinitions keys;
  // Keys are rebuilt on every call because their attribute value templates expand against the
  // current context. Document order of the sort children gives key priority.
  for (const auto& child : ChildNodes())
    if (XpXslKindOf(child.get()) == TXpXSLKind::Sort) {
      auto* sort = static_cast<TXpXSLSort*>(child.get());
      // A sort child may not have been prepared yet, so it is prepared on first use.
      if (!sort->Prepared()) sort->Prepare(context);
      keys.Add(sort->MakeKey(context));
    }
  xml::TXpNodeSorter sorter;
  return sorter.Sort(&nodes, keys);
}

bool TXpXSLApplyTemplates::Validate(TXpXSLContext&, std::u16string& message) { return ValidateBodyRequired(message); }

// `SetPrepared` comes after compiling, so a select that fails to compile leaves the element
// unprepared.
void TXpXSLApplyTemplates::Prepare(TXpXSLContext& context) {
  if (Prepared()) return;
  TXpBaseXSLElement::Prepare(context);
  hasSelect_ = HasAttribute(u"select");
  if (hasSelect_) select_ = Compile(GetAttribute(u"select"));
  mode_ = ResolveQName(GetAttribute(u"mode"));
  SetPrepared();
}

void TXpXSLApplyTemplates::Execute(TXpXSLContext& context) {
  xml::TXpNodeList nodes;
  if (hasSelect_) {
    // A select giving a string or number is an error, not an empty list.
    if (!EvaluateNodes(context, select_, nodes))
      throw EXpXSLException(u"The select expression of xsl:apply-templates does not give a node set.");
  } else {
    // Without select, only children that `IsPathNode` accepts are processed.
    for (const auto& child : context.CurrentNode->ChildNodes())
      if (xml::IsPathNode(*child)) nodes.Add(child.get());
  }
  // An empty node list returns before the with-param values are evaluated, so their bodies never
  // run.
  if (nodes.GetLength() == 0) return;
  // Parameters are evaluated once, in the caller's context, before sorting, and are shared by
  // every node.
  const TXpParamList params = XpEvaluateWithParams(*this, context);
  const std::unique_ptr<xml::TXpNodeList> sorted = SortNodes(context, nodes);
  Runtime().ApplyTemplates(context, sorted ? *sorted : nodes, mode_, params);
}

bool TXpXSLForEach::Validate(TXpXSLContext&, std::u16string& message) {
  return ValidateBodyRequired(message) && ValidateRequired(message, {u"select"});
}

void TXpXSLForEach::Prepare(TXpXSLContext& context) {
  if (Prepared()) return;
  TXpBaseXSLElement::Prepare(context);
  select_ = Compile(GetAttribute(u"select"));
  SetPrepared();
}

// Unlike apply-templates, for-each needs a select, which `Validate` enforces and `Prepare`
// compiles unconditionally.
void TXpXSLForEach::Execute(TXpXSLContext& context) {
  xml::TXpNodeList nodes;
  if (!EvaluateNodes(context, select_, nodes))
    throw EXpXSLException(u"The select expression of xsl:for-each does not give a node set.");
  if (nodes.GetLength() == 0) return;
  const std::unique_ptr<xml::TXpNodeList> sorted = SortNodes(context, nodes);
  xml::TXpNodeList& order = sorted ? *sorted : nodes;
  // The caller's state is saved only after evaluation and sorting, which still run in the caller's
  // context.
  CurrentState saved(context);
  // The body runs with no current template.
  context.CurrentTemplate = nullptr;
  context.CurrentNodeList = &order;
  for (std::int32_t i = 0; i < order.GetLength(); ++i) {
    context.CurrentNode = order.Item(i);
    // Positions are 1-based: the first node (i = 0) gets position 1, and the last gets the list
    // length.
    context.CurrentPosition = static_cast<std::size_t>(i) + 1;
    ExecuteChildren(context);
  }
}

bool TXpXSLSort::Validate(TXpXSLContext&, std::u16string& message) {
  // Placement is checked before attribute values.
  if (!IsSortableParent(ParentNode())) {
    message = u"An xsl:sort element must have an xsl:apply-templates or xsl:for-each element as its parent.";
    return false;
  }
  // Under for-each, every element sibling before this sort must itself be a sort. Text and
  // comments before it are allowed.
  if (XpXslKindOf(ParentNode()) == TXpXSLKind::ForEach)
    for (TXpNode* sibling = GetPreviousSibling(); sibling; sibling = sibling->GetPreviousSibling())
      if (sibling->NodeType() == xml::ELEMENT_NODE && XpXslKindOf(sibling) != TXpXSLKind::Sort) {
        message = u"An xsl:sort element must come before the other children of xsl:for-each.";
        return false;
      }
  struct Allowed {
    const char16_t* Attr;
    const char16_t* First;
    const char16_t* Second;
  };
  for (const Allowed& allowed :
       {Allowed{u"order", u"ascending", u"descending"}, Allowed{u"data-type", u"text", u"number"},
        Allowed{u"case-order", u"upper-first", u"lower-first"}}) {
    const std::u16string value = GetAttribute(allowed.Attr);
    // Values containing '{' are attribute value templates and can only be checked when `MakeKey`
    // expands them; an absent attribute also passes. For example, order="{$o}" is accepted here.
    if (!HasAttribute(allowed.Attr) || value.find(u'{') != std::u16string::npos || value == allowed.First ||
        value == allowed.Second)
      continue;
    message = u"The " + XslQuote(allowed.Attr) + u" attribute of xsl:sort has the value " + XslQuote(value) +
              u". It must have the value " + XslQuote(allowed.First) + u" or " + XslQuote(allowed.Second) + u".";
    return false;
  }
  return true;
}

xml::TXpSortKeyDefinition TXpXSLSort::MakeKey(TXpXSLContext& context) const {
  xml::TXpSortKeyDefinition key;
  // Without select, the key is the node's own string value ".".
  key.Select = HasAttribute(u"select") ? GetAttribute(u"select") : u".";
  key.NamespaceScope = this;
  // Any expanded value other than "descending", including an empty one, sorts ascending. Data type
  // is number only for exactly "number"; everything else sorts as text.
  key.Ascending = ExpandAttrValueTemplate(context, GetAttribute(u"order")) != u"descending";
  key.DataType = ExpandAttrValueTemplate(context, GetAttribute(u"data-type")) == u"number" ? xml::kSortDataNumber
                                                                                           : xml::kSortDataText;
  key.UpperFirst = ExpandAttrValueTemplate(context, GetAttribute(u"case-order")) == u"upper-first";
  key.Lang = ExpandAttrValueTemplate(context, GetAttribute(u"lang"));
  // The comparator is picked after all fields are set because it depends on them.
  key.Comparator = key.FindComparator();
  return key;
}

// ---- variables and parameters --------------------------------------------------------------------------

bool TXpXSLBaseVar::Validate(TXpXSLContext&, std::u16string& message) {
  if (!HasAttribute(u"name")) {
    message = MissingAttrMessage(u"name");
    return false;
  }
  bool hasBody = false;
  // Any child that is not a comment or PI counts as a body, whitespace text included.
  for (const auto& child : ChildNodes())
    hasBody =
        hasBody || (child->NodeType() != xml::COMMENT_NODE && child->NodeType() != xml::PROCESSING_INSTRUCTION_NODE);
  if (HasAttribute(u"select") && hasBody) {
    message = NodeName() + u" " + XslQuote(GetAttribute(u"name")) +
              u" must have a select attribute or template body but not both.";
    return false;
  }
  return true;
}

// `SetPrepared` comes before global registration, so a re-entrant `Prepare` from the runtime
// returns at once.
void TXpXSLBaseVar::Prepare(TXpXSLContext& context) {
  if (Prepared()) return;
  TXpBaseXSLElement::Prepare(context);
  varName_ = ResolveQName(GetAttribute(u"name"));
  hasSelect_ = HasAttribute(u"select");
  if (hasSelect_) select_ = Compile(GetAttribute(u"select"));
  SetPrepared();
  // Top-level variables and params register as globals, with the flag marking params. With-param
  // is never registered, even at top level.
  if (IsTopLevel() && XSLKind() != TXpXSLKind::WithParam) Runtime().AddGlobal(*this, XSLKind() == TXpXSLKind::Param);
}

std::unique_ptr<xml::TXpValue> TXpXSLBaseVar::EvaluateValue(TXpXSLContext& context) {
  // May run before `Prepare` (for example, when a global is first evaluated), so it prepares
  // itself on demand.
  if (!Prepared()) Prepare(context);
  if (hasSelect_) return Evaluate(context, select_);
  auto value = std::make_unique<xml::TXpValue>();
  if (!HasChildNodes()) {
    // With no select and no children the value is the empty string, not an empty fragment.
    value->SetAsString(u"");
    return value;
  }
  TXpFragmentFilter filter;
  {
    // The pushed filter sends the body's output into `filter`. The inner scope pops it before the
    // fragment is read, so later output goes back to the earlier target.
    TXpPushedFilter pushed(Runtime(), &filter);
    ExecuteChildren(context);
  }
  // The fragment takes this module's base URI so relative URIs inside it resolve against the sheet
  // that built it.
  filter.Fragment()->SetBaseURI(ModuleBaseURI());
  value->SetAsNodes({filter.Fragment().get()});
  return value;
}

bool TXpXSLVariable::Validate(TXpXSLContext& context, std::u16string& message) {
  // Checked before the base check, so a nameless xsl:variable gets this variable-specific message.
  if (!HasAttribute(u"name")) {
    message = u"An xsl:variable element must have a name attribute.";
    return false;
  }
  return TXpXSLBaseVar::Validate(context, message);
}

void TXpXSLVariable::Execute(TXpXSLContext& context) {
  // Top-level variables are bound as globals through `Prepare`, so executing them in place does
  // nothing.
  if (IsTopLevel()) return;
  context.BindVariable(varName_, EvaluateValue(context));
}

bool TXpXSLParam::Validate(TXpXSLContext& context, std::u16string& message) {
  if (!TXpXSLBaseVar::Validate(context, message)) return false;
  if (IsTopLevel()) return true;
  for (TXpNode* sibling = GetPreviousSibling(); sibling; sibling = sibling->GetPreviousSibling())
    if (sibling->NodeType() == xml::ELEMENT_NODE && XpXslKindOf(sibling) != TXpXSLKind::Param) {
      message = u"xsl:param " + XslQuote(GetAttribute(u"name")) +
                u" must be positioned as either a top-level element or before all other sibling elements.";
      return false;
    }
  return true;
}

void TXpXSLParam::Execute(TXpXSLContext& context) {
  if (IsTopLevel()) return;
  // A value passed by the caller wins over the default. It is cloned so the caller's parameter
  // list keeps its own value.
  if (const xml::TXpValue* passed = context.FindPassedParam(varName_))
    context.BindVariable(varName_, passed->Clone());
  else
    context.BindVariable(varName_, EvaluateValue(context));
}

bool TXpXSLWithParam::Validate(TXpXSLContext& context, std::u16string& message) {
  // Placement is checked before the name and select-versus-body rules of the base.
  if (const TXpXSLKind parent = XpXslKindOf(ParentNode());
      parent != TXpXSLKind::ApplyTemplates && parent != TXpXSLKind::CallTemplate) {
    message = u"An xsl:with-param element must have an xsl:apply-templates or xsl:call-template element as its parent.";
    return false;
  }
  return TXpXSLBaseVar::Validate(context, message);
}

TXpParamList XpEvaluateWithParams(TXpBaseXSLElement& caller, TXpXSLContext& context) {
  TXpParamList params;
  for (const auto& child : caller.ChildNodes())
    if (XpXslKindOf(child.get()) == TXpXSLKind::WithParam) {
      auto* param = static_cast<TXpXSLWithParam*>(child.get());
      // The with-param becomes the current node while its value is computed and is popped on both
      // paths. Its select is still evaluated against the caller's current node list and position.
      context.PushCurrentNode(param);
      std::unique_ptr<xml::TXpValue> value;
      try {
        value = param->EvaluateValue(context);
      } catch (...) {
        context.PopCurrentNode();
        throw;
      }
      context.PopCurrentNode();
      // Parameters are kept in document order; two with-params of the same name both stay in the
      // list.
      params.emplace_back(param->VarName(), std::move(value));
    }
  return params;
}

// ---- control ---------------------------------------------------------------------------------------------

bool TXpXSLApplyImports::Validate(TXpXSLContext&, std::u16string& message) { return ValidateBodyRequired(message); }
// Which imported templates are tried is left to the runtime.
void TXpXSLApplyImports::Execute(TXpXSLContext& context) { Runtime().ApplyImports(context); }

bool TXpXSLCallTemplate::Validate(TXpXSLContext&, std::u16string& message) {
  return ValidateRequired(message, {u"name"});
}
void TXpXSLCallTemplate::Execute(TXpXSLContext& context) {
  TXpParamList params = XpEvaluateWithParams(*this, context);
  // The template name is resolved against this element's namespaces on every execution.
  Runtime().CallTemplate(context, ResolveQName(GetAttribute(u"name")), std::move(params));
}

bool TXpXSLChoose::Validate(TXpXSLContext&, std::u16string& message) {
  if (!ValidateBodyRequired(message)) return false;
  bool hasWhen = false;
  // Only whens, an otherwise, comments, PIs and whitespace text may appear. For example, a literal
  // `<p>` child fails and is named in the message.
  for (const auto& child : ChildNodes()) {
    const TXpXSLKind kind = XpXslKindOf(child.get());
    if (kind == TXpXSLKind::When) {
      hasWhen = true;
    } else if (kind != TXpXSLKind::Otherwise && child->NodeType() != xml::COMMENT_NODE &&
               child->NodeType() != xml::PROCESSING_INSTRUCTION_NODE &&
               !(child->NodeType() == xml::TEXT_NODE && static_cast<xml::TXpText*>(child.get())->IsWhitespace())) {
      message = u"An xsl:choose element may not contain " + XslQuote(child->NodeName()) + u" elements.";
      return false;
    }
  }
  // An otherwise alone is not enough; at least one when is required.
  if (!hasWhen) message = u"An xsl:choose element must contain at least one xsl:when element.";
  return hasWhen;
}

void TXpXSLChoose::Execute(TXpXSLContext& context) {
  for (const auto& child : ChildNodes()) {
    TXpBaseXSLElement* branch = XpAsXslElement(child.get());
    // Children that are not XSLT elements, such as whitespace text, are skipped at run time.
    if (!branch) continue;
    if (!branch->Prepared()) branch->Prepare(context);
    if (branch->XSLKind() == TXpXSLKind::When) {
      // Branches are tried in document order. The first when whose test is true runs and ends the
      // choose, so later branches are never evaluated.
      if (branch->EvaluateBoolean(context, branch->CompileOnce(branch->GetAttribute(u"test")))) {
        ExecuteNode(branch, context);
        return;
      }
    } else if (branch->XSLKind() == TXpXSLKind::Otherwise) {
      // An otherwise is taken when it is reached, so a when after it would never be tested.
      ExecuteNode(branch, context);
      return;
    }
  }
}

bool TXpXSLWhen::Validate(TXpXSLContext&, std::u16string& message) {
  // Only a when inside a choose goes on to the required test check.
  if (XpXslKindOf(ParentNode()) == TXpXSLKind::Choose) return ValidateRequired(message, {u"test"});
  message = u"Element " + XslQuote(NodeName()) + u" must be contained within an xsl:choose element.";
  return false;
}
void TXpXSLWhen::Execute(TXpXSLContext& context) { ExecuteChildren(context); }

bool TXpXSLOtherwise::Validate(TXpXSLContext&, std::u16string& message) {
  if (XpXslKindOf(ParentNode()) == TXpXSLKind::Choose) return true;
  message = u"Element " + XslQuote(NodeName()) + u" must be contained within an xsl:choose element.";
  return false;
}
void TXpXSLOtherwise::Execute(TXpXSLContext& context) { ExecuteChildren(context); }

bool TXpXSLIf::Validate(TXpXSLContext&, std::u16string& message) {
  return ValidateBodyRequired(message) && ValidateRequired(message, {u"test"});
}
void TXpXSLIf::Execute(TXpXSLContext& context) {
  // `CompileOnce` compiles the test on first use rather than in `Prepare`.
  if (EvaluateBoolean(context, CompileOnce(GetAttribute(u"test")))) ExecuteChildren(context);
}

bool TXpXSLFallback::Validate(TXpXSLContext&, std::u16string&) { return true; }
// Executing a fallback produces no output.
void TXpXSLFallback::Execute(TXpXSLContext&) {}

bool TXpXSLMessage::Validate(TXpXSLContext&, std::u16string& message) {
  if (!ValidateBodyRequired(message)) return false;
  const std::u16string value = GetAttribute(u"terminate");
  // An absent terminate means no; only the exact values "yes" and "no" are accepted.
  if (!HasAttribute(u"terminate") || value == u"yes" || value == u"no") return true;
  message = u"The terminate attribute of xsl:message was assigned the value " + XslQuote(value) +
            u". Instead, it must have value \"yes\" or \"no\".";
  return false;
}
void TXpXSLMessage::Execute(TXpXSLContext& context) {
  bool nonText = false;
  const std::u16string text = CollectText(context, nonText, true);
  bool terminate = GetAttribute(u"terminate") == u"yes";
  // The message is delivered before the terminating exception, so handlers see the text even when
  // the run stops.
  Runtime().DoXSLMessage(this, text, terminate);
  if (terminate) throw EXpXSLException(u"XSL processor execution terminated by xsl:message element.");
}

// ---- output ---------------------------------------------------------------------------------------------

bool TXpXSLText::Validate(TXpXSLContext&, std::u16string& message) {
  if (!YesNoValid(*this, u"disable-output-escaping", message)) return false;
  // More than one child fails, and an empty xsl:text passes.
  if (ChildNodes().GetLength() > 1) {
    message = u"xsl:text elements may not have more than one child text node.";
    return false;
  }
  if (TXpNode* child = GetFirstChild();
      child && child->NodeType() != xml::TEXT_NODE && child->NodeType() != xml::CDATA_SECTION_NODE) {
    message = u"The child node of the xsl:text element must be a text node.";
    return false;
  }
  return true;
}
void TXpXSLText::Execute(TXpXSLContext&) {
  TXpNode* child = GetFirstChild();
  if (!child) return;
  // The escape flag is set on the sheet's own text node, so it stays set on later executions.
  if (GetAttribute(u"disable-output-escaping") == u"yes") child->SetEscape(false);
  Runtime().DoTextNode(child);
}

bool TXpXSLValueOf::Validate(TXpXSLContext&, std::u16string& message) {
  if (!ValidateBodyRequired(message)) return false;
  if (!HasAttribute(u"select")) {
    message = XslQuote(NodeName()) + u" does not have a mandatory select attribute.";
    return false;
  }
  return YesNoValid(*this, u"disable-output-escaping", message);
}
void TXpXSLValueOf::Execute(TXpXSLContext& context) {
  const std::u16string text = EvaluateString(context, CompileOnce(GetAttribute(u"select")));
  // An empty string value produces no text node at all.
  if (text.empty()) return;
  Ref<xml::TXpText> node = xml::MakeRef<xml::TXpText>(text);
  // A new text node is made per execution, so the escape flag set here only affects this output.
  node->SetEscape(GetAttribute(u"disable-output-escaping") != u"yes");
  Runtime().DoTextNode(node.get());
}

bool TXpXSLComment::Validate(TXpXSLContext&, std::u16string& message) { return ValidateBodyRequired(message); }
void TXpXSLComment::Execute(TXpXSLContext& context) {
  TXpXSLRuntime& runtime = Runtime();
  bool nonText = false;
  const std::u16string text = CollectText(context, nonText);
  // A body producing non-text nodes is an error unless the runtime's conflict handler clears
  // `raise`. In both cases no comment is written.
  if (nonText) {
    bool raise = true;
    runtime.DoResolveConflict(this, 1, raise);
    if (raise)
      throw EXpXSLException(u"An " + NodeName() +
                            u" template body generates non-text nodes. Only text nodes may be generated.");
    return;
  }
  // The check runs on the final text. For example, "a--b" and "a-" are both rejected, while "a-b"
  // is written.
  if (text.find(u"--") != std::u16string::npos || (!text.empty() && text.back() == u'-'))
    throw EXpXSLException(
        u"An xsl:comment element generates a comment that either contains the characters \"--\" or ends with \"-\".");
  runtime.DoComment(text);
}

bool TXpXSLProcessingInstruction::Validate(TXpXSLContext&, std::u16string& message) {
  return ValidateBodyRequired(message) && ValidateRequired(message, {u"name"});
}
void TXpXSLProcessingInstruction::Execute(TXpXSLContext& context) {
  TXpXSLRuntime& runtime = Runtime();
  const std::u16string name = ExpandAttrValueTemplate(context, GetAttribute(u"name"));
  // The name is matched case-insensitively, so "xml", "Xml" and "XML" are all rejected.
  if (xml::XpUpperCase(name) == u"XML")
    throw EXpXSLException(
        u"An xsl:processing-instruction has a name attribute evaluating to the value \"xml\" or a variant thereof.");
  if (name.find(u':') != std::u16string::npos)
    throw EXpXSLException(u"An xsl:processing-instruction has the value " + XslQuote(name) +
                          u" for its name attribute. Colons are not allowed in PI names.");
  char16_t bad = 0;
  // Runs after the colon check, so a colon always gets its own message.
  if (!IsValidPIName(name, bad))
    throw EXpXSLException(u"An xsl:processing-instruction has the value " + XslQuote(name) +
                          u" for its name attribute. However, the character " + XslQuote(std::u16string(1, bad)) +
                          u" is not allowed in PI names.");
  bool nonText = false;
  std::u16string text = CollectText(context, nonText);
  if (nonText) {
    bool raise = true;
    // As with xsl:comment, the runtime may clear `raise`; the instruction is then dropped
    // silently.
    runtime.DoResolveConflict(this, 2, raise);
    if (raise)
      throw EXpXSLException(u"An " + NodeName() +
                            u" template body generates non-text nodes. Only text nodes may be generated.");
    return;
  }
  // "?>" would end the instruction early.
  for (std::size_t at = text.find(u"?>"); at != std::u16string::npos; at = text.find(u"?>", at + 2))
    text.insert(at + 1, u" ");
  runtime.DoProcessingInstruction(name, text);
}

}  // namespace wendrel::xslt
