// The function library of the expression evaluator, with the host callbacks of the owner document.

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/text_kit.h"
#include "xml/attribute.h"
#include "xml/char_classes_detail.h"
#include "xml/document.h"
#include "xml/document_type.h"
#include "xml/dtd_nodes_detail.h"
#include "xml/element.h"
#include "xml/messages.h"
#include "xml/node.h"
#include "xml/node_walk.h"
#include "xml/xpath_axes.h"
#include "xml/xpath_evaluator.h"
#include "xml/xpath_exception_detail.h"
#include "xml/xpath_lexer.h"
#include "xml/xpath_number.h"
#include "xml/xpath_string_value_detail.h"
#include "xml/xpath_unparsed_entity_detail.h"

namespace wendrel::xml::detail {
namespace {

// Element name -> the attribute that the DTD (internal and external subset) declares of type ID for it.
std::unordered_map<std::u16string, std::u16string> DeclaredIdAttributes(const TXpDocument& document) {
  // Collects, from every attribute-list declaration of the document type, the attribute
  // definitions of type ID, keyed by the declaration's name; a document without a document type
  // answers an empty map.
  std::unordered_map<std::u16string, std::u16string> result;
  const TXpDocumentType* doctype = document.GetDocType();
  if (!doctype) return result;
  const std::unique_ptr<TXpNodeList> attlists = doctype->GetDescendants(DTD_ATTLIST_NODE, {});
  for (const auto& attlist : *attlists) {
    for (const auto& definition : attlist->ChildNodes()) {
      // Only attribute definition children count; any other child of a declaration is passed over.
      if (definition->NodeType() == DTD_ATT_DEFINITION_NODE &&
          static_cast<const TXpDTDAttDefinition&>(*definition).AttrType == atID) {
        result.emplace(attlist->NodeName(), definition->NodeName());  // the first declaration binds
      }
    }
  }
  return result;
}

// The vendor name and URL that system-property answers for xsl:vendor and xsl:vendor-url.
constexpr std::u16string_view kVendor = u"Wendrel";
constexpr std::u16string_view kVendorUrl = u"https://wendrel.org/";

// Collapses each run of whitespace to one space and drops leading and trailing whitespace, so "  a
// \n b  " gives "a b".
std::u16string NormalizeSpace(std::u16string_view text) {
  std::u16string result;
  bool pendingBlank = false;
  for (char16_t c : text) {
    if (XpIsWhitespace(c)) {
      // A blank is only pending once something has been written, which drops leading whitespace;
      // trailing whitespace never writes its pending blank because no character follows it.
      pendingBlank = !result.empty();
      continue;
    }
    if (pendingBlank) result += u' ';
    pendingBlank = false;
    result += c;
  }
  return result;
}

// Strings count characters, not UTF-16 units: a surrogate pair is one character.
std::size_t CharUnitsAt(std::u16string_view text, std::size_t i) {
  // Only a high surrogate directly followed by a low surrogate counts as one two-unit character; a
  // lone surrogate counts as a character of its own.
  const bool pair =
      i + 1 < text.size() && text[i] >= 0xD800 && text[i] <= 0xDBFF && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
  return pair ? 2 : 1;
}

// Splits text into its characters, each a view of one or two units into text, so text must outlive
// the answer.
std::vector<std::u16string_view> Characters(std::u16string_view text) {
  std::vector<std::u16string_view> chars;
  // The step uses the character just pushed, which exists because the increment only runs after
  // the body; empty text never enters the loop.
  for (std::size_t i = 0; i < text.size(); i += chars.back().size())
    chars.push_back(text.substr(i, CharUnitsAt(text, i)));
  return chars;
}

std::size_t CharacterCount(std::u16string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); i += CharUnitsAt(text, i)) ++count;
  return count;
}

