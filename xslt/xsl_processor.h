#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "xml/component.h"
#include "xml/obj_model.h"
#include "xslt/attr_set_manager_detail.h"
#include "xslt/decimal_format_manager_detail.h"
#include "xslt/document_cache_detail.h"
#include "xslt/filter_base.h"
#include "xslt/key_manager_detail.h"
#include "xslt/namespace_alias_manager_detail.h"
#include "xslt/namespace_manager_detail.h"
#include "xslt/output_manager.h"
#include "xslt/pattern_detail.h"
#include "xslt/stack_guard_detail.h"
#include "xslt/strip_manager_detail.h"
#include "xslt/style_namespaces_detail.h"
#include "xslt/template_manager_detail.h"
#include "xslt/xsl_context_detail.h"
#include "xslt/xsl_runtime.h"

namespace wendrel::xslt {

class TXpXSLTemplate;

// The component that transforms the document of XmlObjModel with a style sheet and reports the result,
// piece by piece, through thirteen events that Filter binds to an output filter. The style sheet's
// instructions reach it through TXpXSLRuntime only.
class TXpXSLProcessor final : public xml::TXpComponent, public TXpXSLRuntime {
 public:
  TXpXSLProcessor();
  ~TXpXSLProcessor() override;
  TXpXSLProcessor(const TXpXSLProcessor&) = delete;
  TXpXSLProcessor& operator=(const TXpXSLProcessor&) = delete;

  // Loading the style sheet. Parse errors raise and leave no style sheet.
  void SetStyleText(const std::u16string& text);
  const std::u16string& StyleURL() const { return styleURL_; }
  void SetStyleURL(const std::u16string& url);
  bool HasStyle() const { return style_ != nullptr; }

  // Transforms XmlObjModel; False with the message in Errors() on failure (raised too with RaiseErrors).
  bool ApplyStyle();

  TXpFilterBase* Filter() const { return filter_; }
  void SetFilter(TXpFilterBase* filter);
  xml::TXpObjModel* XmlObjModel = nullptr;
  bool NormalizeStylesheet = false;
  bool OverrideFilter = false;
  bool RaiseErrors = false;
  // Whether style sheets and the files document() loads read external DTD subsets and entities.
  // Off by default: an entity could read local files or reach any server.
  bool LoadExternalEntities() const { return documentCache_.LoadExternalEntities; }
  void SetLoadExternalEntities(bool value) { documentCache_.LoadExternalEntities = value; }
  const std::vector<std::u16string>& Errors() const { return errors_; }
  // Asked with the resolved address of every document the style sheet reads besides itself (document(),
  // xsl:import, xsl:include): one it refuses is not read, and loading or transforming fails. Without it
  // any may be read.
  std::function<bool(const std::u16string& location)> MayRead;

  // Events beside the result: the choice among several xml-stylesheet instructions, extension functions,
  // recoverable errors and xsl:message.
  std::function<void(TXpComponent*, const xml::TXpNodeList&, int&)> OnChooseStylesheet;
  xml::TXpFunctionEvent OnFunction;
  std::function<void(TXpComponent*, xml::TXpNode*, int, bool&)> OnResolveConflict;
  std::function<void(TXpXSLMessage*, const std::u16string&, bool&)> OnXSLMessage;

 private:
  // Templates may call each other this deep before the transformation stops with an error.
  static constexpr int kMaxTemplateDepth = 1000;
  // What one transformation may write, over its result and the fragments of its variables, in UTF-16
  // units: the characters, and kNodeUnits for each node (what a node costs beside its text), so about
  // 1 GiB. A sheet that doubles its output stops here with an error before memory runs out.
  static constexpr std::size_t kMaxResultUnits = std::size_t{1} << 29;
  static constexpr std::size_t kNodeUnits = 64;

  // ---- the run time the style sheet's instructions reach ----
  void DoElementStart(const std::u16string& name, const std::u16string& uri) override;
  void DoSkippedElementStart() override;
  void DoElementEnd() override;
  void DoNamespace(const std::u16string& prefix, const std::u16string& uri) override;
  void DoAttributeNS(const std::u16string& name, const std::u16string& uri, const std::u16string& value) override;
  void DoText(const std::u16string& text) override;
  void DoTextNode(xml::TXpNode* node) override;
  void DoCDATASection(xml::TXpNode* node) override;
  void DoComment(const std::u16string& text) override;
  void DoProcessingInstruction(const std::u16string& name, const std::u16string& value) override;
  void DoFormatObject(xml::TXpNode* object) override;
  void DoFormatObjectEnd() override;
  xml::TXpNode* GetResultNode() const override;
  void PushFilter(TXpFilterBase* filter) override;
  TXpFilterBase* PopFilter() override;
  void DoXSLMessage(TXpXSLMessage* element, const std::u16string& text, bool& terminate) override;
  void DoResolveConflict(xml::TXpNode* node, int code, bool& raiseError) override;
  void ApplyTemplates(TXpXSLContext& context, const xml::TXpNodeList& nodes, const std::u16string& mode,
                      const TXpParamList& params) override;
  void ApplyImports(TXpXSLContext& context) override;
  void CallTemplate(TXpXSLContext& context, const std::u16string& name, TXpParamList params) override;
  void ApplyAttributeSets(TXpXSLContext& context, const std::u16string& names, const xml::TXpNode& element) override;
  const TXpLiteralElement& Literal(const xml::TXpNode& element) override;
  void AddGlobal(TXpXSLBaseVar& element, bool isParam) override;
  xml::TXpDocument* CallbackDocument() const override { return callbackDocument_; }
  std::unique_ptr<xml::TXpObjModel> LoadStyleModule(const std::u16string& href, const std::u16string& base) override;
  std::vector<std::u16string>& LoadingModules() override { return loadingModules_; }
  std::u16string GetBaseURL() const override { return styleURL_; }
  bool StackExhausted() const override { return stack_.Exhausted(); }
  TXpTemplateManager& Templates() override { return templates_; }
  TXpStripManager& Strip() override { return strip_; }
  TXpKeyManager& Keys() override { return keys_; }
  TXpAttrSetManager& AttributeSets() override { return attributeSets_; }
  TXpNSAliasManager& Aliases() override { return aliases_; }
  TXpNamespaceManager& Namespaces() override { return namespaces_; }
  TXpDecimalFormatManager& DecimalFormats() override { return decimalFormats_; }
  TXpOutputManager& Output() override { return output_; }
  TXpPatternMaker& PatternMaker() override { return patternMaker_; }

