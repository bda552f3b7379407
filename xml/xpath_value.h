#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "xml/node_list.h"

namespace wendrel::xml {

class TXpNode;

// Kinds of an expression's value.
enum TXpValueKind : std::uint8_t {
  vkNone = 0,
  vkNodeSet = 1,
  vkBoolean = 2,
  vkNumber = 3,
  vkString = 4,
};

// The value of an expression handed to callers and answered by variable handlers. A node set owns its
// node list (each node held by one reference); setting any other value frees it.
class TXpValue {
 public:
  TXpValue() = default;
  TXpValue(const TXpValue&) = delete;
  TXpValue& operator=(const TXpValue&) = delete;

  std::uint8_t Kind() const { return kind_; }

  void SetAsBoolean(bool value);
  void SetAsNumber(double value);
  void SetAsString(std::u16string value);
  // Copies the nodes of the list (or none for nullptr) into a new owned list.
  void SetAsNodeList(const TXpNodeList* nodes);
  void SetAsNodes(const std::vector<TXpNode*>& nodes);

  bool AsBoolean() const { return boolean_; }
  double AsNumber() const { return number_; }
  const std::u16string& AsString() const { return string_; }
  // The owned list for a node set, else nullptr; borrowed.
  TXpNodeList* GetAsNodeList() const { return nodes_.get(); }

  // "" for no value; for a node set the string values of all its nodes joined without separator;
  // "true"/"false"; a number as expressions write it; the string.
  std::u16string GetAsString() const;
  // The expression language's conversions of this value.
  bool GetAsBoolean() const;
  double GetAsNumber() const;

  std::unique_ptr<TXpValue> Clone() const;

 private:
  void Reset(std::uint8_t kind);

  std::uint8_t kind_ = vkNone;
  bool boolean_ = false;
  std::unique_ptr<TXpNodeList> nodes_;
  double number_ = 0;
  std::u16string string_;
};

// The expression language's string conversion: a node set gives the string value of its first node.
std::u16string XpValueToString(const TXpValue& value);

}  // namespace wendrel::xml