// Each character of text found in from is replaced by the character at the same position in to, or
// dropped when to is shorter; for example, "bar" with "abc" and "ABC" gives "BAr", and "--aaa--"
// with "abc-" and "ABC" gives "AAA".
std::u16string Translate(std::u16string_view text, std::u16string_view from, std::u16string_view to) {
  const std::vector<std::u16string_view> fromChars = Characters(from);
  const std::vector<std::u16string_view> toChars = Characters(to);
  std::u16string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::u16string_view c = text.substr(i, CharUnitsAt(text, i));
    i += c.size();
    // std::find answers the first match, so when from repeats a character its first position
    // decides the replacement.
    const auto at = static_cast<std::size_t>(std::find(fromChars.begin(), fromChars.end(), c) - fromChars.begin());
    if (at == fromChars.size()) {
      result += c;
    } else if (at < toChars.size()) {
      result += toChars[at];
    }
  }
  return result;
}

// substring(s, start, length): the characters whose position p (from 1) satisfies
// round(start) <= p < round(start) + round(length), with NaN and infinities as IEEE arithmetic gives them.
std::u16string Substring(std::u16string_view text, double start, double length) {
  // Both bounds are rounded half up; for example, start 1.5 and length 2.6 give first 2 and end 5,
  // so "12345" yields "234".
  const double first = std::floor(start + 0.5);
  const double end = first + std::floor(length + 0.5);
  // A NaN start or length, or a start of minus infinity with an infinite length (whose sum is
  // NaN), selects nothing.
  if (std::isnan(first) || std::isnan(end)) return {};
  std::u16string result;
  double position = 1;
  for (std::size_t i = 0; i < text.size(); ++position) {
    const std::size_t units = CharUnitsAt(text, i);
    // Positions advance by characters, not units, so a surrogate pair is kept or dropped whole.
    if (position >= first && position < end) result.append(text.substr(i, units));
    i += units;
  }
  return result;
}

// Rounds half up; NaN, infinities and zeros stay, and values in [-0.5, 0) give negative zero.
double RoundHalfUp(double value) {
  // Returning zero as it is keeps the sign of a negative zero.
  if (std::isnan(value) || std::isinf(value) || value == 0) return value;
  // floor(value + 0.5) would give positive zero here, so values such as -0.3 or -0.5 answer
  // negative zero explicitly; -2.5 gives -2 and 2.5 gives 3.
  if (value < 0 && value >= -0.5) return -0.0;
  return std::floor(value + 0.5);
}

// lang(x): the nearest xml:lang equals x or starts with x followed by "-", case ignored.
bool LanguageMatches(const TXpNode* node, std::u16string_view wanted) {
  // An empty language never matches.
  if (wanted.empty()) return false;
  // An attribute takes its language from the element that holds it.
  if (node && node->NodeType() == ATTRIBUTE_NODE) node = node->ParentNode();
  for (; node && node->NodeType() == ELEMENT_NODE; node = node->ParentNode()) {
    const std::u16string language = static_cast<const TXpElement*>(node)->GetAttribute(u"xml:lang");
    // An element with no xml:lang (or an empty one) hands the question to its parent; the first
    // nonempty value decides and the walk stops there.
    if (language.empty()) continue;
    if (language.size() < wanted.size()) return false;
    if (!platform::EqualsIgnoringCase(std::u16string_view(language).substr(0, wanted.size()), wanted)) return false;
    // For example, "en-US" matches "en" because "-" follows the prefix, but "english" does not.
    return language.size() == wanted.size() || language[wanted.size()] == u'-';
  }
  return false;
}

// The local name that local-name() answers; an empty string for a null node and for text, comments
// and documents.
std::u16string LocalName(const TXpNode* node) {
  if (!node) return {};
  switch (node->NodeType()) {
    case ELEMENT_NODE:
    case ATTRIBUTE_NODE: return node->GetLocalName();
    case PROCESSING_INSTRUCTION_NODE:
    case NAMESPACE_NODE:  // named by its prefix
      return node->NodeName();
    default: return {};
  }
}

// The name that name() answers: the node name for elements, attributes, processing instructions
// and namespace nodes, and an empty string otherwise.
std::u16string QualifiedName(const TXpNode* node) {
  if (!node) return {};
  switch (node->NodeType()) {
    case ELEMENT_NODE:
    case ATTRIBUTE_NODE:
    case PROCESSING_INSTRUCTION_NODE:
    case NAMESPACE_NODE: return node->NodeName();
    default: return {};
  }
}

