#pragma once

#include <memory>
#include <string>
#include <vector>

#include "xml/node.h"

namespace wendrel::xml {

class TXpDTDAttDefinition;
class TXpDTDElementContent;
class TXpDTDElementGroup;

// Attribute types of a definition.
enum TXpDTDAttrType {
  atCDATA = 1,
  atID,
  atIDREF,
  atIDREFS,
  atENTITY,
  atENTITIES,
  atNMTOKEN,
  atNMTOKENS,
  atEnumeration,
  atNOTATION
};

// <!ELEMENT>: the name is NodeName; the content model hangs below as groups and particles.
class TXpDTDElement : public TXpNode {
 public:
  TXpDTDElement(std::u16string name, int contentType);

  // 0 undeclared, 1 ANY, 2 EMPTY, 3 mixed, 4 element-only.
  int ContentType() const { return contentType_; }
  // Any other value raises TXpDOMException code 11.
  void SetContentType(int value);
  // A new group in the same owner document; the caller appends it.
  Ref<TXpDTDElementGroup> CreateElementGroup(int occurrence, int relation);

 private:
  int contentType_ = 0;
};

// A parenthesised group of a content model. Occurrence and relation as the parser reports them.
class TXpDTDElementGroup : public TXpNode {
 public:
  TXpDTDElementGroup(int occurrence, int relation);

  Ref<TXpDTDElementGroup> CreateElementGroup(int occurrence, int relation);
  Ref<TXpDTDElementContent> CreateElementContent(const std::u16string& name, int occurrence, int relation);

  int Occurrence;
  int Relation;
};

// One name in a content model.
class TXpDTDElementContent : public TXpNode {
 public:
  TXpDTDElementContent(std::u16string name, int occurrence, int relation);

  int Occurrence;
  int Relation;
};

// <!ATTLIST>: the element name is NodeName; the definitions hang below.
class TXpDTDAttlist : public TXpNode {
 public:
  explicit TXpDTDAttlist(std::u16string elementName);

  // An empty name raises TXpDOMException code 5. The owner document's IdAttribute stays as it is: id()
  // reads the declarations of type ID itself. enumeration may be nullptr.
  Ref<TXpDTDAttDefinition> CreateAttDefinition(const std::u16string& name, int attrType, const std::u16string& value,
                                               int valueType, const std::vector<std::u16string>* enumeration);
};

// One attribute definition: the name is NodeName, the default value NodeValue.
class TXpDTDAttDefinition : public TXpNode {
 public:
  TXpDTDAttDefinition(std::u16string name, int attrType, std::u16string value, int valueType);

  int AttrType;
  int ValueType;  // the default kind as the parser reports it
  // The enumerated values; nullptr when the declaration has none.
  std::unique_ptr<std::vector<std::u16string>> Enumeration;
};

// <!ENTITY>: the name is NodeName, an internal value NodeValue.
class TXpDTDEntity : public TXpNode {
 public:
  TXpDTDEntity(bool peFlag, std::u16string name, std::u16string value);

  bool PeFlag;
  std::u16string PublicId;
  std::u16string SystemId;
  std::u16string NotationName;
};

// <!NOTATION>: the notation name is NodeName.
class TXpDTDNotation : public TXpNode {
 public:
  TXpDTDNotation(std::u16string notationName, std::u16string publicId, std::u16string systemId);

  const std::u16string& NotationName() const { return NodeName(); }
  std::u16string PublicId;
  std::u16string SystemId;
};

}  // namespace wendrel::xml