  // Makes a context the active one (the one the document callbacks see) for as long as it lives.
  class ContextEntry;
  struct GlobalEntry {
    TXpXSLBaseVar* Element;
    bool IsParam;
    bool Resolving = false;
  };
  // Gives the bound filter back and releases the style sheet.
  void ClearStyle();
  void Transform(xml::TXpNode* sourceNode);
  // A literal result element as the whole style sheet, run as the body of a template for the root.
  void TransformSimplified(xml::TXpNode* sourceNode);
  // Passes an attribute to the filter as it stands.
  void DoAttribute(const std::u16string& name, const std::u16string& value);
  void RunTemplate(TXpXSLContext& context, TXpXSLTemplate& tmpl, TXpParamList params);
  const xml::TXpValue* ResolveGlobal(const std::u16string& name);
  // Variable overrides by name ("filter" holds the bound filter's kind).
  void SetVariableOverride(const std::u16string& name, std::unique_ptr<xml::TXpValue> value);
  bool CanOverrideFilter() const { return !filter_ || OverrideFilter; }
  TXpXSLContext* ActiveContext() const { return contexts_.empty() ? nullptr : contexts_.back(); }
  std::unique_ptr<xml::TXpObjModel> NewStyleModel();
  void PrepareStyleModel(xml::TXpObjModel& model);
  xml::TXpElement* FindStylesheet(xml::TXpDocument& source, xml::Ref<xml::TXpDocument>& holder);
  void BindCallbacks(xml::TXpDocument& document);
  void RunBuiltIn(TXpXSLContext& context, TXpBuiltInRule rule, const std::u16string& mode);
  void ResetTransformationState();
  // Counts a node of so many characters written to the result; raises EXpXSLException once
  // kMaxResultUnits are passed.
  void CountResult(std::size_t characters);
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
  // Raises when MayRead refuses the address.
  void CheckMayRead(const std::u16string& location) const;

  // The thirteen result events, bound to the filter's handlers by SetFilter.
  std::function<void(TXpComponent*)> OnApplyStyleEnd, OnApplyStyleStart, OnFormatObjectEnd;
  std::function<void(TXpComponent*, const std::u16string&, const std::u16string&)> OnAttribute, OnProcessingInstruction;
  std::function<void(TXpComponent*, const std::u16string&, bool)> OnCDATASection;
  std::function<void(TXpComponent*, const std::u16string&)> OnComment, OnElementEnd, OnElementStart, OnText;
  std::function<void(TXpComponent*, xml::TXpNode*)> OnFormatObject, OnTextNode;
  std::function<void(TXpComponent*, std::string&)> OnQueryFilter;

  TXpTemplateManager templates_;
  TXpStripManager strip_;
  TXpKeyManager keys_;
  TXpAttrSetManager attributeSets_;
  TXpNSAliasManager aliases_;
  TXpNamespaceManager namespaces_;
  const TXpNamespaceManager::Emit writeDeclaration_ = [this](const std::u16string& name, const std::u16string& uri) {
    DoAttribute(name, uri);
  };
  // What each literal result element writes, worked out on its first run and kept while its style sheet is, so
  // that a sheet run again and again works it out once.
  std::unordered_map<const xml::TXpNode*, TXpLiteralElement> literals_;
  TXpDecimalFormatManager decimalFormats_;
  TXpOutputManager output_;
  TXpPatternMaker patternMaker_;
  TXpDocumentCache documentCache_;
  std::unique_ptr<xml::TXpObjModel> style_;
  std::u16string styleURL_;
  // style_ was loaded through the source's xml-stylesheet instruction and serves one transformation.
  bool styleFromSource_ = false;
  // The style sheet embedded in the source that the running transformation uses; it belongs to the source,
  // so what it registered and its prepared state are dropped when the transformation ends.
  xml::Ref<xml::TXpElement> embeddedStyle_;
  TXpFilterBase* filter_ = nullptr;
  TXpFilterBase* savedUserFilter_ = nullptr;
  std::unique_ptr<TXpFilterBase> installedFilter_;
  // installedFilter_ took a result replayed as HTML; the next transformation starts from the filter before.
  bool replayedHtml_ = false;
  std::vector<TXpFilterBase*> filterStack_;
  std::vector<TXpXSLContext*> contexts_;
  std::vector<std::u16string> errors_;
  std::map<std::u16string, GlobalEntry> globalDefinitions_;
  TXpVariableTable resolvedGlobals_;
  TXpVariableTable variableOverrides_;
  xml::TXpDocument* callbackDocument_ = nullptr;
  std::vector<std::u16string> loadingModules_;
  int modulesLoaded_ = 0;  // in this transformation
  TXpStackGuard stack_;
  int templateDepth_ = 0;
  std::size_t resultUnits_ = 0;  // written so far in this transformation, counted as for kMaxResultUnits
};

}  // namespace wendrel::xslt
