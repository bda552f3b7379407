#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "xml/element.h"
#include "xml/element_factory.h"
#include "xml/xpath_expression.h"
#include "xml/xpath_value.h"
#include "xslt/xsl_context_detail.h"

namespace wendrel::xslt {

class TXpXSLRuntime;
class TXpXSLStylesheet;

inline constexpr char16_t kXslNamespaceURI[] = u"http://www.w3.org/1999/XSL/Transform";

// Whether an instruction's children form a template body (literal results and instructions may appear
// there) or are only the instruction's own parts.
enum class TXpXSLBody : std::uint8_t { Parts, Template };

// Which element of a style sheet an object of this engine stands for, so that callers ask instead of probing
// the concrete class: the instructions and declarations by their XSLT name (xsl:transform is Stylesheet),
// the formatting objects, which share the instructions' base, as FormattingObject. XpXslKindOf answers
// None for every other node: literal result elements, text and the like.
enum class TXpXSLKind : std::uint8_t {
  None,
  FormattingObject,
  ApplyImports,
  ApplyTemplates,
  Attribute,
  AttributeSet,
  CallTemplate,
  Choose,
  Comment,
  Copy,
  CopyOf,
  DecimalFormat,
  Element,
  Fallback,
  ForEach,
  If,
  Import,
  Include,
  Key,
  Message,
  NamespaceAlias,
  Number,
  Otherwise,
  Output,
  Param,
  PreserveSpace,
  ProcessingInstruction,
  Sort,
  StripSpace,
  Stylesheet,
  Template,
  Text,
  ValueOf,
  Variable,
  When,
  WithParam,
};

// Base of every instruction of a style sheet: validated and prepared once, executed any number of times in a
// run-time context. Instructions never write a tree; every piece of output is an event sent through the
// style sheet's run time.
class TXpBaseXSLElement : public xml::TXpElement {
 public:
  TXpBaseXSLElement(std::u16string name, TXpXSLBody body, TXpXSLKind kind = TXpXSLKind::FormattingObject);
  ~TXpBaseXSLElement() override;

  virtual void ExecuteNode(xml::TXpNode* node, TXpXSLContext& context);
  // Runs every child but xsl:fallback, in an inner variable scope of its own.
  virtual void ExecuteChildren(TXpXSLContext& context);
  // Runs the xsl:fallback children of element; False when it has none.
  virtual bool ExecuteFallbacks(xml::TXpNode* element, TXpXSLContext& context);
  virtual std::u16string GetXSLVersion(const xml::TXpNode* node) const;
  // Outputs a literal result element's attribute sets, attributes and namespace declarations.
  virtual void CopyLiteralAttributes(TXpXSLContext& context, const xml::TXpElement& literal, bool expand);
  virtual bool CanExecute(std::u16string& message);
  virtual bool Validate(TXpXSLContext& context, std::u16string& message);
  virtual void Cleanup() {}
  virtual void Execute(TXpXSLContext& context);
  // Validates (a failure raises EXpXSLException) and reads the attributes once.
  virtual void Prepare(TXpXSLContext& context);
  virtual void ResetPrepared() { prepared_ = false; }

  TXpXSLKind XSLKind() const { return kind_; }
  bool Prepared() const { return prepared_; }
  bool InTemplateBody() const;
  bool IsEmpty() const { return !HasChildNodes(); }
  bool IsTopLevel() const;
  TXpXSLStylesheet* GetStylesheet() const;
  // The location of the style-sheet module this element came from (imported modules keep their own).
  std::u16string ModuleBaseURI() const;
  // The run time of the processor the style sheet is bound to; raises when it is bound to none.
  TXpXSLRuntime& Runtime() const;
  std::u16string MissingAttrMessage(const std::u16string& attrName) const;
  // A prefixed name as namespace URI ":" local name; an unbound prefix raises.
  std::u16string ResolveQName(const std::u16string& name) const;
  // Expands "{expr}" parts; "{{" and "}}" stand for single braces.
  // Prefixes in the expressions take the namespaces in scope at scope (by default this element).
  std::u16string ExpandAttrValueTemplate(TXpXSLContext& context, const std::u16string& text,
                                         const xml::TXpNode* scope = nullptr) const;
  void OutputLiteralAttribute(TXpXSLContext& context, const xml::TXpNode& attr, bool expand);

