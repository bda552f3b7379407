/*
 * Declares the XSLT instruction element classes, all derived from `TXpBaseXSLElement`, with their
 * validate, prepare and execute overrides. The stylesheet root carries the import precedences that
 * templates copy when they register. Apply-templates and for-each share a sortable base whose
 * `SortNodes` reads the `xsl:sort` children. Variable, param and with-param share `TXpXSLBaseVar`,
 * which compiles the select or runs the body into a fragment. Top-level declarations do their work
 * in `Prepare`, and import/include mergers own the loaded module sheet.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "xml/node_sorter.h"
#include "xslt/pattern_detail.h"
#include "xslt/xsl_element.h"

namespace wendrel::xslt {

// The root of a style sheet: holds the run time it is bound to and its import precedence.
class TXpXSLStylesheet : public TXpBaseXSLElement {
 public:
  // Every root is built with the Stylesheet kind.
  explicit TXpXSLStylesheet(std::u16string name)
      : TXpBaseXSLElement(std::move(name), TXpXSLBody::Parts, TXpXSLKind::Stylesheet) {}
  bool Validate(TXpXSLContext& context, std::u16string& message) override;
  void Prepare(TXpXSLContext& context) override;
  // Running the root runs its children in document order.
  void Execute(TXpXSLContext& context) override { ExecuteChildren(context); }
  // Used by `Prepare` to pass over comments, PIs and whitespace text.
  bool IsSkippedNode(const xml::TXpNode* node) const;
  // Loads every module this sheet imports or includes, and the modules below them, and settles the import
  // precedences before anything registers: a sheet ranks above all it imports, and an included sheet ranks
  // with the sheet that includes it. ImportPrecedence is the first free precedence on entry and the next free
  // one on return.
  void LoadModules(TXpXSLContext& context);
  // Binds this root to a processor's run time for the transformations to come.
  void BindRuntime(TXpXSLRuntime* runtime);
  // Null until `BindRuntime` is called.
  TXpXSLRuntime* BoundRuntime() const { return runtime_; }
  // Counts every binding: an element's cached run time is good only while the count is unchanged.
  static std::uint64_t RuntimeBindings();
  // Rank of this sheet's templates: higher wins, and imports receive lower values. Included
  // modules have theirs overwritten with the including sheet's values.
  int ImportPrecedence = 0;
  // The lowest precedence among the templates this sheet imports: xsl:apply-imports looks from here up to
  // below ImportPrecedence.
  int LowestImportedPrecedence = 0;

 private:
  // Copies both precedences into every included module, recursively; imported modules are left
  // alone.
  void ShareRankWithIncludes();
  TXpXSLRuntime* runtime_ = nullptr;
};
// Keeps all root behaviour, including the Stylesheet kind, and only adds its own type.
class TXpXSLTransform : public TXpXSLStylesheet {
 public:
  using TXpXSLStylesheet::TXpXSLStylesheet;
};

// Registers one entry with the template manager when prepared; executing it runs the body.
class TXpXSLTemplate : public TXpBaseXSLElement {
 public:
  explicit TXpXSLTemplate(std::u16string name)
      : TXpBaseXSLElement(std::move(name), TXpXSLBody::Template, TXpXSLKind::Template) {}
  bool Validate(TXpXSLContext& context, std::u16string& message) override;
  void Prepare(TXpXSLContext& context) override;
  void Execute(TXpXSLContext& context) override;
  // Empty unless a mode attribute was given; set in `Prepare`.
  const std::u16string& Mode() const { return mode_; }

 private:
  // Owned here while the registered entry points at it, so the template must outlive the manager's
  // use of the entry.
  std::unique_ptr<TXpPattern> pattern_;
  std::u16string mode_;
};

// Base of apply-templates and for-each: the sort keys of the xsl:sort children.
class TXpSortableXSLElement : public TXpBaseXSLElement {
 public:
  using TXpBaseXSLElement::TXpBaseXSLElement;
  xml::TXpSortKeyDefinitions SortKeys;
  std::vector<const class TXpXSLSort*> Sorts;

 protected:
  // The nodes in sorted order; nullptr when they keep their order (no key, or fewer than two nodes).
  std::unique_ptr<xml::TXpNodeList> SortNodes(TXpXSLContext& context, const xml::TXpNodeList& nodes);
  // The compiled select. For-each always fills it; apply-templates fills it only when its select
  // is present.
  xml::TXpExpression select_;
};

class TXpXSLApplyTemplates : public TXpSortableXSLElement {
 public:
  explicit TXpXSLApplyTemplates(std::u16string name)
      : TXpSortableXSLElement(std::move(name), TXpXSLBody::Parts, TXpXSLKind::ApplyTemplates) {}
  bool Validate(TXpXSLContext& context, std::u16string& message) override;
  void Prepare(TXpXSLContext& context) override;
  void Execute(TXpXSLContext& context) override;

 private:
  // The resolved mode passed to the runtime, so only templates of the same mode are matched.
  std::u16string mode_;
  // Chooses between evaluating `select_` and taking the current node's children.
  bool hasSelect_ = false;
};

class TXpXSLForEach : public TXpSortableXSLElement {
 public:
  explicit TXpXSLForEach(std::u16string name)
      : TXpSortableXSLElement(std::move(name), TXpXSLBody::Template, TXpXSLKind::ForEach) {}
  bool Validate(TXpXSLContext& context, std::u16string& message) override;
  void Prepare(TXpXSLContext& context) override;
  void Execute(TXpXSLContext& context) override;
};

class TXpXSLSort : public TXpBaseXSLElement {
 public:
  explicit TXpXSLSort(std::u16string name) : TXpBaseXSLElement(std::move(name), TXpXSLBody::Parts, TXpXSLKind::Sort) {}
  bool Validate(TXpXSLContext& context, std::u16string& message) override;
  // No attribute work happens here; the values are read in `MakeKey`, where attribute value
  // templates can expand.
  void Prepare(TXpXSLContext& context) override {
    TXpBaseXSLElement::Prepare(context);
    SetPrepared();
  }
  // A sort does nothing by itself; its parent reads it through `SortNodes`.
  void Execute(TXpXSLContext&) override {}
  // The key of this element with its attribute value templates expanded at the current node.
  xml::TXpSortKeyDefinition MakeKey(TXpXSLContext& context) const;
};

// xsl:variable, xsl:param and xsl:with-param.
class TXpXSLBaseVar : public TXpBaseXSLElement {
 public:
  // The kind tells apart variable, param and with-param, which decides global registration and how
  // the base treats the element.
  TXpXSLBaseVar(std::u16string name, TXpXSLKind kind)
      : TXpBaseXSLElement(std::move(name), TXpXSLBody::Template, kind) {}
  bool Validate(TXpXSLContext& context, std::u16string& message) override;
  void Prepare(TXpXSLContext& context) override;
  // The value: the select expression's, or the result tree fragment of the body.
  std::unique_ptr<xml::TXpValue> EvaluateValue(TXpXSLContext& context);
  const std::u16string& VarName() const { return varName_; }

 protected:
  // The resolved name used for binding and for matching passed parameters.
  std::u16string varName_;
  xml::TXpExpression select_;
  // Set in `Prepare`; when false, the value comes from the body or is the empty string.
  bool hasSelect_ = false;
};
class TXpXSLVariable : public TXpXSLBaseVar {
 public:
  explicit TXpXSLVariable(std::u16string name) : TXpXSLBaseVar(std::move(name), TXpXSLKind::Variable) {}
  bool Validate(TXpXSLContext& context, std::u16string& message) override;
  void Execute(TXpXSLContext& context) override;
};
class TXpXSLParam : public TXpXSLBaseVar {
 public:
  explicit TXpXSLParam(std::u16string name) : TXpXSLBaseVar(std::move(name), TXpXSLKind::Param) {}
  bool Validate(TXpXSLContext& context, std::u16string& message) override;
  void Execute(TXpXSLContext& context) override;
};
class TXpXSLWithParam : public TXpXSLBaseVar {
 public:
  explicit TXpXSLWithParam(std::u16string name) : TXpXSLBaseVar(std::move(name), TXpXSLKind::WithParam) {}
  bool Validate(TXpXSLContext& context, std::u16string& message) override;
  // A with-param is evaluated by its caller through `XpEvaluateWithParams`, never by being
  // executed.
  void Execute(TXpXSLContext&) override {}
};

// The with-param values of an apply-templates or call-template, computed in the caller's context.
TXpParamList XpEvaluateWithParams(TXpBaseXSLElement& caller, TXpXSLContext& context);

// Executing it hands control to the runtime's `ApplyImports`.
class TXpXSLApplyImports : public TXpBaseXSLElement {
 public:
  explicit TXpXSLApplyImports(std::u16string name)
      : TXpBaseXSLElement(std::move(name), TXpXSLBody::Parts, TXpXSLKind::ApplyImports) {}
  bool Validate(TXpXSLContext& context, std::u16string& message) override;
  void Execute(TXpXSLContext& context) override;
};
class TXpXSLAttribute : public TXpBaseXSLElement {
 public:
  explicit TXpXSLAttribute(std::u16string name)
      : TXpBaseXSLElement(std::move(name), TXpXSLBody::Template, TXpXSLKind::Attribute) {}
  bool Validate(TXpXSLContext& context, std::u16string& message) override;
  void Execute(TXpXSLContext& context) override;
};
// The with-param values are evaluated before the runtime call, in the caller's context.
class TXpXSLCallTemplate : public TXpBaseXSLElement {
 public:
  explicit TXpXSLCallTemplate(std::u16string name)
      : TXpBaseXSLElement(std::move(name), TXpXSLBody::Template, TXpXSLKind::CallTemplate) {}
  bool Validate(TXpXSLContext& context, std::u16string& message) override;
  void Execute(TXpXSLContext& context) override;
};
// Runs at most one branch: the first true when, or else the otherwise.
class TXpXSLChoose : public TXpBaseXSLElement {
 public:
  explicit TXpXSLChoose(std::u16string name)
      : TXpBaseXSLElement(std::move(name), TXpXSLBody::Template, TXpXSLKind::Choose) {}
  bool Validate(TXpXSLContext& context, std::u16string& message) override;
  void Execute(TXpXSLContext& context) override;
};
class TXpXSLComment : public TXpBaseXSLElement {
 public:
  explicit TXpXSLComment(std::u16string name)
      : TXpBaseXSLElement(std::move(name), TXpXSLBody::Template, TXpXSLKind::Comment) {}
  bool Validate(TXpXSLContext& context, std::u16string& message) override;
  void Execute(TXpXSLContext& context) override;
};
class TXpXSLCopy : public TXpBaseXSLElement {
 public:
  explicit TXpXSLCopy(std::u16string name)
      : TXpBaseXSLElement(std::move(name), TXpXSLBody::Template, TXpXSLKind::Copy) {}
  bool Validate(TXpXSLContext& context, std::u16string& message) override;
  void Execute(TXpXSLContext& context) override;
};
class TXpXSLCopyOf : public TXpBaseXSLElement {
 public:
  explicit TXpXSLCopyOf(std::u16string name)
      : TXpBaseXSLElement(std::move(name), TXpXSLBody::Parts, TXpXSLKind::CopyOf) {}
  bool Validate(TXpXSLContext& context, std::u16string& message) override;
  void Execute(TXpXSLContext& context) override;
};
class TXpXSLElement : public TXpBaseXSLElement {
 public:
  explicit TXpXSLElement(std::u16string name)
      : TXpBaseXSLElement(std::move(name), TXpXSLBody::Template, TXpXSLKind::Element) {}
  bool Validate(TXpXSLContext& context, std::u16string& message) override;
  void Execute(TXpXSLContext& context) override;
};
class TXpXSLFallback : public TXpBaseXSLElement {
 public:
  explicit TXpXSLFallback(std::u16string name)
      : TXpBaseXSLElement(std::move(name), TXpXSLBody::Template, TXpXSLKind::Fallback) {}
  bool Validate(TXpXSLContext& context, std::u16string& message) override;
  void Execute(TXpXSLContext& context) override;
};
class TXpXSLIf : public TXpBaseXSLElement {
 public:
  explicit TXpXSLIf(std::u16string name) : TXpBaseXSLElement(std::move(name), TXpXSLBody::Template, TXpXSLKind::If) {}
  bool Validate(TXpXSLContext& context, std::u16string& message) override;
  void Execute(TXpXSLContext& context) override;
};
// When terminate is "yes", the message is delivered and the run stops with an exception.
class TXpXSLMessage : public TXpBaseXSLElement {
 public:
  explicit TXpXSLMessage(std::u16string name)
      : TXpBaseXSLElement(std::move(name), TXpXSLBody::Template, TXpXSLKind::Message) {}
  bool Validate(TXpXSLContext& context, std::u16string& message) override;
  void Execute(TXpXSLContext& context) override;
};
class TXpXSLNumber : public TXpBaseXSLElement {
 public:
  explicit TXpXSLNumber(std::u16string name)
      : TXpBaseXSLElement(std::move(name), TXpXSLBody::Parts, TXpXSLKind::Number) {}
  bool Validate(TXpXSLContext& context, std::u16string& message) override;
  void Execute(TXpXSLContext& context) override;
};
class TXpXSLOtherwise : public TXpBaseXSLElement {
 public:
  explicit TXpXSLOtherwise(std::u16string name)
      : TXpBaseXSLElement(std::move(name), TXpXSLBody::Template, TXpXSLKind::Otherwise) {}
  bool Validate(TXpXSLContext& context, std::u16string& message) override;
  void Execute(TXpXSLContext& context) override;
};
// The name is expanded at run time, then checked before the body text is collected.
class TXpXSLProcessingInstruction : public TXpBaseXSLElement {
 public:
  explicit TXpXSLProcessingInstruction(std::u16string name)
      : TXpBaseXSLElement(std::move(name), TXpXSLBody::Template, TXpXSLKind::ProcessingInstruction) {}
  bool Validate(TXpXSLContext& context, std::u16string& message) override;
  void Execute(TXpXSLContext& context) override;
};
// Outputs its single text or CDATA child, optionally unescaped.
class TXpXSLText : public TXpBaseXSLElement {
 public:
  explicit TXpXSLText(std::u16string name) : TXpBaseXSLElement(std::move(name), TXpXSLBody::Parts, TXpXSLKind::Text) {}
  bool Validate(TXpXSLContext& context, std::u16string& message) override;
  void Execute(TXpXSLContext& context) override;
};
// Outputs the select's string value as a new text node; empty strings produce nothing.
class TXpXSLValueOf : public TXpBaseXSLElement {
 public:
  explicit TXpXSLValueOf(std::u16string name)
      : TXpBaseXSLElement(std::move(name), TXpXSLBody::Parts, TXpXSLKind::ValueOf) {}
  bool Validate(TXpXSLContext& context, std::u16string& message) override;
  void Execute(TXpXSLContext& context) override;
};
class TXpXSLWhen : public TXpBaseXSLElement {
 public:
  explicit TXpXSLWhen(std::u16string name)
      : TXpBaseXSLElement(std::move(name), TXpXSLBody::Template, TXpXSLKind::When) {}
  bool Validate(TXpXSLContext& context, std::u16string& message) override;
  void Execute(TXpXSLContext& context) override;
};

// Top-level declarations: registered with their manager when prepared; executing them does nothing.
class TXpXSLDecimalFormat : public TXpBaseXSLElement {
 public:
  explicit TXpXSLDecimalFormat(std::u16string name)
      : TXpBaseXSLElement(std::move(name), TXpXSLBody::Parts, TXpXSLKind::DecimalFormat) {}
  bool Validate(TXpXSLContext& context, std::u16string& message) override;
  void Prepare(TXpXSLContext& context) override;
  // Empty because the declaration's effect is registered in `Prepare`.
  void Execute(TXpXSLContext&) override {}
};
class TXpXSLKey : public TXpBaseXSLElement {
 public:
  explicit TXpXSLKey(std::u16string name) : TXpBaseXSLElement(std::move(name), TXpXSLBody::Parts, TXpXSLKind::Key) {}
  bool Validate(TXpXSLContext& context, std::u16string& message) override;
  void Prepare(TXpXSLContext& context) override;
  void Execute(TXpXSLContext&) override {}
};
class TXpXSLNamespaceAlias : public TXpBaseXSLElement {
 public:
  explicit TXpXSLNamespaceAlias(std::u16string name)
      : TXpBaseXSLElement(std::move(name), TXpXSLBody::Parts, TXpXSLKind::NamespaceAlias) {}
  bool Validate(TXpXSLContext& context, std::u16string& message) override;
  void Prepare(TXpXSLContext& context) override;
  void Execute(TXpXSLContext&) override {}
};
class TXpXSLOutput : public TXpBaseXSLElement {
 public:
  explicit TXpXSLOutput(std::u16string name)
      : TXpBaseXSLElement(std::move(name), TXpXSLBody::Parts, TXpXSLKind::Output) {}
  bool Validate(TXpXSLContext& context, std::u16string& message) override;
  void Prepare(TXpXSLContext& context) override;
  void Execute(TXpXSLContext&) override {}
};
class TXpXSLWhitespaceControl : public TXpBaseXSLElement {
 public:
  // One class serves both whitespace declarations; the kind passed by the subclasses tells them
  // apart.
  TXpXSLWhitespaceControl(std::u16string name, TXpXSLKind kind)
      : TXpBaseXSLElement(std::move(name), TXpXSLBody::Parts, kind) {}
  bool Validate(TXpXSLContext& context, std::u16string& message) override;
  void Prepare(TXpXSLContext& context) override;
  void Execute(TXpXSLContext&) override {}
};

// xsl:import and xsl:include: the module's tree is loaded under the element, then prepared with the rest.
class TXpXSLMerger : public TXpBaseXSLElement {
 public:
  TXpXSLMerger(std::u16string name, TXpXSLKind kind) : TXpBaseXSLElement(std::move(name), TXpXSLBody::Parts, kind) {}
  bool Validate(TXpXSLContext& context, std::u16string& message) override;
  // Loads the module (once) with the modules below it and moves the including sheet's precedence past it.
  void LoadModule(TXpXSLContext& context);
  void Prepare(TXpXSLContext& context) override;
  void Execute(TXpXSLContext&) override {}
  // Null until `LoadModule` has run; `ShareRankWithIncludes` skips includes still holding null.
  TXpXSLStylesheet* Module() const { return module_; }

 private:
  // The loaded root sheet of the module.
  TXpXSLStylesheet* module_ = nullptr;
};

class TXpXSLStripSpace : public TXpXSLWhitespaceControl {
 public:
  explicit TXpXSLStripSpace(std::u16string name) : TXpXSLWhitespaceControl(std::move(name), TXpXSLKind::StripSpace) {}
};
class TXpXSLPreserveSpace : public TXpXSLWhitespaceControl {
 public:
  explicit TXpXSLPreserveSpace(std::u16string name)
      : TXpXSLWhitespaceControl(std::move(name), TXpXSLKind::PreserveSpace) {}
};
// Imported modules rank below the importing sheet and keep their own precedences.
class TXpXSLImport : public TXpXSLMerger {
 public:
  explicit TXpXSLImport(std::u16string name) : TXpXSLMerger(std::move(name), TXpXSLKind::Import) {}
};
// Included modules take the including sheet's precedences through `ShareRankWithIncludes`.
class TXpXSLInclude : public TXpXSLMerger {
 public:
  explicit TXpXSLInclude(std::u16string name) : TXpXSLMerger(std::move(name), TXpXSLKind::Include) {}
};

class TXpXSLAttributeSet : public TXpBaseXSLElement {
 public:
  explicit TXpXSLAttributeSet(std::u16string name)
      : TXpBaseXSLElement(std::move(name), TXpXSLBody::Template, TXpXSLKind::AttributeSet) {}
  bool Validate(TXpXSLContext& context, std::u16string& message) override;
  void Prepare(TXpXSLContext& context) override;
  void Execute(TXpXSLContext& context) override;
};

}  // namespace wendrel::xslt