// Only elements and prefixed attributes have a namespace URI here; every other node answers an
// empty string.
std::u16string NamespaceUri(const TXpNode* node) {
  if (!node) return {};
  if (node->NodeType() == ELEMENT_NODE) return node->GetNamespaceURI();
  if (node->NodeType() == ATTRIBUTE_NODE) {
    // An attribute without a prefix is in no namespace, whatever the default namespace.
    return node->GetPrefix().empty() ? std::u16string() : node->GetNamespaceURI();
  }
  return {};
}

// A unique identifier for any node: "x" and the chain of child indexes from the root (x1.3.2); an
// attribute adds "a" and its index in the attribute list, a namespace node "n" and its index among the
// element's namespace nodes.
std::u16string GenerateId(const TXpNode* node) {
  if (!node) return {};
  std::u16string suffix;
  const TXpNode* current = node;
  // An attribute or namespace node is identified through the element that holds it, with a suffix
  // giving its place there.
  if (const TXpNode* parent = node->ParentNode(); parent && node->NodeType() == ATTRIBUTE_NODE) {
    const TXpNamedNodeMap* attributes = parent->Attributes();
    // The attribute's position counts from 1, so the second attribute of the element at x1.3 gives
    // "x1.3a2".
    suffix = u"a" + XpFloatToText((attributes ? attributes->IndexOf(node) : -1) + 1);
    current = parent;
  } else if (parent && node->NodeType() == NAMESPACE_NODE) {
    const TXpNodeList& namespaces = static_cast<const TXpElement*>(parent)->GetNamespaceNodes();
    suffix = u"n" + XpFloatToText(namespaces.IndexOf(node) + 1);
    current = parent;
  }
  // A document node is its own document; other nodes use their owner document's GeneratedIdPrefix,
  // and none is added without an owner.
  const TXpDocument* document =
      current->NodeType() == DOCUMENT_NODE ? static_cast<const TXpDocument*>(current) : current->GetOwnerDocument();
  const std::u16string prefix = document ? document->GeneratedIdPrefix : std::u16string();
  return prefix + u"x" + current->GetNodePosition() + suffix;
}

}  // namespace

// The list must stay alive because result node sets only borrow its nodes.
void XpEvaluator::Hold(std::unique_ptr<TXpNodeList> nodes) { heldLists_.push_back(std::move(nodes)); }

// Evaluating only the first node suffices because the number, string and name functions that use
// this read at most the first node of a node set.
XpResult XpEvaluator::ArgumentOrContext(const TXpExprNode& call, const TXpContext& context) {
  if (!call.Operands.empty()) return EvaluateFirst(*call.Operands[0], context);
  return XpResult::FromNodes({context.Node});
}

// Converts argument index to a string; the caller must ensure the call has that many operands.
std::u16string XpEvaluator::StringArgument(const TXpExprNode& call, std::size_t index, const TXpContext& context) {
  return ToString(EvaluateFirst(*call.Operands[index], context));
}

double XpEvaluator::NumberArgument(const TXpExprNode& call, std::size_t index, const TXpContext& context) {
  return ToNumber(EvaluateFirst(*call.Operands[index], context));
}

