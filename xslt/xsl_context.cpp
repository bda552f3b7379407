#include "xslt/xsl_context.h"

#include <stdexcept>

#include "xml/utf8_text.h"
#include "xslt/xsl_messages.h"

namespace wendrel::xslt {

TXpXSLContext::~TXpXSLContext() {
  // Frames are unlinked one by one so that a deep chain of invocations never recurses on destruction.
  while (FTopFrame) FTopFrame = std::move(FTopFrame->OuterFrame);
}

void TXpXSLContext::PushScope(TXpParamList params) {
  std::unique_ptr<TXpVarBindings> frame;
  if (FSpareFrames.empty()) {
    frame = std::make_unique<TXpVarBindings>();
  } else {
    frame = std::move(FSpareFrames.back());
    FSpareFrames.pop_back();
  }
  for (auto& [name, value] : params)
    if (value) frame->PassedParams.try_emplace(name, std::move(value));
  frame->OuterFrame = std::move(FTopFrame);
  FTopFrame = std::move(frame);
}

void TXpXSLContext::PopScope() {
  if (!FTopFrame) return;
  std::unique_ptr<TXpVarBindings> frame = std::move(FTopFrame);
  FTopFrame = std::move(frame->OuterFrame);
  // The emptied frame keeps its tables' storage for the next invocation: a template runs once per node.
  frame->InnerScopes.clear();
  frame->PassedParams.clear();
  frame->Values.clear();
  FSpareFrames.push_back(std::move(frame));
}

void TXpXSLContext::PushInnerScope() {
  if (FTopFrame) FTopFrame->InnerScopes.emplace_back();
}

void TXpXSLContext::PopInnerScope() {
  if (FTopFrame && !FTopFrame->InnerScopes.empty()) FTopFrame->InnerScopes.pop_back();
}

void TXpXSLContext::BindVariable(const std::u16string& name, std::unique_ptr<xml::TXpValue> value) {
  if (!FTopFrame) throw std::logic_error(xml::XpToUtf8(XslMessageText(XslMessage::LocalBindingsMissing)));
  TXpVariableTable& scope = FTopFrame->InnerScopes.empty() ? FTopFrame->Values : FTopFrame->InnerScopes.back();
  scope.try_emplace(name, std::move(value));
}

const xml::TXpValue* TXpXSLContext::FindVariable(const std::u16string& name) const {
  if (FTopFrame) {
    for (auto scope = FTopFrame->InnerScopes.rbegin(); scope != FTopFrame->InnerScopes.rend(); ++scope)
      if (const auto found = scope->find(name); found != scope->end()) return found->second.get();
    if (const auto found = FTopFrame->Values.find(name); found != FTopFrame->Values.end()) return found->second.get();
  }
  if (Globals)
    if (const auto found = Globals->find(name); found != Globals->end()) return found->second.get();
  return nullptr;
}

const xml::TXpValue* TXpXSLContext::FindPassedParam(const std::u16string& name) const {
  if (!FTopFrame) return nullptr;
  const auto found = FTopFrame->PassedParams.find(name);
  return found == FTopFrame->PassedParams.end() ? nullptr : found->second.get();
}

void TXpXSLContext::PushNodeList(xml::TXpNodeList* list) {
  FSavedNodeLists.push_back(CurrentNodeList);
  CurrentNodeList = list;
}

void TXpXSLContext::PopNodeList() {
  if (FSavedNodeLists.empty()) return;
  CurrentNodeList = FSavedNodeLists.back();
  FSavedNodeLists.pop_back();
}

void TXpXSLContext::PushCurrentNode(xml::TXpNode* node) { FInstructionStack.emplace_back(node); }

void TXpXSLContext::PopCurrentNode() {
  if (!FInstructionStack.empty()) FInstructionStack.pop_back();
}

xml::TXpNode* TXpXSLContext::GetCurrentNode() const {
  return FInstructionStack.empty() ? nullptr : FInstructionStack.back().get();
}

std::u16string TrimChar(const std::u16string& text, char16_t ch, bool atStart, bool atEnd) {
  std::size_t first = 0;
  std::size_t last = text.size();
  if (atEnd)
    while (last > first && text[last - 1] == ch) --last;
  if (atStart)
    while (first < last && text[first] == ch) ++first;
  return text.substr(first, last - first);
}

void AppendChar(std::u16string& text, char16_t ch) { text.push_back(ch); }

}  // namespace wendrel::xslt
