// Compiles arbitrary match patterns and tests each against every node of one fixed document. Every failure
// must be one of the library's exceptions, and every default priority one of 0, 0.5, -0.25 and -0.5.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "xml/character_data.h"
#include "xml/document.h"
#include "xml/element.h"
#include "xml/exceptions.h"
#include "xml/named_node_map.h"
#include "xml/utf8_text.h"
#include "xslt/pattern_detail.h"

namespace {

using namespace wendrel::xml;
using wendrel::xslt::TXpPattern;
using wendrel::xslt::TXpPatternMaker;

// Longer patterns, or more nested predicates, only take longer without reaching new code.
constexpr std::size_t kMaxPatternBytes = 200;
constexpr std::size_t kMaxBrackets = 4;

Ref<TXpDocument> BuildDocument() {
  Ref<TXpDocument> doc = MakeRef<TXpDocument>();
  Ref<TXpElement> root = doc->CreateElement(u"doc");
  root->SetAttribute(u"xmlns:p", u"urn:p");
  doc->AppendChild(root);
  for (int i = 1; i <= 3; ++i) {
    TXpElement* item = root->CreateChildElement(u"item");
    item->SetAttribute(u"id", std::u16string(u"i") + char16_t(u'0' + i));
    TXpElement* inner = item->CreateChildElement(u"a");
    inner->CreateChildElement(u"item")->CreateChildText(u"t");
  }
  root->AppendChild(doc->CreateComment(u"note"));
  root->AppendChild(doc->CreateProcessingInstruction(u"pi", u"data"));
  root->CreateChildElement(u"p:x")->SetAttribute(u"p:a", u"v");
  return doc;
}

std::vector<TXpNode*> AllNodes(TXpDocument& doc) {
  std::vector<TXpNode*> nodes;
  std::vector<TXpNode*> pending{&doc};
  while (!pending.empty()) {
    TXpNode* node = pending.back();
    pending.pop_back();
    nodes.push_back(node);
    if (node->Attributes())
      for (const auto& attribute : *node->Attributes()) nodes.push_back(attribute.get());
    for (const auto& child : node->ChildNodes()) pending.push_back(child.get());
  }
  return nodes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Ref<TXpDocument> doc = BuildDocument();
  static const std::vector<TXpNode*> nodes = AllNodes(*doc);
  if (size > kMaxPatternBytes) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '[')) > kMaxBrackets) return 0;
  try {
    std::unique_ptr<TXpPattern> pattern = TXpPatternMaker().MakePattern(XpFromUtf8(bytes), doc->GetDocumentElement());
    for (TXpNode* node : nodes) {
      (void)pattern->Matches(node);
      const double priority = pattern->DefaultPriority();
      if (priority != 0 && priority != 0.5 && priority != -0.5 && priority != -0.25) std::abort();
    }
  } catch (const EXpException& error) {
    // Malformed patterns and failing predicates are reported as exceptions: expected for arbitrary input. Each
    // one says what went wrong.
    if (error.Message().empty()) std::abort();
  }
  return 0;
}