// Dispatches on the function kind fixed at compile time; arguments are evaluated here, lazily
// where only the first node or a Boolean matters, and host handlers on callbacks_ supply the
// functions that need the outside world.
XpResult XpEvaluator::CallFunction(const TXpExprNode& call, const TXpContext& context) {
  const auto& args = call.Operands;
  switch (call.FunctionKind) {
    case tkFnLast: return XpResult::FromNumber(static_cast<double>(context.Size));
    case tkFnPosition: return XpResult::FromNumber(static_cast<double>(context.Position));
    case tkFnCount:
    case tkFnSum: {
      XpNodes nodes;
      // A node set argument is required; any other kind raises the node-set-expected error.
      if (!args.empty()) {
        XpResult value = Evaluate(*args[0], context);
        if (value.Kind != vkNodeSet) ThrowExpectedNodeSet();
        nodes = std::move(value.Nodes);
      } else if (TXpNode* parent = context.Node->ParentNode()) {
        // Without an argument: the children of the context node's parent.
        for (const auto& child : parent->ChildNodes()) nodes.push_back(child.get());
      }
      if (call.FunctionKind == tkFnCount) return XpResult::FromNumber(static_cast<double>(nodes.size()));
      double sum = 0;
      // Sums the numbers read from each node's string value.
      for (const TXpNode* node : nodes) sum += XpTextToFloat(XpStringValue(*node));
      return XpResult::FromNumber(sum);
    }
    case tkFnTrue: return XpResult::FromBoolean(true);
    case tkFnFalse: return XpResult::FromBoolean(false);
    case tkNot:
    // The whole call goes to EvaluateBoolean, which can stop walking its argument as soon as the
    // answer is settled.
    case tkFnBoolean: return XpResult::FromBoolean(EvaluateBoolean(call, context));
    case tkFnNumber: return XpResult::FromNumber(ToNumber(ArgumentOrContext(call, context)));
    case tkFnString: return XpResult::FromString(ToString(ArgumentOrContext(call, context)));
    case tkFnStringLength:
      // Length counts characters, so a surrogate pair counts as 1.
      return XpResult::FromNumber(static_cast<double>(CharacterCount(ToString(ArgumentOrContext(call, context)))));
    case tkFnNormalizeSpace: return XpResult::FromString(NormalizeSpace(ToString(ArgumentOrContext(call, context))));
    case tkFnFloor: return XpResult::FromNumber(std::floor(NumberArgument(call, 0, context)));
    case tkFnCeiling: return XpResult::FromNumber(std::ceil(NumberArgument(call, 0, context)));
    case tkFnRound: return XpResult::FromNumber(RoundHalfUp(NumberArgument(call, 0, context)));
    case tkFnConcat: {
      std::u16string text;
      for (std::size_t i = 0; i < args.size(); ++i) text += StringArgument(call, i, context);
      return XpResult::FromString(std::move(text));
    }
    case tkFnContains: {
      const std::u16string text = StringArgument(call, 0, context);
      return XpResult::FromBoolean(text.find(StringArgument(call, 1, context)) != std::u16string::npos);
    }
    case tkFnStartsWith: {
      const std::u16string text = StringArgument(call, 0, context);
      return XpResult::FromBoolean(text.starts_with(StringArgument(call, 1, context)));
    }
    case tkFnSubstring: {
      const std::u16string text = StringArgument(call, 0, context);
      const double start = NumberArgument(call, 1, context);
      // Without a length every character from start on is taken.
      const double length =
          args.size() > 2 ? NumberArgument(call, 2, context) : std::numeric_limits<double>::infinity();
      return XpResult::FromString(Substring(text, start, length));
    }
    case tkFnSubstringBefore:
    case tkFnSubstringAfter: {
      const std::u16string text = StringArgument(call, 0, context);
      const std::u16string part = StringArgument(call, 1, context);
      // The first occurrence decides; an empty part is found at 0, so substring-before gives ""
      // and substring-after the whole text, and substring-after("1999/04/01", "/") gives "04/01".
      const std::size_t at = text.find(part);
      if (at == std::u16string::npos) return XpResult::FromString({});
      return XpResult::FromString(call.FunctionKind == tkFnSubstringBefore ? text.substr(0, at)
                                                                           : text.substr(at + part.size()));
    }
    case tkFnTranslate: {
      const std::u16string text = StringArgument(call, 0, context);
      const std::u16string from = StringArgument(call, 1, context);
      return XpResult::FromString(Translate(text, from, StringArgument(call, 2, context)));
    }
    case tkFnLang: return XpResult::FromBoolean(LanguageMatches(context.Node, StringArgument(call, 0, context)));
    case tkFnLocalName:
    case tkFnName:
    case tkFnNamespaceUri:
    case tkFnGenerateId: {
      XpResult value = ArgumentOrContext(call, context);
      if (value.Kind != vkNodeSet) ThrowExpectedNodeSet();
      // An empty node set gives a null node, for which each of these functions answers an empty
      // string.
      const TXpNode* first = value.Nodes.empty() ? nullptr : value.Nodes.front();
      switch (call.FunctionKind) {
        case tkFnLocalName: return XpResult::FromString(LocalName(first));
        case tkFnName: return XpResult::FromString(QualifiedName(first));
        case tkFnNamespaceUri: return XpResult::FromString(NamespaceUri(first));
        default: return XpResult::FromString(GenerateId(first));
      }
    }
    // The argument is evaluated fully, not just its first node, because every node's string value
    // contributes identifiers.
    case tkFnId: return Id(Evaluate(*args[0], context), context);
    case tkFnKey: return Key(call, context);
    case tkFnCurrent: {
      TXpNode* current = nullptr;
      // Without a handler, or when the handler sets no node, current() is an empty node set.
      if (callbacks_ && callbacks_->OnCurrentNode) callbacks_->OnCurrentNode(context.Node, current);
      return XpResult::FromNodes(current ? XpNodes{current} : XpNodes{});
    }
    case tkFnDocument: return Document(call, context);
    case tkFnUnparsedEntityUri: return UnparsedEntityUri(StringArgument(call, 0, context), context);
    case tkFnFormatNumber: {
      const std::u16string number = StringArgument(call, 0, context);
      const std::u16string pattern = StringArgument(call, 1, context);
      const std::u16string format = args.size() > 2 ? StringArgument(call, 2, context) : std::u16string();
      // Both arguments are evaluated first; without a handler the number's string comes back
      // unformatted.
      if (!callbacks_ || !callbacks_->OnFormatNumber) return XpResult::FromString(number);
      std::u16string formatted;
      callbacks_->OnFormatNumber(context.Node, number, pattern, format, formatted);
      return XpResult::FromString(std::move(formatted));
    }
    case tkFnElementAvailable: {
      const std::u16string name = StringArgument(call, 0, context);
      // Unlike most host functions this one raises an error rather than answering a default when
      // no handler is bound.
      if (!callbacks_ || !callbacks_->OnElementAvailable) {
        throw TXpXPathException(XpFormat(MessageId::NoFunctionHandler, {std::u16string_view(u"element-available")}));
      }
      bool available = false;
      callbacks_->OnElementAvailable(context.Node, name, available);
      return XpResult::FromBoolean(available);
    }
    case tkFnFunctionAvailable: {
      const std::u16string name = StringArgument(call, 0, context);
      // Built-in function names are always available; other names depend on the handler and
      // default to False.
      if (XpFunctionKind(name) != 0) return XpResult::FromBoolean(true);
      bool available = false;
      if (callbacks_ && callbacks_->OnFunctionAvailable) callbacks_->OnFunctionAvailable(context.Node, name, available);
      return XpResult::FromBoolean(available);
    }
    case tkFnSystemProperty: return SystemProperty(StringArgument(call, 0, context));
    case tkFnUnknown: return UnknownFunction(call, context);
    // A function kind not handled above yields a result of no kind.
    default: return {};
  }
}

