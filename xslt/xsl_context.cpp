/*
 * Keeps the run-time stacks of a transformation: variable frames chained through OuterFrame, saved
 * node lists, and the style-sheet nodes being executed. Popped frames are emptied and parked in
 * spareFrames_ for the next PushScope to reuse. Every Pop returns quietly on an empty stack.
 */
#include "xslt/xsl_context_detail.h"

#include <stdexcept>

#include "xml/utf8_text.h"
#include "xslt/xsl_messages.h"

namespace wendrel::xslt {

TXpXSLContext::~TXpXSLContext() {
  // Frames are unlinked one by one so that a deep chain of invocations never recurses on destruction.
  while (topFrame_) topFrame_ = std::move(topFrame_->OuterFrame);
}

void TXpXSLContext::PushScope(TXpParamList params) {
  std::unique_ptr<TXpVarBindings> frame;
  if (spareFrames_.empty()) {
    frame = std::make_unique<TXpVarBindings>();
  } else {
    frame = std::move(spareFrames_.back());
    spareFrames_.pop_back();
  }
  // A null value is left out, so FindPassedParam treats it as not passed. A repeated name keeps
  // its first value.
  for (auto& [name, value] : params)
    if (value) frame->PassedParams.try_emplace(name, std::move(value));
  frame->OuterFrame = std::move(topFrame_);
  topFrame_ = std::move(frame);
}

void TXpXSLContext::PopScope() {
  if (!topFrame_) return;
  std::unique_ptr<TXpVarBindings> frame = std::move(topFrame_);
  topFrame_ = std::move(frame->OuterFrame);
  // The emptied frame keeps its tables' storage for the next invocation: a template runs once per node.
  for (std::size_t i = 0; i < frame->OpenInnerScopes; ++i) frame->InnerScopes[i].clear();
  frame->OpenInnerScopes = 0;
  frame->PassedParams.clear();
  frame->Values.clear();
  spareFrames_.push_back(std::move(frame));
}

void TXpXSLContext::PushInnerScope() {
  if (!topFrame_) return;
  TXpVarBindings& frame = *topFrame_;
  // An empty closed table past the open ones is reused; a new table is added only when every table
  // is open.
  if (frame.OpenInnerScopes == frame.InnerScopes.size()) frame.InnerScopes.emplace_back();
  ++frame.OpenInnerScopes;
}

void TXpXSLContext::PopInnerScope() {
  if (!topFrame_ || topFrame_->OpenInnerScopes == 0) return;
  TXpVariableTable& closed = topFrame_->InnerScopes[--topFrame_->OpenInnerScopes];
  // Clearing keeps every table past OpenInnerScopes empty, so PushInnerScope can reuse it as it
  // is.
  if (!closed.empty()) closed.clear();
}

void TXpXSLContext::BindVariable(const std::u16string& name, std::unique_ptr<xml::TXpValue> value) {
  if (!topFrame_) throw std::logic_error(xml::XpToUtf8(XslMessageText(XslMessage::LocalBindingsMissing)));
  const std::size_t open = topFrame_->OpenInnerScopes;
  TXpVariableTable& scope = open == 0 ? topFrame_->Values : topFrame_->InnerScopes[open - 1];
  scope.try_emplace(name, std::move(value));
}

const xml::TXpValue* TXpXSLContext::FindVariable(const std::u16string& name) const {
  if (topFrame_) {
    // Inner scopes are searched innermost first, so an inner binding hides an outer one; passed
    // parameters and caller frames are never searched.
    for (std::size_t open = topFrame_->OpenInnerScopes; open > 0; --open) {
      const TXpVariableTable& scope = topFrame_->InnerScopes[open - 1];
      if (const auto found = scope.find(name); found != scope.end()) return found->second.get();
    }
    if (const auto found = topFrame_->Values.find(name); found != topFrame_->Values.end()) return found->second.get();
  }
  if (Globals)
    if (const auto found = Globals->find(name); found != Globals->end()) return found->second.get();
  return nullptr;
}

const xml::TXpValue* TXpXSLContext::FindPassedParam(const std::u16string& name) const {
  if (!topFrame_) return nullptr;
  const auto found = topFrame_->PassedParams.find(name);
  return found == topFrame_->PassedParams.end() ? nullptr : found->second.get();
}

void TXpXSLContext::PushNodeList(xml::TXpNodeList* list) {
  savedNodeLists_.push_back(CurrentNodeList);
  CurrentNodeList = list;
}

void TXpXSLContext::PopNodeList() {
  if (savedNodeLists_.empty()) return;
  CurrentNodeList = savedNodeLists_.back();
  savedNodeLists_.pop_back();
}

void TXpXSLContext::PushCurrentNode(xml::TXpNode* node) { instructionStack_.emplace_back(node); }

void TXpXSLContext::PopCurrentNode() {
  if (!instructionStack_.empty()) instructionStack_.pop_back();
}

xml::TXpNode* TXpXSLContext::GetCurrentNode() const {
  return instructionStack_.empty() ? nullptr : instructionStack_.back().get();
}

std::u16string TrimChar(const std::u16string& text, char16_t ch, bool atStart, bool atEnd) {
  std::size_t first = 0;
  std::size_t last = text.size();
  // The end is trimmed first and the start only up to it. For "--" with ch '-', last drops to 0
  // and the result is empty.
  if (atEnd)
    while (last > first && text[last - 1] == ch) --last;
  if (atStart)
    while (first < last && text[first] == ch) ++first;
  return text.substr(first, last - first);
}

void AppendChar(std::u16string& text, char16_t ch) { text.push_back(ch); }

}  // namespace wendrel::xslt
