#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "xml/node.h"
#include "xml/node_list.h"
#include "xml/ref.h"
#include "xml/xpath_value.h"

namespace wendrel::xslt {

class TXpXSLTemplate;

// Name to value; the table owns its values.
using TXpVariableTable = std::unordered_map<std::u16string, std::unique_ptr<xml::TXpValue>>;
// Parameter values handed to a template, computed in the caller's scope before the template's frame opens.
using TXpParamList = std::vector<std::pair<std::u16string, std::unique_ptr<xml::TXpValue>>>;

// One variable frame (a template invocation) with the inner scopes opened inside it (a for-each iteration,
// a sort, a template body nested in an instruction).
class TXpVarBindings {
 public:
  TXpVariableTable Values;        // the frame's own bindings
  TXpVariableTable PassedParams;  // with-param values the caller handed over
  // The open inner scopes are InnerScopes[0, OpenInnerScopes), innermost last. The tables after them are
  // closed scopes kept empty for reuse: a template body opens and closes one for every node it runs on.
  std::vector<TXpVariableTable> InnerScopes;
  std::size_t OpenInnerScopes = 0;
  std::unique_ptr<TXpVarBindings> OuterFrame;  // the caller's frame
};

// The run-time context of one transformation: the XSLT current node and node list, the style-sheet nodes
// being executed, the current template and the variable scopes. Variable scoping is lexical: a template sees
// its own frame (inner scopes innermost first, then the frame) and the globals, never its caller's variables.
class TXpXSLContext {
 public:
  TXpXSLContext() = default;
  ~TXpXSLContext();
  TXpXSLContext(const TXpXSLContext&) = delete;
  TXpXSLContext& operator=(const TXpXSLContext&) = delete;

  // The node current() answers and templates and for-each make current.
  xml::TXpNode* CurrentNode = nullptr;
  // The list position() and last() refer to (borrowed from whoever pushed it).
  xml::TXpNodeList* CurrentNodeList = nullptr;
  // The current node's place in CurrentNodeList, from 1.
  std::size_t CurrentPosition = 1;
  // The template being run (xsl:apply-imports); nullptr inside for-each.
  TXpXSLTemplate* CurrentTemplate = nullptr;
  // The processor's resolved global variables and parameters (not owned).
  const TXpVariableTable* Globals = nullptr;

  // A new frame for a template invocation, holding the parameters the caller computed.
  void PushScope(TXpParamList params = {});
  void PopScope();
  // A new inner scope in the top frame.
  void PushInnerScope();
  void PopInnerScope();
  // Binds in the innermost inner scope of the top frame, or in the frame itself. A name already bound in
  // that scope keeps its first value. Without a frame: std::logic_error "Local variable bindings not
  // established.".
  void BindVariable(const std::u16string& name, std::unique_ptr<xml::TXpValue> value);
  // The visible value of a variable, nullptr when none; borrowed.
  const xml::TXpValue* FindVariable(const std::u16string& name) const;
  // The value the caller passed for a parameter of the top frame; nullptr when it passed none.
  const xml::TXpValue* FindPassedParam(const std::u16string& name) const;
  bool HasFrame() const { return topFrame_ != nullptr; }

  // Saves the current node list and makes list current; PopNodeList restores the saved one.
  void PushNodeList(xml::TXpNodeList* list);
  void PopNodeList();

  // The stack of style-sheet nodes being executed; each is held by a reference while on the stack.
  void PushCurrentNode(xml::TXpNode* node);
  void PopCurrentNode();
  xml::TXpNode* GetCurrentNode() const;

 private:
  std::unique_ptr<TXpVarBindings> topFrame_;
  std::vector<std::unique_ptr<TXpVarBindings>> spareFrames_;  // popped frames, emptied, for reuse
  std::vector<xml::TXpNodeList*> savedNodeLists_;
  std::vector<xml::Ref<xml::TXpNode>> instructionStack_;
};

// The boxed number of the number formatting code: a value and whether it was set.
class TXpDouble {
 public:
  void SetValue(double value) {
    value_ = value;
    set_ = true;
  }
  double Value() const { return value_; }
  bool IsSet() const { return set_; }

 private:
  double value_ = 0;
  bool set_ = false;
};

// text without the runs of ch at its start (atStart) and at its end (atEnd).
std::u16string TrimChar(const std::u16string& text, char16_t ch, bool atStart, bool atEnd);
void AppendChar(std::u16string& text, char16_t ch);

}  // namespace wendrel::xslt
