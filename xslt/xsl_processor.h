#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "xml/component.h"
#include "xml/obj_model.h"
#include "xslt/attr_set_manager.h"
#include "xslt/decimal_format_manager.h"
#include "xslt/document_cache.h"
#include "xslt/filter_base.h"
#include "xslt/key_manager.h"
#include "xslt/namespace_alias_manager.h"
#include "xslt/namespace_manager.h"
#include "xslt/output_manager.h"
#include "xslt/pattern.h"
#include "xslt/stack_guard.h"
#include "xslt/strip_manager.h"
#include "xslt/style_namespaces.h"
#include "xslt/template_manager.h"
#include "xslt/xsl_context.h"

namespace wendrel::xslt {

class TXpBaseXSLElement;
class TXpXSLBaseVar;
class TXpXSLMessage;
class TXpXSLStylesheet;
class TXpXSLTemplate;
class TXpXSLProcessor;

// The only way instructions reach the processor: a thin forwarder given to the style-sheet root.
class TXpElementMediator {
 public:
  explicit TXpElementMediator(TXpXSLProcessor& processor) : FProcessor(processor) {}
  TXpXSLProcessor& Processor() const { return FProcessor; }

 private:
  TXpXSLProcessor& FProcessor;
};

// The component that transforms the document of XmlObjModel with a style sheet and reports the result,
// piece by piece, through thirteen events that Filter binds to an output filter.
class TXpXSLProcessor : public xml::TXpComponent {
 public:
  // Templates may call each other this deep before the transformation stops with an error.
  static constexpr int kMaxTemplateDepth = 1000;

  TXpXSLProcessor();
  ~TXpXSLProcessor() override;
  TXpXSLProcessor(const TXpXSLProcessor&) = delete;
  TXpXSLProcessor& operator=(const TXpXSLProcessor&) = delete;

  // Loading the style sheet. Parse errors raise and leave no style sheet.
  void SetStyleText(const std::u16string& text);
  const std::u16string& StyleURL() const { return FStyleURL; }
  void SetStyleURL(const std::u16string& url);
  void ClearStyle();
  bool HasStyle() const { return FStyle != nullptr; }

  // Transforms XmlObjModel; False with the message in Errors() on failure (raised too with RaiseErrors).
  bool ApplyStyle();
  void Transform(xml::TXpNode* sourceNode);
  void TransformSimplified(xml::TXpNode* sourceNode);

  TXpFilterBase* Filter() const { return FFilter; }
  void SetFilter(TXpFilterBase* filter);
  xml::TXpObjModel* XmlObjModel = nullptr;
  bool NormalizeStylesheet = false;
  bool OverrideFilter = false;
  bool RaiseErrors = false;
  bool IgnoreCase = false;
  // Whether style sheets and the documents document() loads read external DTD subsets and entities.
  // Off by default: an entity could read local files or reach any server.
  bool LoadExternalEntities() const { return FDocumentCache.LoadExternalEntities; }
  void SetLoadExternalEntities(bool value) { FDocumentCache.LoadExternalEntities = value; }
  const std::vector<std::u16string>& Errors() const { return FErrors; }

  // The thirteen result events (bound by SetFilter).
  std::function<void(TXpComponent*)> OnApplyStyleEnd, OnApplyStyleStart, OnFormatObjectEnd;
  std::function<void(TXpComponent*, const std::u16string&, const std::u16string&)> OnAttribute,
      OnProcessingInstruction;
  std::function<void(TXpComponent*, const std::u16string&, bool)> OnCDATASection;
  std::function<void(TXpComponent*, const std::u16string&)> OnComment, OnElementEnd, OnElementStart, OnText;
  std::function<void(TXpComponent*, xml::TXpNode*)> OnFormatObject, OnTextNode;
  std::function<void(TXpComponent*, std::string&)> OnQueryFilter;
  // Other events.
  std::function<void(TXpComponent*, const xml::TXpNodeList&, int&)> OnChooseStylesheet;
  xml::TXpFunctionEvent OnFunction;
  std::function<void(TXpComponent*, xml::TXpNode*, int, bool&)> OnResolveConflict;
  std::function<void(TXpXSLMessage*, const std::u16string&, bool&)> OnXSLMessage;

