// Evaluates arbitrary expressions against one fixed document. Every failure must be one of the library's
// exceptions with a message, and every node set must come back in document order without duplicates.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_set>

#include "xml/character_data.h"
#include "xml/document.h"
#include "xml/element.h"
#include "xml/exceptions.h"
#include "xml/utf8_text.h"
#include "xml/xpath_select.h"
#include "xml/xpath_value.h"

namespace {

using namespace wendrel::xml;

// Expressions longer than this, or with more nested predicates, only take longer without reaching new code:
// each level of predicates multiplies the work by the size of the document.
constexpr std::size_t kMaxExpressionBytes = 256;
constexpr std::size_t kMaxBrackets = 4;

Ref<TXpDocument> BuildDocument() {
  Ref<TXpDocument> doc = MakeRef<TXpDocument>();
  Ref<TXpElement> root = doc->CreateElement(u"feed");
  root->SetAttribute(u"xml:lang", u"en");
  root->SetAttribute(u"xmlns:p", u"urn:p");
  doc->AppendChild(root);
  for (int i = 1; i <= 3; ++i) {
    TXpElement* item = root->CreateChildElement(u"item");
    item->SetAttribute(u"id", std::u16string(u"i") + char16_t(u'0' + i));
    item->SetAttribute(u"n", std::u16string(1, char16_t(u'0' + i)));
    item->CreateChildElement(u"title")->CreateChildText(u"Title " + std::u16string(1, char16_t(u'0' + i)));
    item->CreateChildCDataSection(u"2.5");
  }
  root->AppendChild(doc->CreateComment(u"note"));
  root->AppendChild(doc->CreateProcessingInstruction(u"pi", u"data"));
  root->CreateChildElement(u"p:x")->SetAttribute(u"p:a", u"v");
  return doc;
}

void CheckNodeSet(const TXpNodeList& nodes) {
  std::unordered_set<const TXpNode*> seen;
  const TXpNode* previous = nullptr;
  for (const auto& node : nodes) {
    if (!seen.insert(node.get()).second) std::abort();  // duplicate
    // Positions exist for nodes in a child list; an attribute or namespace node stands where its element does.
    auto placed = [](const TXpNode* n) {
      const int type = n->NodeType();
      return type == ATTRIBUTE_NODE || type == NAMESPACE_NODE ? n->ParentNode() : n;
    };
    const TXpNode* here = placed(node.get());
    const TXpNode* before = previous ? placed(previous) : nullptr;
    const bool comparable = here && before && here != before && here->ParentNode() && before->ParentNode();
    // IsBeforeInDocument tells whether its argument comes first.
    if (comparable && !here->IsBeforeInDocument(before)) std::abort();  // out of document order
    previous = node.get();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Ref<TXpDocument> doc = BuildDocument();
  if (size > kMaxExpressionBytes) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '[')) > kMaxBrackets) return 0;
  const std::u16string expression = XpFromUtf8(bytes);
  try {
    std::unique_ptr<TXpValue> value = SelectValue(*doc, expression);
    if (value && value->Kind() == vkNodeSet) CheckNodeSet(*value->GetAsNodeList());
    if (value) (void)value->GetAsString();
    TXpNode& item = *doc->GetDocumentElement()->GetFirstChild();
    (void)SelectString(item, expression);
  } catch (const EXpException& error) {
    // Syntax errors and failing functions are reported as exceptions: expected for arbitrary input. Each one
    // says what went wrong.
    if (error.Message().empty()) std::abort();
  }
  return 0;
}
