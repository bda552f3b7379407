/*
 * Drives an XSLT transformation. It loads and prepares the style sheet from text, a URL, an
 * imported module, or an xml-stylesheet instruction or embedded element in the source. It then
 * binds the source document's XPath callbacks to the processor and runs templates from the source
 * node. Output goes through the Do methods, which count result size and forward to the handlers
 * that BindFilterEvents points at the current filter; PushFilter, PopFilter and
 * InstallOutputFilter swap that filter and keep the one before. Active contexts are kept on
 * contexts_ through ContextEntry. ApplyStyle brackets each run: it saves the source's callbacks
 * and per-run state, then restores them whether or not Transform throws.
 */
#include "xslt/xsl_processor.h"

#include <limits>

#include "xml/character_data.h"
#include "xml/element.h"
#include "xml/named_node_map.h"
#include "xml/node_walk.h"
#include "xml/string_utils.h"
#include "xml/utf8_text.h"
#include "xml/xpath_axes.h"
#include "xml/xpath_evaluator.h"
#include "xml/xpath_number.h"
#include "xslt/document_address_detail.h"
#include "xslt/filter_xml.h"
#include "xslt/fo_object.h"
#include "xslt/format_number_detail.h"
#include "xslt/fragment_filter_detail.h"
#include "xslt/html_replay_detail.h"
#include "xslt/xsl_exceptions_detail.h"
#include "xslt/xsl_instructions_detail.h"
#include "xslt/xsl_messages.h"

namespace wendrel::xslt {

using xml::Ref;
using xml::TXpNode;

namespace {

// Saves a value and puts it back when the scope ends, whichever way it ends.
template <class T>
class Restore {
 public:
  // Moves the target's current value aside before assigning the new one, so the destructor can
  // move it back. Context fields are therefore restored even when an exception unwinds through a
  // template.
  Restore(T& target, T value) : target_(target), saved_(std::move(target)) { target_ = std::move(value); }
  ~Restore() { target_ = std::move(saved_); }
  Restore(const Restore&) = delete;
  Restore& operator=(const Restore&) = delete;

 private:
  T& target_;
  T saved_;
};

// Makes root (when there is one) the current node and the only member of the current node list, with the
// resolved globals in sight: where a transformation starts and where a global is evaluated.
void StartAtRoot(TXpXSLContext& context, xml::TXpNodeList& list, TXpNode* root, const TXpVariableTable& globals) {
  // With no root, the list stays empty and the current node is null.
  if (root) list.Add(root);
  context.CurrentNode = root;
  context.CurrentNodeList = &list;
  context.Globals = &globals;
}

// Each template run gets its own Clone of every parameter value, because one list may be handed to
// several templates in a single apply.
TXpParamList CloneParams(const TXpParamList& params) {
  TXpParamList copy;
  for (const auto& [name, value] : params) copy.emplace_back(name, value->Clone());
  return copy;
}

}  // namespace

// Pushes a context onto contexts_ for the lifetime of the scope and pops it on destruction, so the
// stack stays balanced when an exception unwinds.
class TXpXSLProcessor::ContextEntry {
 public:
  ContextEntry(TXpXSLProcessor& processor, TXpXSLContext& context) : contexts_(processor.contexts_) {
    contexts_.push_back(&context);
  }
  ~ContextEntry() { contexts_.pop_back(); }
  ContextEntry(const ContextEntry&) = delete;
  ContextEntry& operator=(const ContextEntry&) = delete;