  // Expression helpers: evaluated at the context's current node and position.
  std::unique_ptr<xml::TXpValue> Evaluate(TXpXSLContext& context, const xml::TXpExpression& expression) const;
  std::u16string EvaluateString(TXpXSLContext& context, const xml::TXpExpression& expression) const;
  bool EvaluateBoolean(TXpXSLContext& context, const xml::TXpExpression& expression) const;
  // Adds the nodes of a node-set value to nodes; False for a value of any other kind.
  bool EvaluateNodes(TXpXSLContext& context, const xml::TXpExpression& expression, xml::TXpNodeList& nodes) const;
  // Compiles an expression written in this element: its prefixes take the namespaces in scope here.
  xml::TXpExpression Compile(const std::u16string& text) const;
  // The expression, its prefixes taking the namespaces in scope at scope (by default here), compiled on its
  // first use and kept for every later run (a compile error raises each time and keeps nothing).
  const xml::TXpExpression& CompileOnce(const std::u16string& text, const xml::TXpNode* scope = nullptr) const;

 protected:
  void SetPrepared() { prepared_ = true; }
  // The text a template body writes, collected through a private filter. nonText tells whether it wrote
  // anything but text; the text inside such nodes (an element's content) counts only with withNestedText.
  std::u16string CollectText(TXpXSLContext& context, bool& nonText, bool withNestedText = false);
  bool ValidateBodyRequired(std::u16string& message) const;
  bool ValidateTopLevel(std::u16string& message) const;
  bool ValidateEmpty(std::u16string& message) const;
  bool ValidateRequired(std::u16string& message, std::initializer_list<const char16_t*> names) const;

 private:
  void ExecuteLiteral(xml::TXpElement& element, TXpXSLContext& context);
  const TXpXSLKind kind_;
  bool holdsTemplateBody_;
  bool prepared_ = false;
  mutable std::map<std::pair<const xml::TXpNode*, std::u16string>, xml::TXpExpression> compiled_;
  // The run time found by the last walk to the root, valid while no root has been bound anew since.
  mutable TXpXSLRuntime* runtimeFound_ = nullptr;
  mutable std::uint64_t runtimeBinding_ = 0;
};

// The object of this engine that node is; nullptr for any other node (and for nullptr).
TXpBaseXSLElement* XpAsXslElement(xml::TXpNode* node);
const TXpBaseXSLElement* XpAsXslElement(const xml::TXpNode* node);
// The kind of object node is; None for any other node.
TXpXSLKind XpXslKindOf(const xml::TXpNode* node);
// The style-sheet root that node is; nullptr for any other node.
TXpXSLStylesheet* XpAsStylesheet(xml::TXpNode* node);
const TXpXSLStylesheet* XpAsStylesheet(const xml::TXpNode* node);
// xsl:import and xsl:include: the elements a style-sheet module is loaded under.
constexpr bool XpLoadsModule(TXpXSLKind kind) { return kind == TXpXSLKind::Import || kind == TXpXSLKind::Include; }

// Creates "xsl:" elements as instruction objects and "fo:" elements as formatting objects.
class TXpXSLElementFactory : public xml::TXpElementFactory {
 public:
  xml::Ref<xml::TXpElement> CreateElement(const std::u16string& name) override;
  static bool IsInstructionName(const std::u16string& name);
};

// Registers the factory under "dovodoz" on first call; documents created afterwards take it.
void XpRegisterXslElementFactory();

}  // namespace wendrel::xslt
