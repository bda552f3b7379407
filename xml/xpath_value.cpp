/*
 * Implements the tagged value of an expression. Each setter goes through Reset, so only the field
 * matching the kind carries data. The conversion getters switch on that kind to apply the
 * expression language's rules. A node set is held as an owned copy of a list, and Clone copies it
 * again, so two values never share a list.
 */
#include "xml/xpath_value.h"

#include <cmath>
#include <limits>

#include "xml/node.h"
#include "xml/xpath_number.h"
#include "xml/xpath_string_value_detail.h"

namespace wendrel::xml {

void TXpValue::Reset(std::uint8_t kind) {
  kind_ = kind;
  nodes_.reset();
  boolean_ = false;
  number_ = 0;
  string_.clear();
}

void TXpValue::SetAsBoolean(bool value) {
  Reset(vkBoolean);
  boolean_ = value;
}

void TXpValue::SetAsNumber(double value) {
  Reset(vkNumber);
  number_ = value;
}

void TXpValue::SetAsString(std::u16string value) {
  Reset(vkString);
  string_ = std::move(value);
}

void TXpValue::SetAsNodeList(const TXpNodeList* nodes) {
  // The copy is built before Reset, so a list borrowed from this same value through GetAsNodeList
  // is still alive while it is copied.
  auto list = std::make_unique<TXpNodeList>();
  list->CopyList(nodes);
  Reset(vkNodeSet);
  nodes_ = std::move(list);
}

void TXpValue::SetAsNodes(const std::vector<TXpNode*>& nodes) {
  auto list = std::make_unique<TXpNodeList>();
  list->Reserve(static_cast<int32_t>(nodes.size()));
  for (TXpNode* node : nodes) list->Add(node);
  Reset(vkNodeSet);
  nodes_ = std::move(list);
}

std::u16string TXpValue::GetAsString() const {
  switch (kind_) {
    case vkNodeSet: {
      std::u16string text;
      // Unlike XpValueToString, every node contributes here: text nodes "a" and "b" give "ab".
      for (const auto& node : *nodes_) text += XpStringValue(*node);
      return text;
    }
    case vkBoolean: return boolean_ ? u"true" : u"false";
    case vkNumber: return XpFloatToText(number_);
    case vkString: return string_;
    default: return {};
  }
}

bool TXpValue::GetAsBoolean() const {
  switch (kind_) {
    case vkNodeSet: return nodes_->GetLength() > 0;
    case vkBoolean: return boolean_;
    // NaN and both zeros convert to false, while 0.5 and -1 convert to true.
    case vkNumber: return number_ != 0 && !std::isnan(number_);
    case vkString: return !string_.empty();
    default: return false;
  }
}

double TXpValue::GetAsNumber() const {
  switch (kind_) {
    case vkNodeSet:
      // An empty node set converts to NaN. Otherwise only the first node's string value is read,
      // so a set whose first node holds "12" gives 12.
      return nodes_->GetLength() > 0 ? XpTextToFloat(XpStringValue(*nodes_->Item(0)))
                                     : std::numeric_limits<double>::quiet_NaN();
    case vkBoolean: return boolean_ ? 1 : 0;
    case vkNumber: return number_;
    case vkString: return XpTextToFloat(string_);
    default: return std::numeric_limits<double>::quiet_NaN();
  }
}

std::u16string XpValueToString(const TXpValue& value) {
  if (value.Kind() != vkNodeSet) return value.GetAsString();
  const TXpNodeList* nodes = value.GetAsNodeList();
  return nodes->GetLength() > 0 ? XpStringValue(*nodes->Item(0)) : std::u16string();
}

std::unique_ptr<TXpValue> TXpValue::Clone() const {
  auto copy = std::make_unique<TXpValue>();
  switch (kind_) {
    case vkNodeSet: copy->SetAsNodeList(nodes_.get()); break;
    case vkBoolean: copy->SetAsBoolean(boolean_); break;
    case vkNumber: copy->SetAsNumber(number_); break;
    case vkString: copy->SetAsString(string_); break;
    default: break;
  }
  return copy;
}

}  // namespace wendrel::xml
