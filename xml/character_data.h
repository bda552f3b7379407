#pragma once

#include <string>

#include "xml/node.h"

namespace wendrel::xml {

// Base of the nodes whose content is their text (NodeValue).
class TXpCharacterData : public TXpNode {
 public:
  using TXpNode::TXpNode;
  void AppendData(const std::u16string& text);
};

class TXpText : public TXpCharacterData {
 public:
  explicit TXpText(std::u16string data = {});
  // True when the value is empty or holds only TAB, LF, CR and blanks.
  bool IsWhitespace() const;

 protected:
  TXpText(int nodeType, std::u16string_view name, std::u16string data);
  Ref<TXpNode> CloneShallow() const override;
};

class TXpCDataSection : public TXpText {
 public:
  explicit TXpCDataSection(std::u16string data = {});

 protected:
  Ref<TXpNode> CloneShallow() const override;
};

class TXpComment : public TXpCharacterData {
 public:
  explicit TXpComment(std::u16string data = {});
  std::u16string GetText() const override { return NodeValue(); }

 protected:
  Ref<TXpNode> CloneShallow() const override;
};

// Target in NodeName, data in NodeValue.
class TXpProcessingInstruction : public TXpNode {
 public:
  TXpProcessingInstruction(std::u16string_view target, std::u16string data);
  std::u16string GetText() const override { return NodeValue(); }

 protected:
  Ref<TXpNode> CloneShallow() const override;
};

// The entity's name in NodeName.
class TXpEntityReference : public TXpNode {
 public:
  explicit TXpEntityReference(std::u16string_view name);

 protected:
  Ref<TXpNode> CloneShallow() const override;
};

class TXpDocumentFragment : public TXpNode {
 public:
  TXpDocumentFragment();

 protected:
  Ref<TXpNode> CloneShallow() const override;
};

}  // namespace wendrel::xml
