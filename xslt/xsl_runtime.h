#pragma once

#include <memory>
#include <string>
#include <vector>

#include "xml/node.h"
#include "xml/node_list.h"
#include "xslt/style_namespaces_detail.h"
#include "xslt/xsl_context_detail.h"

namespace wendrel::xml {
class TXpDocument;
class TXpObjModel;
}  // namespace wendrel::xml

namespace wendrel::xslt {

class TXpAttrSetManager;
class TXpDecimalFormatManager;
class TXpFilterBase;
class TXpKeyManager;
class TXpNamespaceManager;
class TXpNSAliasManager;
class TXpOutputManager;
class TXpPatternMaker;
class TXpStripManager;
class TXpTemplateManager;
class TXpXSLBaseVar;
class TXpXSLMessage;

// What a literal result element of the style sheet writes, worked out once per run.
struct TXpLiteralElement {
  std::u16string Name;  // with the result prefix of an alias
  std::u16string URI;
  std::vector<TXpNamespaceBinding> Namespaces;  // its namespace nodes, without aliased namespaces
  bool InXsltNamespace = false;                 // an XSLT element this processor does not know
  bool IsExtension = false;                     // an extension element: none is available, its xsl:fallback runs
};

// All that a style sheet's instructions reach while they are prepared and run: the result events, the
// template rules, the globals and the managers the declarations fill. The processor implements it and binds
// itself to the style sheet's root for each transformation.
class TXpXSLRuntime {
 public:
  virtual ~TXpXSLRuntime() = default;

  // ---- result events ----
  // Starts a result element named name (a QName) in namespace uri; the prefix is dropped for no namespace,
  // and the declaration that binds it is written when the result needs it.
  virtual void DoElementStart(const std::u16string& name, const std::u16string& uri) = 0;
  // An element left out of the result (a name that is not a QName): its content goes to the enclosing
  // element, its attributes nowhere.
  virtual void DoSkippedElementStart() = 0;
  // Ends the element DoElementStart or DoSkippedElementStart opened last.
  virtual void DoElementEnd() = 0;
  // A namespace node of the open result element.
  virtual void DoNamespace(const std::u16string& prefix, const std::u16string& uri) = 0;
  // An attribute named name (a QName) in namespace uri: it keeps its prefix where that binds uri, else takes
  // one that does.
  virtual void DoAttributeNS(const std::u16string& name, const std::u16string& uri, const std::u16string& value) = 0;
  virtual void DoText(const std::u16string& text) = 0;
  virtual void DoTextNode(xml::TXpNode* node) = 0;
  virtual void DoCDATASection(xml::TXpNode* node) = 0;
  virtual void DoComment(const std::u16string& text) = 0;
  virtual void DoProcessingInstruction(const std::u16string& name, const std::u16string& value) = 0;
  // A formatting object's copy joins the filter's result; the matching end closes it.
  virtual void DoFormatObject(xml::TXpNode* object) = 0;
  virtual void DoFormatObjectEnd() = 0;
  // The result element open in the bound filter; nullptr when none.
  virtual xml::TXpNode* GetResultNode() const = 0;
  // Sends the result events to filter until the matching PopFilter (see TXpPushedFilter).
  virtual void PushFilter(TXpFilterBase* filter) = 0;
  virtual TXpFilterBase* PopFilter() = 0;

  // ---- messages ----
  virtual void DoXSLMessage(TXpXSLMessage* element, const std::u16string& text, bool& terminate) = 0;
  // Lets the user decide whether a recoverable error (code) at node raises.
  virtual void DoResolveConflict(xml::TXpNode* node, int code, bool& raiseError) = 0;

  // ---- template rules ----
  // Runs the templates that handle each node of nodes in mode (the nodes in the given order).
  virtual void ApplyTemplates(TXpXSLContext& context, const xml::TXpNodeList& nodes, const std::u16string& mode,
                              const TXpParamList& params) = 0;
  virtual void ApplyImports(TXpXSLContext& context) = 0;
  virtual void CallTemplate(TXpXSLContext& context, const std::u16string& name, TXpParamList params) = 0;
  // Applies the attribute sets named (as QNames resolved at element) in names, in order; they see the
  // global variables only.
  virtual void ApplyAttributeSets(TXpXSLContext& context, const std::u16string& names, const xml::TXpNode& element) = 0;
  virtual const TXpLiteralElement& Literal(const xml::TXpNode& element) = 0;

  // ---- globals and documents ----
  // Registers a top-level variable or parameter, evaluated on first use.
  virtual void AddGlobal(TXpXSLBaseVar& element, bool isParam) = 0;
  // The document whose callbacks answer variables, keys and the like during a transformation.
  virtual xml::TXpDocument* CallbackDocument() const = 0;
  // Loads a style-sheet module (import, include): normalised and stripped like the main style sheet.
  virtual std::unique_ptr<xml::TXpObjModel> LoadStyleModule(const std::u16string& href, const std::u16string& base) = 0;
  // Import and include chains being loaded, for circularity checks.
  virtual std::vector<std::u16string>& LoadingModules() = 0;
  // Where the main style sheet was loaded from.
  virtual std::u16string GetBaseURL() const = 0;
  // True when instructions nest so deeply that only the stack's reserve is left.
  virtual bool StackExhausted() const = 0;

  // ---- the managers the declarations fill ----
  virtual TXpTemplateManager& Templates() = 0;
  virtual TXpStripManager& Strip() = 0;
  virtual TXpKeyManager& Keys() = 0;
  virtual TXpAttrSetManager& AttributeSets() = 0;
  virtual TXpNSAliasManager& Aliases() = 0;
  virtual TXpNamespaceManager& Namespaces() = 0;
  virtual TXpDecimalFormatManager& DecimalFormats() = 0;
  virtual TXpOutputManager& Output() = 0;
  virtual TXpPatternMaker& PatternMaker() = 0;
};

// Sends the run time's output to a filter for as long as it lives, on every path out.
class TXpPushedFilter {
 public:
  TXpPushedFilter(TXpXSLRuntime& runtime, TXpFilterBase* filter) : runtime_(runtime) { runtime_.PushFilter(filter); }
  ~TXpPushedFilter() { runtime_.PopFilter(); }
  TXpPushedFilter(const TXpPushedFilter&) = delete;
  TXpPushedFilter& operator=(const TXpPushedFilter&) = delete;

 private:
  TXpXSLRuntime& runtime_;
};

}  // namespace wendrel::xslt