XpResult XpEvaluator::LookUpVariable(const std::u16string& name, const TXpContext& context) {
  // A missing handler, a handler that sets no value and a value of no known kind all read as an
  // empty string.
  if (!callbacks_ || !callbacks_->OnVariableLookup) return XpResult::FromString({});
  std::unique_ptr<TXpValue> value;
  callbacks_->OnVariableLookup(context.Node, name, value);
  if (!value) return XpResult::FromString({});
  switch (value->Kind()) {
    case vkNodeSet: {
      XpNodes nodes;
      // Node pointers are copied before the value is moved into heldValues_, which keeps them
      // valid for the rest of the evaluation.
      if (const TXpNodeList* list = value->GetAsNodeList()) {
        for (const auto& node : *list) nodes.push_back(node.get());
      }
      // The value may hold the only reference to its nodes (a result tree fragment).
      heldValues_.push_back(std::move(value));
      return XpResult::FromNodes(std::move(nodes));
    }
    case vkBoolean: return XpResult::FromBoolean(value->AsBoolean());
    case vkNumber: return XpResult::FromNumber(value->AsNumber());
    case vkString: return XpResult::FromString(value->AsString());
    default: return XpResult::FromString({});
  }
}

XpResult XpEvaluator::Id(const XpResult& argument, const TXpContext& context) {
  // A node set's string values are joined with spaces; any other value is converted to one string.
  std::u16string list;
  if (argument.Kind == vkNodeSet) {
    for (const TXpNode* node : argument.Nodes) list += XpStringValue(*node) + u' ';
  } else {
    list = ToString(argument);
  }
  std::unordered_set<std::u16string_view> ids;
  std::u16string_view rest = list;
  // Splits the list at spaces, tabs, carriage returns and line feeds; the set drops duplicates,
  // and its views point into list, which outlives them.
  for (;;) {
    const std::size_t start = rest.find_first_not_of(u" \t\r\n");
    if (start == std::u16string_view::npos) break;
    // When no separator follows, npos is clamped to the end so the last token is taken whole; for
    // example "a  b" yields "a" and then "b".
    const std::size_t end = std::min(rest.find_first_of(u" \t\r\n", start), rest.size());
    ids.insert(rest.substr(start, end - start));
    rest = rest.substr(end);
  }
  // Identifiers are looked up in the context node's own document, not in the callbacks document.
  TXpDocument* document = context.Node->GetOwnerDocument();
  TXpElement* root = document ? document->GetDocumentElement() : nullptr;
  XpNodes found;
  if (!root || ids.empty()) return XpResult::FromNodes(std::move(found));
  // A DTD that declares attributes of type ID says which attribute identifies each element; a document
  // without such declarations is identified by the document's IdAttribute on every element.
  const std::unordered_map<std::u16string, std::u16string> declared = DeclaredIdAttributes(*document);
  const std::u16string& idAttribute = document->IdAttribute;
  // With neither declarations nor an IdAttribute no element can be identified, so the result is
  // empty.
  if (declared.empty() && idAttribute.empty()) return XpResult::FromNodes(std::move(found));
  auto idAttributeOf = [&](const TXpNode& element) -> const std::u16string* {
    // When declarations exist, an element whose name has none has no identifying attribute and is
    // skipped.
    if (declared.empty()) return &idAttribute;
    const auto entry = declared.find(element.NodeName());
    return entry == declared.end() ? nullptr : &entry->second;
  };
  // The document element and every element below it, in document order; the first element of an
  // identifier is the one it names.
  auto visit = [&](const TXpNode& node) {
    if (node.NodeType() != ELEMENT_NODE) return true;
    const std::u16string* name = idAttributeOf(node);
    if (!name) return true;
    const auto* attribute = static_cast<const TXpElement&>(node).GetAttributeNode(*name);
    // Erasing the identifier ensures a later element with the same value is not added again.
    if (attribute && ids.erase(attribute->NodeValue()) > 0) {
      found.push_back(const_cast<TXpNode*>(&node));  // the walk lends nodes as const; results borrow them
    }
    // Answers whether identifiers remain to be found.
    return !ids.empty();
  };
  // The root is checked here because the descendant walk starts below it; found stays in document
  // order.
  visit(*root);
  WalkDescendants(*root, visit);
  return XpResult::FromNodes(std::move(found));
}