 private:
  std::vector<TXpXSLContext*>& contexts_;
};

TXpXSLProcessor::TXpXSLProcessor() {
  XpRegisterXslElementFactory();
  // Template conflicts and strip-space conflicts both report through DoResolveConflict, and so
  // both reach OnResolveConflict.
  templates_.OnResolveConflict = [this](TXpNode* node, int code, bool& raise) { DoResolveConflict(node, code, raise); };
  strip_.OnResolveConflict = templates_.OnResolveConflict;
  // Every document the cache loads has its whitespace stripped and the processor's callbacks
  // bound, just as the source does.
  documentCache_.OnDocumentLoaded = [this](xml::TXpObjModel& model) {
    strip_.StripDocument(model.Document());
    BindCallbacks(model.Document());
  };
}

// ClearStyle restores any filter the processor installed before it drops the style-sheet state.
TXpXSLProcessor::~TXpXSLProcessor() { ClearStyle(); }

// ---- the style sheet --------------------------------------------------------------------------------------

std::unique_ptr<xml::TXpObjModel> TXpXSLProcessor::NewStyleModel() {
  // Each style module is parsed with errors raised, and whitespace inside xsl:text elements is
  // kept whatever other stripping takes place.
  auto model = std::make_unique<xml::TXpObjModel>();
  model->NormalizeData = NormalizeStylesheet;
  model->RaiseErrors = true;
  model->SetLoadExternalEntities(LoadExternalEntities());
  model->OnPreserveSpace = [](xml::TXpParser&, const std::u16string& name, bool& preserve) {
    if (name == u"xsl:text") preserve = true;
  };
  return model;
}

namespace {

// Instructions and formatting objects are known by the namespace their prefix is bound to, not by the prefix:
// an element of the XSLT or formatting-object namespace written with another prefix becomes the object it
// names (under the usual "xsl:" or "fo:" name, so that whitespace stripping keeps the content of a text
// instruction), and an "xsl:" or "fo:" element whose prefix is bound elsewhere is a literal result element.
void RecogniseXslElements(TXpNode& parent) {
  TXpXSLElementFactory factory;
  for (std::int32_t i = 0; i < parent.ChildNodes().GetLength(); ++i) {
    TXpNode* child = parent.ChildNodes().Item(i);
    if (child->NodeType() != xml::ELEMENT_NODE) continue;
    // The namespace comes from the binding of the prefix in scope, not from the prefix itself.
    const std::u16string uri = XpNamespaceOfPrefix(*child, child->GetPrefix());
    std::u16string wanted;  // the name the element's object is made under
    if (uri == kXslNamespaceURI)
      wanted = u"xsl:" + child->GetLocalName();
    else if (uri == kFONamespaceURI)
      wanted = u"fo:" + child->GetLocalName();
    const bool isObject = XpAsXslElement(child) != nullptr;
    Ref<xml::TXpElement> replacement;
    // A plain element in the XSLT or FO namespace becomes the factory's object. If the factory has
    // no object for that name, the element is left as it is.
    if (!isObject && !wanted.empty()) {
      replacement = factory.CreateElement(wanted);
      if (!XpAsXslElement(replacement.get())) replacement = nullptr;
    } else if (isObject && wanted.empty()) {
      replacement = xml::TXpElementFactory().CreateElement(child->NodeName());
    }
    // The replacement copies the attributes and takes over the children one at a time until child
    // has none left. It then takes child's place, and the recursion carries on into it.
    if (replacement) {
      replacement->SetOwnerDocument(child->GetOwnerDocument());
      if (const xml::TXpNamedNodeMap* attrs = child->Attributes())
        for (std::int32_t a = 0; a < attrs->GetLength(); ++a)
          replacement->SetAttribute(attrs->Item(a)->NodeName(), attrs->Item(a)->NodeValue());
      while (TXpNode* grandchild = child->GetFirstChild()) replacement->AppendChild(Ref<TXpNode>(grandchild));
      parent.ReplaceChild(replacement, child);
      child = replacement.get();
    }
    RecogniseXslElements(*child);
  }
}

// Comments and processing instructions are no part of a style sheet, and a CDATA section in one is plain
// text: this runs before whitespace is stripped, so the text on either side of a comment, or beside a CDATA
// section, joins into a single text node.
void RemoveCommentsAndInstructions(TXpNode& parent) {
  // Walks backwards so that removing or replacing a child does not shift the indices still to be
  // visited.
  for (std::int32_t i = parent.ChildNodes().GetLength() - 1; i >= 0; --i) {
    TXpNode* child = parent.ChildNodes().Item(i);
    if (child->NodeType() == xml::COMMENT_NODE || child->NodeType() == xml::PROCESSING_INSTRUCTION_NODE)
      parent.RemoveChild(child);
    else if (child->NodeType() == xml::CDATA_SECTION_NODE)
      parent.ReplaceChild(child->GetOwnerDocument()->CreateTextNode(child->NodeValue()), child);
    else if (child->NodeType() == xml::ELEMENT_NODE)
      RemoveCommentsAndInstructions(*child);
  }
}

}  // namespace

// The order matters. Elements are recognised first; then comments, processing instructions and
// CDATA sections are handled; then Normalize merges adjacent text before whitespace-only text is
// stripped. When NormalizeStylesheet is set, the last two steps are skipped here.
void TXpXSLProcessor::PrepareStyleModel(xml::TXpObjModel& model) {
  model.Document().GeneratedIdPrefix = u"s";
  RecogniseXslElements(model.Document());
  if (xml::TXpElement* root = model.GetDocumentElement()) RemoveCommentsAndInstructions(*root);
  if (NormalizeStylesheet) return;
  model.Document().Normalize(false);
  if (xml::TXpElement* root = model.GetDocumentElement()) root->StripWhitespace(true);
}

void TXpXSLProcessor::SetStyleText(const std::u16string& text) {
  styleURL_.clear();
  ClearStyle();
  // Empty text leaves the processor with no style sheet at all.
  if (text.empty()) return;
  std::unique_ptr<xml::TXpObjModel> model = NewStyleModel();
  std::u16string data = text;
  // The text is handed over as raw UTF-16 bytes, and a byte-order mark is put first unless one of
  // either order is already there.
  if (data[0] != u'\uFEFF' && data[0] != u'\uFFFE') data.insert(data.begin(), u'\uFEFF');
  model->LoadMemory(data.data(), data.size() * sizeof(char16_t));
  PrepareStyleModel(*model);
  style_ = std::move(model);
}

void TXpXSLProcessor::SetStyleURL(const std::u16string& url) {
  styleURL_.clear();
  ClearStyle();
  if (url.empty()) return;
  std::unique_ptr<xml::TXpObjModel> model = NewStyleModel();
  model->LoadDataSource(url);
  PrepareStyleModel(*model);
  style_ = std::move(model);
  // The URL is recorded only after loading and preparing succeed, so a load that throws leaves
  // styleURL_ empty.
  styleURL_ = url;
}

std::unique_ptr<xml::TXpObjModel> TXpXSLProcessor::LoadStyleModule(const std::u16string& href,
                                                                   const std::u16string& base) {
  // Refuses a location already on loadingModules_, since that would be a cycle. It also refuses a
  // chain more than 64 deep, and more than 1000 loads before ResetTransformationState sets
  // modulesLoaded_ back to zero.
  const std::u16string location = ResolveDocumentAddress(href, base);
  for (const std::u16string& loading : loadingModules_)
    if (loading == location)
      throw EXpXSLException(u"The style sheet " + XslQuote(location) + u" imports or includes itself.");
  if (loadingModules_.size() > 64) throw EXpXSLException(u"Style sheets are imported or included too deeply.");
  // Each import or include loads its own copy, so modules that import one module twice, level after level,
  // would load it exponentially often.
  if (++modulesLoaded_ > 1000) throw EXpXSLException(u"The style sheet imports or includes too many modules.");
  // The check comes before loading, so a refused location is never read.
  CheckMayRead(location);
  std::unique_ptr<xml::TXpObjModel> model = NewStyleModel();
  model->LoadDataSource(location);
  PrepareStyleModel(*model);
  return model;
}

void TXpXSLProcessor::ClearStyle() {
  RestoreFilter();
  ReleaseStyle();
}

// Drops everything built from the style sheet, including cached documents, keys and resolved
// globals. Unlike ClearStyle, it leaves the bound filter alone.
void TXpXSLProcessor::ReleaseStyle() {
  style_.reset();
  styleFromSource_ = false;
  decimalFormats_.Clear();
  documentCache_.Clear();
  strip_.Clear();
  templates_.Clear();
  attributeSets_.Clear();
  globalDefinitions_.clear();
  resolvedGlobals_.clear();
  keys_.Clear();
  aliases_.Clear();
  literals_.clear();
  output_.Clear();
}

// The embedded sheet lives inside the source document. Its instructions are reset so that a later
// run prepares them afresh, and then the reference is dropped. The walker callback returns true on
// every node.
void TXpXSLProcessor::ReleaseEmbeddedStyle() {
  auto unprepare = [](TXpNode& node) {
    if (TXpBaseXSLElement* instruction = XpAsXslElement(&node)) instruction->ResetPrepared();
    return true;
  };
  unprepare(*embeddedStyle_);
  xml::WalkDescendants(*embeddedStyle_, unprepare);
  embeddedStyle_ = nullptr;
  ReleaseStyle();
}

// ---- filters ------------------------------------------------------------------------------------------------

namespace {

// Filters that write their result as markup need the namespace declarations that keep prefixes bound.
bool WritesMarkup(const TXpFilterBase* filter) {
  return filter && (filter->Kind() == TXpFilterKind::XML || filter->Kind() == TXpFilterKind::HTML);
}

}  // namespace

// With no filter, every event handler is cleared and output events go nowhere. Otherwise each
// handler forwards to the filter through the raw pointer, which must outlive the binding.
void TXpXSLProcessor::BindFilterEvents(TXpFilterBase* f) {
  if (!f) {
    OnApplyStyleEnd = OnApplyStyleStart = OnFormatObjectEnd = nullptr;
    OnAttribute = OnProcessingInstruction = nullptr;
    OnCDATASection = nullptr;
    OnComment = OnElementEnd = OnElementStart = OnText = nullptr;
    OnFormatObject = OnTextNode = nullptr;
    OnQueryFilter = nullptr;
    return;
  }
  using C = TXpComponent;
  using S = const std::u16string&;
  OnApplyStyleEnd = [f](C* s) { f->ApplyStyleEnd(s); };
  OnApplyStyleStart = [f](C* s) { f->ApplyStyleStart(s); };
  OnAttribute = [f](C* s, S n, S v) { f->Attribute(s, n, v); };
  OnCDATASection = [f](C* s, S t, bool e) { f->CDATASection(s, t, e); };
  OnComment = [f](C* s, S t) { f->Comment(s, t); };
  OnElementEnd = [f](C* s, S n) { f->ElementEnd(s, n); };
  OnElementStart = [f](C* s, S n) { f->ElementStart(s, n); };
  OnFormatObject = [f](C* s, TXpNode* o) { f->FormatObject(s, o); };
  OnFormatObjectEnd = [f](C* s) { f->FormatObjectEnd(s); };
  OnProcessingInstruction = [f](C* s, S n, S v) { f->ProcessingInstruction(s, n, v); };
  OnQueryFilter = [f](C* s, std::string& k) { f->QueryFilter(s, k); };
  OnText = [f](C* s, S t) { f->Text(s, t); };
  OnTextNode = [f](C* s, TXpNode* n) { f->TextNode(s, n); };
}

void TXpXSLProcessor::SetFilter(TXpFilterBase* filter) {
  filter_ = filter;
  BindFilterEvents(filter);
}

// Saves the current filter and opens a namespace tree with declarations written. PopFilter undoes
// both in reverse order and returns the filter it takes away, so calls must be paired.
void TXpXSLProcessor::PushFilter(TXpFilterBase* filter) {
  filterStack_.push_back(filter_);
  SetFilter(filter);
  namespaces_.PushTree(true);
}

TXpFilterBase* TXpXSLProcessor::PopFilter() {
  namespaces_.PopTree();
  TXpFilterBase* current = filter_;
  SetFilter(filterStack_.back());
  filterStack_.pop_back();
  return current;
}

void TXpXSLProcessor::InstallOutputFilter(std::unique_ptr<TXpFilterBase> filter) {
  // The caller's filter is remembered only for the first installed filter. Replacing one installed
  // filter with another still restores the caller's original filter later.
  if (!installedFilter_) savedUserFilter_ = filter_;
  installedFilter_ = std::move(filter);
  SetFilter(installedFilter_.get());
  installedFilter_->Reset();
}

// The HTML replay mark is cleared even when no filter was installed.
void TXpXSLProcessor::RestoreFilter() {
  replayedHtml_ = false;
  if (!installedFilter_) return;
  SetFilter(savedUserFilter_);
  installedFilter_.reset();
  savedUserFilter_ = nullptr;
}

// Acts only when the result went to an XML filter, the filter may be overridden, xsl:output named
// no method and no private filter is pushed. If the collected result looks like HTML, it is
// replayed into a newly made HTML filter.
void TXpXSLProcessor::ReplayHtmlResult() {
  if (!filter_ || filter_->Kind() != TXpFilterKind::XML || !CanOverrideFilter() ||
      !output_.Setting(u"method").empty() || !filterStack_.empty())
    return;
  auto* collected = static_cast<TXpFilterXML*>(filter_);
  const xml::TXpDocument& result = *collected->ResultDocument();
  const TXpNode* unwrap = collected->MadeRootElement();
  if (!XpIsHtmlResult(result, unwrap)) return;
  std::unique_ptr<TXpFilterBase> html = output_.CreateRegisteredFilter(u"html");
  if (!html) return;
  // The XML filter may be the installed one: it stays alive until its result has been replayed.
  std::unique_ptr<TXpFilterBase> previous = std::move(installedFilter_);
  // When the XML filter was the caller's own, it is saved so that RestoreFilter can put it back.
  if (!previous) savedUserFilter_ = filter_;
  installedFilter_ = std::move(html);
  SetFilter(installedFilter_.get());
  // Marks the replay, so the next ApplyStyle restores the caller's filter before it looks for a
  // style sheet.
  replayedHtml_ = true;
  installedFilter_->ApplyStyleStart(this);
  XpReplayResult(*installedFilter_, this, result, unwrap);
}

TXpNode* TXpXSLProcessor::GetResultNode() const {
  // A fragment filter reports its own current node; any other filter answers through
  // CurrentResultNode.
  if (filter_ && filter_->Kind() == TXpFilterKind::Fragment) return static_cast<TXpFragmentFilter*>(filter_)->Current();
  return filter_ ? filter_->CurrentResultNode() : nullptr;
}

// ---- output events ------------------------------------------------------------------------------------------

namespace {

// A name without a namespace is written without its prefix. Most names have none to drop and are answered
// as they are; local holds the shortened name otherwise.
const std::u16string& WithoutPrefix(const std::u16string& name, std::u16string& local) {
  if (name.find(u':') == std::u16string::npos) return name;
  local = XpLocalOf(name);
  return local;
}

}  // namespace

// A name with no namespace is written without its prefix. A namespaced name keeps its prefix, and
// namespaces_ decides which declarations the element needs.
void TXpXSLProcessor::DoElementStart(const std::u16string& name, const std::u16string& uri) {
  const std::u16string prefix = uri.empty() ? std::u16string() : XpPrefixOf(name);
  std::u16string local;
  const std::u16string& written = uri.empty() ? WithoutPrefix(name, local) : name;
  CountResult(written.size());
  if (OnElementStart) OnElementStart(this, written);
  namespaces_.StartElement(written, prefix, uri, writeDeclaration_);
}

void TXpXSLProcessor::DoSkippedElementStart() { namespaces_.StartSkippedElement(); }

void TXpXSLProcessor::DoElementEnd() {
  // Whether the element was skipped is read before EndElement closes it. A skipped element gets no
  // end event.
  const bool skipped = namespaces_.DropsAttributes();
  const std::u16string name = namespaces_.EndElement();
  if (!skipped && OnElementEnd) OnElementEnd(this, name);
}

void TXpXSLProcessor::DoNamespace(const std::u16string& prefix, const std::u16string& uri) {
  namespaces_.AddNamespaceNode(prefix, uri, writeDeclaration_);
}

void TXpXSLProcessor::DoAttributeNS(const std::u16string& name, const std::u16string& uri,
                                    const std::u16string& value) {
  // Attributes of a skipped element are dropped.
  if (namespaces_.DropsAttributes()) return;
  if (uri.empty()) {
    std::u16string local;
    return DoAttribute(WithoutPrefix(name, local), value);
  }
  // namespaces_ picks the prefix actually written for the URI, which may differ from the one the
  // name carries.
  const std::u16string prefix = namespaces_.AttributePrefix(XpPrefixOf(name), uri, writeDeclaration_);
  DoAttribute(prefix + u":" + XpLocalOf(name), value);
}

void TXpXSLProcessor::DoAttribute(const std::u16string& name, const std::u16string& value) {
  CountResult(name.size() + value.size());
  if (OnAttribute) OnAttribute(this, name, value);
}

// Caches, for each style element, how it is written as a literal result: its namespace, its name
// and its namespace nodes, with namespace aliases applied. The cache lasts until ReleaseStyle
// clears literals_.
const TXpLiteralElement& TXpXSLProcessor::Literal(const TXpNode& element) {
  if (const auto found = literals_.find(&element); found != literals_.end()) return found->second;
  TXpLiteralElement literal;
  std::u16string prefix = element.GetPrefix();
  literal.URI = XpNamespaceOfPrefix(element, prefix);
  literal.InXsltNamespace = literal.URI == kXslNamespaceURI;
  literal.IsExtension = XpIsExtensionElement(element);
  // An alias replaces both the URI and the prefix of the element name.
  if (const TXpNSAliasManager::Alias* alias = aliases_.Find(literal.URI)) {
    literal.URI = alias->URI;
    prefix = alias->Prefix;
  }
  literal.Name = prefix.empty() ? element.GetLocalName() : prefix + u":" + element.GetLocalName();
  // Namespaces that an alias replaces are not carried over; the aliased names declare what they use.
  for (TXpNamespaceBinding& binding : XpLiteralNamespaceNodes(element))
    if (!aliases_.Find(binding.URI)) literal.Namespaces.push_back(std::move(binding));
  return literals_.emplace(&element, std::move(literal)).first->second;
}

void TXpXSLProcessor::DoText(const std::u16string& text) {
  CountResult(text.size());
  if (OnText) OnText(this, text);
}

void TXpXSLProcessor::DoTextNode(TXpNode* node) {
  CountResult(node->NodeValue().size());
  // The text-node event is preferred. A filter without one gets the node's value as ordinary text.
  if (OnTextNode)
    OnTextNode(this, node);
  else if (OnText)
    OnText(this, node->NodeValue());
}

void TXpXSLProcessor::DoCDATASection(TXpNode* node) {
  CountResult(node->NodeValue().size());
  if (OnCDATASection) OnCDATASection(this, node->NodeValue(), false);
}

void TXpXSLProcessor::DoComment(const std::u16string& text) {
  CountResult(text.size());
  if (OnComment) OnComment(this, text);
}

void TXpXSLProcessor::DoProcessingInstruction(const std::u16string& name, const std::u16string& value) {
  CountResult(name.size() + value.size());
  if (OnProcessingInstruction) OnProcessingInstruction(this, name, value);
}

void TXpXSLProcessor::DoFormatObject(TXpNode* object) {
  // A formatting object adds no characters but still counts as a node toward the result limit.
  CountResult(0);
  if (OnFormatObject) OnFormatObject(this, object);
}

void TXpXSLProcessor::DoFormatObjectEnd() {
  if (OnFormatObjectEnd) OnFormatObjectEnd(this);
}

// Each event adds its characters plus kNodeUnits. Going past kMaxResultUnits throws, and
// ApplyStyle catches and records the error. Example: a 10-character text adds 10 + kNodeUnits.
void TXpXSLProcessor::CountResult(std::size_t characters) {
  resultUnits_ += characters + kNodeUnits;
  if (resultUnits_ > kMaxResultUnits)
    throw EXpXSLException(u"The result is too large: the transformation wrote more than " +
                          xml::XpFloatToText(static_cast<double>(kMaxResultUnits)) +
                          u" characters (a node counting as " + xml::XpFloatToText(static_cast<double>(kNodeUnits)) +
                          u").");
}

void TXpXSLProcessor::DoXSLMessage(TXpXSLMessage* element, const std::u16string& text, bool& terminate) {
  if (OnXSLMessage) OnXSLMessage(element, text, terminate);
}

void TXpXSLProcessor::DoResolveConflict(TXpNode* node, int code, bool& raiseError) {
  if (OnResolveConflict) OnResolveConflict(this, node, code, raiseError);
}

// ---- templates ---------------------------------------------------------------------------------------------

void TXpXSLProcessor::RunTemplate(TXpXSLContext& context, TXpXSLTemplate& tmpl, TXpParamList params) {
  // The depth check comes before any state changes, so a refused call leaves the context
  // untouched.
  if (templateDepth_ >= kMaxTemplateDepth)
    throw EXpXSLException(u"Templates call each other too deeply (more than " + xml::XpFloatToText(kMaxTemplateDepth) +
                          u" levels); the style sheet probably recurses "
                          u"without end.");
  // Depth and current template are restored by Restore. The scope and current node are popped by
  // hand, on both the normal path and the exception path.
  Restore<int> depth(templateDepth_, templateDepth_ + 1);
  Restore<TXpXSLTemplate*> current(context.CurrentTemplate, &tmpl);
  context.PushScope(std::move(params));
  context.PushCurrentNode(&tmpl);
  try {
    // A template is prepared on its first run.
    if (!tmpl.Prepared()) tmpl.Prepare(context);
    tmpl.Execute(context);
  } catch (...) {
    context.PopCurrentNode();
    context.PopScope();
    throw;
  }
  context.PopCurrentNode();
  context.PopScope();
}

void TXpXSLProcessor::RunBuiltIn(TXpXSLContext& context, TXpBuiltInRule rule, const std::u16string& mode) {
  TXpNode* node = context.CurrentNode;
  switch (rule) {
    case TXpBuiltInRule::ApplyTemplates: {
      // A node with no children has nothing to apply templates to.
      if (!node->HasChildNodes()) return;
      xml::TXpNodeList children;
      // The children as expressions see them: without the XML declaration and the document type.
      for (const auto& child : node->ChildNodes())
        if (xml::IsPathNode(*child)) children.Add(child.get());
      // The built-in recursion counts toward the same depth limit as templates do.
      if (templateDepth_ >= kMaxTemplateDepth) throw EXpXSLException(u"Templates call each other too deeply.");
      Restore<int> depth(templateDepth_, templateDepth_ + 1);
      ApplyTemplates(context, children, mode, {});
      break;
    }
    case TXpBuiltInRule::CopyText:
      // Attributes are written as plain text. Other nodes go out as text nodes, so a filter can
      // see the node itself.
      if (node->NodeType() == xml::ATTRIBUTE_NODE)
        DoText(node->NodeValue());
      else
        DoTextNode(node);
      break;
    // Other built-in rules write nothing.
    default: break;
  }
}

void TXpXSLProcessor::ApplyTemplates(TXpXSLContext& context, const xml::TXpNodeList& nodes, const std::u16string& mode,
                                     const TXpParamList& params) {
  // Each field is saved here and restored on leaving, even by exception. Assigning a field its own
  // value is just the save.
  Restore<TXpNode*> node(context.CurrentNode, context.CurrentNode);
  Restore<xml::TXpNodeList*> list(context.CurrentNodeList, const_cast<xml::TXpNodeList*>(&nodes));
  Restore<std::size_t> position(context.CurrentPosition, context.CurrentPosition);
  Restore<TXpXSLTemplate*> current(context.CurrentTemplate, context.CurrentTemplate);
  for (std::int32_t i = 0; i < nodes.GetLength(); ++i) {
    TXpNode* item = nodes.Item(i);
    context.CurrentNode = item;
    // Positions count from 1.
    context.CurrentPosition = static_cast<std::size_t>(i) + 1;
    const TXpTemplateChoice choice = templates_.FindTemplate(item, mode);
    // Each chosen template gets a fresh clone of the parameters. Built-in rules take no
    // parameters.
    if (choice.Template)
      RunTemplate(context, *choice.Template, CloneParams(params));
    else
      RunBuiltIn(context, choice.BuiltIn, mode);
  }
}

void TXpXSLProcessor::ApplyImports(TXpXSLContext& context) {
  // With no current template there is nothing to import from, and nothing happens.
  if (!context.CurrentTemplate) return;
  // The built-in fallback uses the mode of the current template.
  const TXpTemplateChoice choice = templates_.FindImportedTemplate(context.CurrentTemplate, context.CurrentNode);
  if (choice.Template)
    RunTemplate(context, *choice.Template, {});
  else
    RunBuiltIn(context, choice.BuiltIn, context.CurrentTemplate->Mode());
}

void TXpXSLProcessor::CallTemplate(TXpXSLContext& context, const std::u16string& name, TXpParamList params) {
  TXpXSLTemplate* tmpl = templates_.FindNamedTemplate(name);
  if (!tmpl) throw EXpXSLException(u"There is no template named " + XslQuote(name) + u".");
  Restore<TXpXSLTemplate*> current(context.CurrentTemplate, context.CurrentTemplate);
  RunTemplate(context, *tmpl, std::move(params));
}

// Each whitespace-separated QName is expanded against the element's namespaces. An unbound prefix
// or an unknown set throws. ApplySets hands each set it finds for the name to Execute in
// setContext.
void TXpXSLProcessor::ApplyAttributeSets(TXpXSLContext& context, const std::u16string& names, const TXpNode& element) {
  // The sets run as if at the top level: same current node and list, but only global variables in sight.
  TXpXSLContext setContext;
  setContext.Globals = context.Globals;
  setContext.CurrentNode = context.CurrentNode;
  setContext.CurrentNodeList = context.CurrentNodeList;
  setContext.CurrentPosition = context.CurrentPosition;
  setContext.PushScope();
  // setContext becomes the active context, so XPath callbacks see its current node and none of the
  // caller's local variables.
  ContextEntry active(*this, setContext);
  for (const std::u16string& name : xml::XpSplitWhitespace(names)) {
    std::u16string expanded;
    if (!XpExpandQName(element, name, expanded))
      throw EXpXSLException(u"Could not resolve namespace prefix " + XslQuote(XpPrefixOf(name)) +
                            u" for use-attribute-sets attribute having value " + XslQuote(names) + u" for " +
                            element.NodeName() + u" element.");
    if (!attributeSets_.Find(expanded))
      throw EXpXSLException(u"The attribute set " + XslQuote(name) + u" does not exist in the stylesheet.");
    attributeSets_.ApplySets(expanded, [&](TXpXSLAttributeSet* set) { set->Execute(setContext); });
  }
}

// ---- globals -----------------------------------------------------------------------------------------------

void TXpXSLProcessor::AddGlobal(TXpXSLBaseVar& element, bool isParam) {
  // Keeps the definition with the highest import precedence. Equal precedence is an error, a lower
  // one is ignored, and a higher one replaces. Example: one declared at precedence 2 and then one
  // at 1 keeps the first.
  const std::u16string name = element.VarName();
  auto found = globalDefinitions_.find(name);
  if (found != globalDefinitions_.end()) {
    const int oldPrecedence = found->second.Element->GetStylesheet()->ImportPrecedence;
    const int newPrecedence = element.GetStylesheet()->ImportPrecedence;
    if (newPrecedence == oldPrecedence)
      throw EXpXSLException(u"The global variable or parameter " + XslQuote(name) + u" is declared twice.");
    if (newPrecedence < oldPrecedence) return;
  }
  globalDefinitions_[name] = GlobalEntry{&element, isParam};
}

void TXpXSLProcessor::SetVariableOverride(const std::u16string& name, std::unique_ptr<xml::TXpValue> value) {
  variableOverrides_[name] = std::move(value);
}

// Resolves each global on first use and keeps the value in resolvedGlobals_. A name with no
// definition gives null, and the caller reports it.
const xml::TXpValue* TXpXSLProcessor::ResolveGlobal(const std::u16string& name) {
  if (const auto resolved = resolvedGlobals_.find(name); resolved != resolvedGlobals_.end())
    return resolved->second.get();
  const auto found = globalDefinitions_.find(name);
  if (found == globalDefinitions_.end()) return nullptr;
  GlobalEntry& entry = found->second;
  // An override takes the place of a global variable but never of a global parameter.
  if (!entry.IsParam)
    if (const auto over = variableOverrides_.find(name); over != variableOverrides_.end())
      return (resolvedGlobals_[name] = over->second->Clone()).get();
  // Resolving marks a global that is being evaluated. A global whose value asks for itself,
  // directly or through others, is reported instead of recursing without end.
  if (entry.Resolving)
    throw EXpXSLException(u"The global variable or parameter " + XslQuote(name) + u" is defined in terms of itself.");
  entry.Resolving = true;
  // A global is evaluated at the root of the source, with only other globals in sight.
  TXpXSLContext context;
  xml::TXpNodeList list;
  // The context starts at callbackDocument_ and sees resolvedGlobals_, so globals that are already
  // resolved are in sight.
  StartAtRoot(context, list, callbackDocument_, resolvedGlobals_);
  context.PushScope();
  std::unique_ptr<xml::TXpValue> value;
  try {
    ContextEntry active(*this, context);
    context.PushCurrentNode(entry.Element);
    value = entry.Element->EvaluateValue(context);
    context.PopCurrentNode();
  } catch (...) {
    entry.Resolving = false;
    throw;
  }
  entry.Resolving = false;
  return (resolvedGlobals_[name] = std::move(value)).get();
}

// ---- callbacks -------------------------------------------------------------------------------------------

std::u16string TXpXSLProcessor::FormatNumber(double number, const std::u16string& pattern,
                                             const std::u16string& format) {
  // A non-empty format name is expanded against the namespaces of the instruction whose expression
  // is running. An empty name is looked up unchanged.
  std::u16string name = format;
  if (const TXpXSLContext* context = ActiveContext(); context && !name.empty())
    if (const TXpBaseXSLElement* element = XpAsXslElement(context->GetCurrentNode()))
      name = element->ResolveQName(name);
  const TXpDecimalFormatSymbols* symbols = decimalFormats_.Find(name);
  if (!symbols) throw EXpXSLException(u"Could not find a xsl:decimal-format element having name " + XslQuote(format));
  return XpFormatDecimal(number, pattern, *symbols);
}

// An empty href means the style module that holds the expression. Otherwise href is resolved
// against base, or else against the current instruction's module base or node base URI, or else
// against the style URL. The result is checked by CheckMayRead and then loaded through the cache.
void TXpXSLProcessor::ResolveDocument(const std::u16string& href, const std::u16string& base, xml::TXpDocument*& root) {
  const TXpXSLContext* context = ActiveContext();
  TXpNode* styleNode = context ? context->GetCurrentNode() : nullptr;
  if (href.empty()) {
    // The style-sheet module that holds the expression: an imported or included module is read as the
    // document it was loaded from, since its tree now sits inside the importing sheet.
    const TXpXSLStylesheet* module = nullptr;
    for (const TXpNode* node = styleNode; node && !module; node = node->ParentNode()) module = XpAsStylesheet(node);
    // A module nested under an element of the importing sheet is read again from its BaseURI.
    // Otherwise the answer is the style node's own document.
    if (module && module->ParentNode() && module->ParentNode()->NodeType() == xml::ELEMENT_NODE &&
        !module->BaseURI().empty())
      root = &documentCache_.GetDocument(ResolveDocumentAddress(module->BaseURI(), u"")).Document();
    else
      root = styleNode ? styleNode->GetOwnerDocument() : nullptr;
    return;
  }
  std::u16string from = base;
  if (from.empty() && styleNode) {
    const TXpBaseXSLElement* element = XpAsXslElement(styleNode);
    from = element ? element->ModuleBaseURI() : styleNode->GetBaseURI();
  }
  if (from.empty()) from = styleURL_;
  const std::u16string location = ResolveDocumentAddress(href, from);
  CheckMayRead(location);
  root = &documentCache_.GetDocument(location).Document();
}

void TXpXSLProcessor::CheckMayRead(const std::u16string& location) const {
  // Without a MayRead callback, every location may be read.
  if (MayRead && !MayRead(location))
    throw EXpXSLException(u"The style sheet may not read " + XslQuote(location) + u".");
}

void TXpXSLProcessor::BindCallbacks(xml::TXpDocument& document) {
  // Each callback looks up the active context when it is called, so one binding serves every
  // nested context.
  document.OnCurrentNode = [this](void*, TXpNode*& node) {
    node = ActiveContext() ? ActiveContext()->CurrentNode : nullptr;
  };
  document.OnElementAvailable = [this](TXpNode*, const std::u16string& name, bool& available) {
    // The name's prefix means the namespace it is bound to where the expression stands.
    const TXpXSLContext* context = ActiveContext();
    const TXpNode* at = context ? context->GetCurrentNode() : nullptr;
    const std::u16string prefix = XpPrefixOf(name);
    const std::u16string uri = at ? XpNamespaceOfPrefix(*at, prefix) : std::u16string();
    const std::u16string local = XpLocalOf(name);
    if (uri == kXslNamespaceURI || (!at && prefix == u"xsl"))
      available = TXpXSLElementFactory::IsInstructionName(u"xsl:" + local);
    else if (uri == kFONamespaceURI || (!at && prefix == u"fo"))
      available = static_cast<bool>(TXpFOClassTable::Find(u"fo:" + local));
    else
      available = false;
  };
  document.OnFormatNumber = [this](TXpNode*, const std::u16string& number, const std::u16string& pattern,
                                   const std::u16string& format, std::u16string& result) {
    // The number arrives as its XPath text, where the infinities are words that number() does not read.
    const double value = number == u"Infinity"    ? std::numeric_limits<double>::infinity()
                         : number == u"-Infinity" ? -std::numeric_limits<double>::infinity()
                                                  : xml::XpTextToFloat(number);
    result = FormatNumber(value, pattern, format);
  };
  document.OnFunction = OnFunction;
  document.OnKeyLookup = [this](xml::TXpDocument* doc, const std::u16string& name, const std::u16string& value,
                                xml::TXpNodeList& list) {
    TXpXSLContext* context = ActiveContext();
    // With no active context or no document, the list is left unfilled.
    if (!context || !doc) return;
    std::u16string keyName = name;
    if (const TXpBaseXSLElement* element = XpAsXslElement(context->GetCurrentNode()))
      keyName = element->ResolveQName(name);
    keys_.Lookup(keyName, *doc, value, *context, list);
  };
  // The same lookup lending the index's own list, which stays as it is until the transformation ends.
  document.OnKeyNodes = [this](xml::TXpDocument* doc, const std::u16string& name,
                               const std::u16string& value) -> const xml::TXpNodeList* {
    TXpXSLContext* context = ActiveContext();
    if (!context || !doc) return nullptr;
    std::u16string keyName = name;
    if (const TXpBaseXSLElement* element = XpAsXslElement(context->GetCurrentNode()))
      keyName = element->ResolveQName(name);
    return keys_.GetKeyNodes(keyName, *doc, value, *context);
  };
  document.OnResolveDocument = [this](TXpNode*, const std::u16string& href, const std::u16string& base,
                                      xml::TXpDocument*& root) { ResolveDocument(href, base, root); };
  document.OnVariableLookup = [this](void*, const std::u16string& name, std::unique_ptr<xml::TXpValue>& value) {
    const TXpXSLContext* context = ActiveContext();
    std::u16string key = name;
    // Only prefixed names need expanding. A local variable found in the context hides a global of
    // the same name, and the caller receives a Clone of the stored value.
    if (context && name.find(u':') != std::u16string::npos)
      if (const TXpBaseXSLElement* element = XpAsXslElement(context->GetCurrentNode()))
        key = element->ResolveQName(name);
    const xml::TXpValue* found = context ? context->FindVariable(key) : nullptr;
    if (!found) found = ResolveGlobal(key);
    if (!found) throw EXpXSLException(u"The variable or parameter " + XslQuote(name) + u" is not defined.");
    value = found->Clone();
  };
}

// ---- transforming -------------------------------------------------------------------------------------------

void TXpXSLProcessor::ResetTransformationState() {
  // Clears everything a single run builds: resolved globals, key indexes, depth and size counters,
  // pushed filters, contexts, namespaces and the module count. It is called both before and after
  // each run.
  resolvedGlobals_.clear();
  for (auto& [name, entry] : globalDefinitions_) entry.Resolving = false;
  keys_.EndTransformation();
  templateDepth_ = 0;
  resultUnits_ = 0;
  filterStack_.clear();
  contexts_.clear();
  namespaces_.Clear();
  modulesLoaded_ = 0;
}

bool TXpXSLProcessor::ApplyStyle() {
  errors_.clear();
  bool result = false;
  // A filter that the previous source's style sheet made gives way before this source finds its own.
  if (!style_ || replayedHtml_) RestoreFilter();
  xml::TXpDocument* source = XmlObjModel ? &XmlObjModel->Document() : nullptr;
  struct SavedCallbacks {
    xml::TXpCurrentNodeEvent CurrentNode;
    xml::TXpElementAvailableEvent ElementAvailable;
    xml::TXpFormatNumberEvent FormatNumber;
    xml::TXpFunctionEvent Function;
    xml::TXpKeyLookupEvent KeyLookup;
    xml::TXpKeyNodesEvent KeyNodes;
    xml::TXpResolveDocumentEvent ResolveDocument;
    xml::TXpVariableLookupEvent VariableLookup;
  } saved;
  TXpFilterBase* userFilter = filter_;
  try {
    if (!source) throw EXpXSLException(u"No XML document was specified for processing.");
    // The source's own callbacks are saved so they can be put back after the run, whether it
    // succeeds or not.
    saved = {source->OnCurrentNode, source->OnElementAvailable, source->OnFormatNumber,    source->OnFunction,
             source->OnKeyLookup,   source->OnKeyNodes,         source->OnResolveDocument, source->OnVariableLookup};
    BindCallbacks(*source);
    callbackDocument_ = source;
    stack_.Arm();
    ResetTransformationState();
    documentCache_.BeginTransformation();
    // A filter that answers OnQueryFilter exposes its kind as an override of the global variable
    // filter. The std::string is widened one char to one char16_t.
    if (OnQueryFilter) {
      std::string kind;
      OnQueryFilter(this, kind);
      auto value = std::make_unique<xml::TXpValue>();
      value->SetAsString(std::u16string(kind.begin(), kind.end()));
      SetVariableOverride(u"filter", std::move(value));
    }
    if (OnApplyStyleStart) OnApplyStyleStart(this);
    Transform(source);
    // The replay comes before OnApplyStyleEnd, so the end event reaches the HTML filter when one
    // has taken over.
    ReplayHtmlResult();
    if (OnApplyStyleEnd) OnApplyStyleEnd(this);
    result = true;
  } catch (const std::exception& error) {
    // Library exceptions supply their own message; for any other std::exception, its UTF-8 text is
    // converted.
    const auto* xp = dynamic_cast<const xml::EXpException*>(&error);
    errors_.push_back(xp ? xp->Message() : xml::XpFromUtf8(error.what()));
    // Private filters pushed by instructions are gone; the bound filter is the one before the run.
    if (!filterStack_.empty()) SetFilter(filterStack_.front());
    // When no installed filter remains and the bound filter is not the caller's, the caller's
    // filter is bound again.
    if (!installedFilter_ && filter_ != userFilter) SetFilter(userFilter);
  }
  if (source) {
    source->OnCurrentNode = saved.CurrentNode;
    source->OnElementAvailable = saved.ElementAvailable;
    source->OnFormatNumber = saved.FormatNumber;
    source->OnFunction = saved.Function;
    source->OnKeyLookup = saved.KeyLookup;
    source->OnKeyNodes = saved.KeyNodes;
    source->OnResolveDocument = saved.ResolveDocument;
    source->OnVariableLookup = saved.VariableLookup;
  }
  ResetTransformationState();
  documentCache_.EndTransformation();
  callbackDocument_ = nullptr;
  // A style sheet found through the source belongs to that source and is dropped after the run.
  // One set with SetStyleText or SetStyleURL stays for further runs.
  if (styleFromSource_) {
    ReleaseStyle();
    styleURL_.clear();
  }
  if (embeddedStyle_) ReleaseEmbeddedStyle();
  // With RaiseErrors, the last recorded error is thrown only after all state has been restored.
  // Otherwise the caller reads errors_ and the false result.
  if (!result && RaiseErrors) throw EXpXSLException(errors_.back());
  return result;
}

// Finds a style sheet for a source when none is set. An xml-stylesheet instruction, either the
// first one or the one OnChooseStylesheet picks, names an external module, or with #id an embedded
// xsl:stylesheet element. With no instruction, the first embedded xsl:stylesheet is used.
xml::TXpElement* TXpXSLProcessor::FindStylesheet(xml::TXpDocument& source, Ref<xml::TXpDocument>& holder) {
  xml::TXpElement* documentElement = source.GetDocumentElement();
  const xml::TXpNodeList* instructions = XmlObjModel ? &XmlObjModel->StyleSheetInstructions() : nullptr;
  auto embedded = [&](const std::u16string& id) -> xml::TXpElement* {
    if (!documentElement) return nullptr;
    const std::unique_ptr<xml::TXpNodeList> all = documentElement->GetElementsByTagName(u"xsl:stylesheet");
    // The document element is put first when it is itself a sheet, ahead of those found below it.
    if (documentElement->NodeName() == u"xsl:stylesheet") all->Insert(0, documentElement);
    for (const auto& node : *all)
      if (id.empty() || static_cast<xml::TXpElement*>(node.get())->GetAttribute(u"id") == id) {
        embeddedStyle_ = Ref<xml::TXpElement>(static_cast<xml::TXpElement*>(node.get()));
        return embeddedStyle_.get();
      }
    return nullptr;
  };
  if (!instructions || instructions->GetLength() == 0) return embedded(u"");
  int index = 0;
  if (instructions->GetLength() > 1 && OnChooseStylesheet) OnChooseStylesheet(this, *instructions, index);
  // A chosen index out of range means there is no style sheet.
  if (index < 0 || index >= instructions->GetLength()) return nullptr;
  const std::u16string data = instructions->Item(index)->NodeValue();
  // The href pseudo-attribute: its first occurrence, then blanks and "=", then a quoted value.
  std::u16string href;
  // Example: type="text/xsl" href='a.xsl' gives a.xsl. Only spaces and = may stand between href
  // and the quote; anything else throws.
  if (const std::size_t at = data.find(u"href"); at != std::u16string::npos) {
    std::size_t i = at + 4;
    while (i < data.size() && (data[i] == u' ' || data[i] == u'=')) ++i;
    if (i >= data.size() || (data[i] != u'"' && data[i] != u'\''))
      throw EXpXSLException(u"Invalid values (" + data + u") specified xml-stylesheet element.");
    const std::size_t close = data.find(data[i], i + 1);
    if (close == std::u16string::npos)
      throw EXpXSLException(u"Invalid values (" + data + u") specified xml-stylesheet element.");
    href = data.substr(i + 1, close - i - 1);
  }
  if (href.empty()) return nullptr;
  // #name selects the embedded sheet whose id attribute equals name.
  if (href[0] == u'#') return embedded(href.substr(1));
  // Resolved against the source document's URL and kept as the style sheet for this run only.
  std::unique_ptr<xml::TXpObjModel> model = LoadStyleModule(href, source.DocumentURL);
  holder = Ref<xml::TXpDocument>(&model->Document());
  style_ = std::move(model);
  styleFromSource_ = true;
  styleURL_ = style_->GetDocumentURL();
  return style_->GetDocumentElement();
}

void TXpXSLProcessor::Transform(TXpNode* sourceNode) {
  xml::TXpDocument* source = sourceNode->NodeType() == xml::DOCUMENT_NODE ? static_cast<xml::TXpDocument*>(sourceNode)
                                                                          : sourceNode->GetOwnerDocument();
  Ref<xml::TXpDocument> holder;
  xml::TXpElement* rootElement = nullptr;
  if (style_) {
    rootElement = style_->GetDocumentElement();
    if (!rootElement)
      throw EXpXSLException(u"The root element of the stylesheet is '' but should be an xsl:stylesheet element.");
    // A sheet whose root is not an xsl:stylesheet object is run as a literal result element sheet.
    if (!XpAsStylesheet(rootElement)) return TransformSimplified(sourceNode);
  } else {
    rootElement = FindStylesheet(*source, holder);
    if (rootElement && !XpAsStylesheet(rootElement)) {
      // Only a sheet loaded from outside may be treated that way. An embedded element that is not
      // a stylesheet object throws.
      if (style_ && rootElement == style_->GetDocumentElement()) return TransformSimplified(sourceNode);
      throw EXpXSLException(u"The root element of the stylesheet is " + XslQuote(rootElement->NodeName()) +
                            u" but should be an xsl:stylesheet element.");
    }
  }
  TXpXSLStylesheet* root = XpAsStylesheet(rootElement);
  // Without any style sheet nothing would be transformed; that is a failure, not an empty success.
  if (!root) throw EXpXSLException(u"No style sheet was specified for processing.");
  root->BindRuntime(this);
  namespaces_.Clear();
  // Namespace declarations are written when the output filter may be overridden, or when it writes
  // XML or HTML, or when it builds a fragment.
  namespaces_.PushTree(OverrideFilter || WritesMarkup(filter_) ||
                       (filter_ && filter_->Kind() == TXpFilterKind::Fragment));

  xml::TXpNodeList list;
  TXpXSLContext context;
  StartAtRoot(context, list, sourceNode, resolvedGlobals_);
  ContextEntry active(*this, context);
  root->Prepare(context);
  // xsl:output settings install their own filter only when the filter may be overridden and none
  // has been installed yet. Declarations are then fixed up for filters that write markup.
  if (CanOverrideFilter() && output_.HasSettings() && !installedFilter_) {
    InstallOutputFilter(output_.CreateFilter());
    namespaces_.SetFixUp(OverrideFilter || WritesMarkup(filter_));
  }
  // Adjacent text nodes are merged before whitespace stripping, and both happen after Prepare.
  sourceNode->Normalize(false);
  if (source) strip_.StripDocument(*source);
  // The run starts at the source node in the default mode.
  const TXpTemplateChoice choice = templates_.FindTemplate(sourceNode, u"");
  if (choice.Template)
    RunTemplate(context, *choice.Template, {});
  else
    RunBuiltIn(context, choice.BuiltIn, u"");
}

// Wraps a literal result element sheet in a generated xsl:stylesheet so it can be prepared, then
// executes the literal element once at the source node. On leaving, even by exception, PutBack
// moves the literal element back in place of the wrapper.
void TXpXSLProcessor::TransformSimplified(TXpNode* sourceNode) {
  xml::TXpDocument& styleDocument = style_->Document();
  Ref<TXpNode> literal(style_->GetDocumentElement());
  Ref<xml::TXpElement> wrapper = styleDocument.CreateElement(u"xsl:stylesheet");
  wrapper->SetAttribute(u"version", u"1.0");
  wrapper->SetAttribute(u"xmlns:xsl", kXslNamespaceURI);
  TXpXSLStylesheet* root = XpAsStylesheet(wrapper.get());
  if (!root) throw EXpXSLException(u"The literal result element style sheet cannot be wrapped.");
  styleDocument.ReplaceChild(wrapper, literal.get());
  // literal holds a reference, so the element survives between ReplaceChild and AppendChild.
  wrapper->AppendChild(literal);
  struct PutBack {
    xml::TXpDocument& Document;
    Ref<TXpNode> Wrapper, Literal;
    ~PutBack() {
      Wrapper->RemoveChild(Literal.get());
      Document.ReplaceChild(Literal, Wrapper.get());
    }
  } putBack{styleDocument, wrapper, literal};
  root->BindRuntime(this);
  namespaces_.Clear();
  // No output filter is installed here, so only the bound filter decides whether declarations are
  // written.
  namespaces_.PushTree(WritesMarkup(filter_));
  xml::TXpNodeList list;
  TXpXSLContext context;
  StartAtRoot(context, list, sourceNode, resolvedGlobals_);
  ContextEntry active(*this, context);
  root->Prepare(context);
  // A scope for the variables of the literal element's body.
  context.PushScope();
  root->ExecuteNode(literal.get(), context);
  context.PopScope();
}

}  // namespace wendrel::xslt