  // What the instructions use, through the mediator.
  // Starts a result element named name (a QName) in namespace uri; the prefix is dropped for no namespace,
  // and the declaration that binds it is written when the result needs it.
  void DoElementStart(const std::u16string& name, const std::u16string& uri);
  // An element left out of the result (a name that is not a QName): its content goes to the enclosing
  // element, its attributes nowhere.
  void DoSkippedElementStart();
  // Ends the element DoElementStart or DoSkippedElementStart opened last.
  void DoElementEnd();
  // A namespace node of the open result element.
  void DoNamespace(const std::u16string& prefix, const std::u16string& uri);
  // An attribute named name (a QName) in namespace uri: it keeps its prefix where that binds uri, else takes
  // one that does.
  void DoAttributeNS(const std::u16string& name, const std::u16string& uri, const std::u16string& value);
  // Passes an attribute to the filter as it stands.
  void DoAttribute(const std::u16string& name, const std::u16string& value);
  void DoText(const std::u16string& text);
  void DoTextNode(xml::TXpNode* node);
  void DoCDATASection(xml::TXpNode* node);
  void DoComment(const std::u16string& text);
  void DoProcessingInstruction(const std::u16string& name, const std::u16string& value);
  // A formatting object's copy joins the filter's result; the matching end closes it.
  void DoFormatObject(xml::TXpNode* object);
  void DoFormatObjectEnd();
  void DoXSLMessage(TXpXSLMessage* element, const std::u16string& text, bool& terminate);
  void DoResolveConflict(xml::TXpNode* node, int code, bool& raiseError);
  // The result element open in the bound filter; nullptr when none.
  xml::TXpNode* GetResultNode() const;
  void PushFilter(TXpFilterBase* filter);
  TXpFilterBase* PopFilter();
  bool CanOverrideFilter() const { return !FFilter || OverrideFilter; }
  std::u16string GetBaseURL() const { return FStyleURL; }

  // Runs the templates that handle each node of nodes in mode (the nodes in the given order).
  void ApplyTemplates(TXpXSLContext& context, const xml::TXpNodeList& nodes, const std::u16string& mode,
                      const TXpParamList& params);
  void ApplyImports(TXpXSLContext& context);
  void CallTemplate(TXpXSLContext& context, const std::u16string& name, TXpParamList params);
  void RunTemplate(TXpXSLContext& context, TXpXSLTemplate& tmpl, TXpParamList params);
  // Applies the attribute sets named (as QNames resolved at element) in names, in order; they see the
  // global variables only.
  void ApplyAttributeSets(TXpXSLContext& context, const std::u16string& names, const xml::TXpNode& element);

  // Globals: registered while the style sheet is prepared, evaluated on first use.
  void AddGlobal(TXpXSLBaseVar& element, bool isParam);
  const xml::TXpValue* ResolveGlobal(const std::u16string& name);
  // Variable overrides by name ("filter" holds the bound filter's kind).
  void SetVariableOverride(const std::u16string& name, std::unique_ptr<xml::TXpValue> value);

  TXpTemplateManager& Templates() { return FTemplates; }
  TXpStripManager& Strip() { return FStrip; }
  TXpKeyManager& Keys() { return FKeys; }
  TXpAttrSetManager& AttributeSets() { return FAttributeSets; }
  TXpNSAliasManager& Aliases() { return FAliases; }
  TXpNamespaceManager& Namespaces() { return FNamespaces; }
  // What a literal result element of the style sheet writes, worked out once per run.
  struct LiteralElement {
    std::u16string Name;  // with the result prefix of an alias
    std::u16string URI;
    std::vector<TXpNamespaceBinding> Namespaces;  // its namespace nodes, without aliased namespaces
    bool InXsltNamespace = false;  // an XSLT element this processor does not know
    bool IsExtension = false;      // an extension element: none is available, its xsl:fallback runs
  };
  const LiteralElement& Literal(const xml::TXpNode& element);
  TXpDecimalFormatManager& DecimalFormats() { return FDecimalFormats; }
  TXpOutputManager& Output() { return FOutput; }
  TXpPatternMaker& PatternMaker() { return FPatternMaker; }
  TXpElementMediator& Mediator() { return FMediator; }
  TXpXSLContext* ActiveContext() const { return FContexts.empty() ? nullptr : FContexts.back(); }
  void PushContext(TXpXSLContext& context) { FContexts.push_back(&context); }
  void PopContext() { FContexts.pop_back(); }
  // The document whose callbacks answer variables, keys and the like during a transformation.
  xml::TXpDocument* CallbackDocument() const { return FCallbackDocument; }
  // Loads a style-sheet module (import, include): normalised and stripped like the main style sheet.
  std::unique_ptr<xml::TXpObjModel> LoadStyleModule(const std::u16string& href, const std::u16string& base);
  // Import and include chains being loaded, for circularity checks.
  std::vector<std::u16string>& LoadingModules() { return FLoadingModules; }
  int FormatNumberDepth = 0;
  // True when instructions nest so deeply that only the stack's reserve is left.
  bool StackExhausted() const { return FStack.Exhausted(); }