XpResult XpEvaluator::Key(const TXpExprNode& call, const TXpContext& context) {
  // The key is identified by its name, which is the first argument; the second gives the values to
  // look up.
  const std::u16string name = StringArgument(call, 0, context);
  XpResult value = Evaluate(*call.Operands[1], context);
  TXpDocument* document = context.Node->GetOwnerDocument();
  // The OnKeyNodes handler answers lists that this evaluator does not keep, so their nodes are
  // borrowed directly; OnKeyLookup is only tried without it.
  if (callbacks_ && callbacks_->OnKeyNodes) {
    XpNodes nodes;
    auto add = [&](const std::u16string& keyValue) {
      if (const TXpNodeList* filed = callbacks_->OnKeyNodes(document, name, keyValue)) {
        for (const auto& node : *filed) nodes.push_back(node.get());
      }
    };
    if (value.Kind != vkNodeSet) {
      add(ToString(value));
      return XpResult::FromNodes(std::move(nodes));  // one list, already in document order
    }
    for (const TXpNode* node : value.Nodes) add(XpStringValue(*node));
    // Lists for several values can overlap and interleave, so they are merged into document order
    // without duplicates; one node gives one list that needs no sorting.
    if (value.Nodes.size() > 1) order_.SortUnique(nodes);
    return XpResult::FromNodes(std::move(nodes));
  }
  // With no key handler at all, key() answers an empty node set.
  if (!callbacks_ || !callbacks_->OnKeyLookup) return XpResult::FromNodes({});
  auto list = std::make_unique<TXpNodeList>();
  if (value.Kind == vkNodeSet) {
    for (const TXpNode* node : value.Nodes) {
      // Every lookup appends to the same list, which the evaluator then holds so that the borrowed
      // nodes stay valid.
      callbacks_->OnKeyLookup(document, name, XpStringValue(*node), *list);
    }
  } else {
    callbacks_->OnKeyLookup(document, name, ToString(value), *list);
  }
  XpNodes nodes;
  for (const auto& node : *list) nodes.push_back(node.get());
  Hold(std::move(list));
  // Sorting also removes nodes appended by more than one lookup.
  order_.SortUnique(nodes);
  return XpResult::FromNodes(std::move(nodes));
}

XpResult XpEvaluator::Document(const TXpExprNode& call, const TXpContext& context) {
  // The handler is checked before any argument is evaluated.
  if (!callbacks_ || !callbacks_->OnResolveDocument) {
    throw TXpXPathException(XpFormat(MessageId::NoFunctionHandler, {std::u16string_view(u"document")}));
  }
  XpResult href = Evaluate(*call.Operands[0], context);
  std::u16string base;
  const bool hasBase = call.Operands.size() > 1;
  if (hasBase) {
    XpResult baseValue = Evaluate(*call.Operands[1], context);
    // A second argument that is not a node set raises the node-set-expected error with a reason
    // naming that argument.
    if (baseValue.Kind != vkNodeSet) {
      const std::u16string reason(XpMessage(MessageId::DocumentSecondParameter));
      throw TXpXPathException(XpFormat(MessageId::NodeSetExpected, {std::u16string_view(reason)}));
    }
    // Without a node there is no base to resolve against, and so no document.
    if (baseValue.Nodes.empty()) return XpResult::FromNodes({});
    // Only the first node of the base node set gives the base URI.
    base = baseValue.Nodes.front()->GetBaseURI();
  }
  XpNodes roots;
  auto resolve = [&](const std::u16string& location, const std::u16string& baseUri) {
    TXpDocument* root = nullptr;
    callbacks_->OnResolveDocument(context.Node, location, baseUri, root);
    if (root) roots.push_back(root);
  };
  if (href.Kind == vkNodeSet) {
    for (const TXpNode* node : href.Nodes) {
      // Each node's string value is a location, resolved against the explicit base when one was
      // given, otherwise against that node's own base URI.
      resolve(XpStringValue(*node), hasBase ? base : node->GetBaseURI());
    }
  } else {
    // A string location uses the explicit base, which stays empty without a second argument.
    resolve(ToString(href), base);
  }
  // A document resolved more than once appears once, and the roots come in document order.
  order_.SortUnique(roots);
  return XpResult::FromNodes(std::move(roots));
}

XpResult XpEvaluator::UnparsedEntityUri(const std::u16string& name, const TXpContext& context) {
  // Unparsed entities are looked up in the context node's owner document.
  return XpResult::FromString(XpUnparsedEntityUri(context.Node->GetOwnerDocument(), name));
}

XpResult XpEvaluator::SystemProperty(const std::u16string& name) {
  // The three xsl properties are answered here without a handler, xsl:version as the number 1.
  if (name == u"xsl:version") return XpResult::FromNumber(1.0);
  if (name == u"xsl:vendor") return XpResult::FromString(std::u16string(kVendor));
  if (name == u"xsl:vendor-url") return XpResult::FromString(std::u16string(kVendorUrl));
  std::u16string value;
  // Any other name asks the handler and answers an empty string without one.
  if (callbacks_ && callbacks_->OnSystemProperty) callbacks_->OnSystemProperty(name, value);
  return XpResult::FromString(std::move(value));
}

XpResult XpEvaluator::UnknownFunction(const TXpExprNode& call, const TXpContext& context) {
  std::vector<std::u16string> arguments;
  // Every argument is converted to a string before the handler sees it, and the handler's answer
  // is always a string, empty when no handler is bound.
  for (std::size_t i = 0; i < call.Operands.size(); ++i) arguments.push_back(StringArgument(call, i, context));
  std::u16string result;
  if (callbacks_ && callbacks_->OnFunction) callbacks_->OnFunction(context.Node, call.Text, arguments, result);
  return XpResult::FromString(std::move(result));
}

}  // namespace wendrel::xml::detail