 private:
  struct GlobalEntry {
    TXpXSLBaseVar* Element;
    bool IsParam;
    bool Resolving = false;
  };
  std::unique_ptr<xml::TXpObjModel> NewStyleModel();
  void PrepareStyleModel(xml::TXpObjModel& model);
  xml::TXpElement* FindStylesheet(xml::TXpDocument& source, xml::Ref<xml::TXpDocument>& holder);
  void BindCallbacks(xml::TXpDocument& document);
  void RunBuiltIn(TXpXSLContext& context, TXpBuiltInRule rule, const std::u16string& mode);
  void ResetTransformationState();
  // Frees the style sheet and empties what its preparation registered; the bound filter stays.
  void ReleaseStyle();
  void ReleaseEmbeddedStyle();
  void RestoreFilter();
  void InstallOutputFilter(std::unique_ptr<TXpFilterBase> filter);
  // Where the processor picks the filter and no method is named, a result whose document element is html
  // goes to the html method's filter, replayed from the XML filter that collected it.
  void ReplayHtmlResult();
  void BindFilterEvents(TXpFilterBase* filter);
  std::u16string FormatNumber(double number, const std::u16string& pattern, const std::u16string& format);
  void ResolveDocument(const std::u16string& href, const std::u16string& base, xml::TXpDocument*& root);

  TXpElementMediator FMediator{*this};
  TXpTemplateManager FTemplates;
  TXpStripManager FStrip;
  TXpKeyManager FKeys;
  TXpAttrSetManager FAttributeSets;
  TXpNSAliasManager FAliases;
  TXpNamespaceManager FNamespaces;
  const TXpNamespaceManager::Emit FWriteDeclaration = [this](const std::u16string& name, const std::u16string& uri) {
    DoAttribute(name, uri);
  };
  std::unordered_map<const xml::TXpNode*, LiteralElement> FLiterals;
  TXpDecimalFormatManager FDecimalFormats;
  TXpOutputManager FOutput;
  TXpPatternMaker FPatternMaker;
  TXpDocumentCache FDocumentCache;
  std::unique_ptr<xml::TXpObjModel> FStyle;
  std::u16string FStyleURL;
  // FStyle was loaded through the source's xml-stylesheet instruction and serves one transformation.
  bool FStyleFromSource = false;
  // The style sheet embedded in the source that the running transformation uses; it belongs to the source,
  // so what it registered and its prepared state are dropped when the transformation ends.
  xml::Ref<xml::TXpElement> FEmbeddedStyle;
  TXpFilterBase* FFilter = nullptr;
  TXpFilterBase* FSavedUserFilter = nullptr;
  std::unique_ptr<TXpFilterBase> FInstalledFilter;
  // FInstalledFilter took a result replayed as HTML; the next transformation starts from the filter before.
  bool FReplayedHtml = false;
  std::vector<TXpFilterBase*> FFilterStack;
  std::vector<TXpXSLContext*> FContexts;
  std::vector<std::u16string> FErrors;
  std::map<std::u16string, GlobalEntry> FGlobalDefinitions;
  TXpVariableTable FResolvedGlobals;
  TXpVariableTable FVariableOverrides;
  xml::TXpDocument* FCallbackDocument = nullptr;
  std::vector<std::u16string> FLoadingModules;
  int FModulesLoaded = 0;  // in this transformation
  TXpStackGuard FStack;
  int FTemplateDepth = 0;
  bool FTransforming = false;
};

// Sends the processor's output to a filter for as long as it lives, on every path out.
class TXpPushedFilter {
 public:
  TXpPushedFilter(TXpXSLProcessor& processor, TXpFilterBase* filter) : processor_(processor) {
    processor_.PushFilter(filter);
  }
  ~TXpPushedFilter() { processor_.PopFilter(); }
  TXpPushedFilter(const TXpPushedFilter&) = delete;
  TXpPushedFilter& operator=(const TXpPushedFilter&) = delete;

 private:
  TXpXSLProcessor& processor_;
};

}  // namespace wendrel::xslt
