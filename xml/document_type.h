#pragma once

#include <memory>
#include <string>
#include <vector>

#include "xml/node.h"

namespace wendrel::xml {

class TXpDTDAttlist;
class TXpDTDConditional;
class TXpDTDElement;
class TXpDTDEntity;
class TXpDTDNotation;

// A document type: the DTD as a subtree of declaration nodes, in declaration order. Its name is NodeName.
// The Create operations answer a new declaration in the same owner document; the caller appends it.
class TXpDocumentType : public TXpNode {
 public:
  // subsetKind: 0 for a document's own DTD, 1 for an external subset.
  TXpDocumentType(std::u16string name, int subsetKind);

  int SubsetKind() const { return subsetKind_; }
  // The declarations of the external DTD; nullptr when there is none.
  TXpDocumentType* ExternalSubset() const { return externalSubset_.get(); }
  void SetExternalSubset(Ref<TXpDocumentType> subset) { externalSubset_ = std::move(subset); }

  // The external identifiers of the declaration; both empty when it names no external DTD.
  std::u16string PublicId;
  std::u16string SystemId;

  // An empty name raises TXpDOMException code 5; a content type outside 0..4 code 11.
  Ref<TXpDTDElement> CreateDTDElement(const std::u16string& name, int contentType);
  Ref<TXpDTDAttlist> CreateDTDAttlist(const std::u16string& elementName);
  Ref<TXpDTDEntity> CreateDTDEntity(bool peFlag, const std::u16string& name, const std::u16string& value,
                                    const std::u16string& publicId, const std::u16string& systemId,
                                    const std::u16string& notationName);
  Ref<TXpDTDNotation> CreateDTDNotation(const std::u16string& notationName, const std::u16string& publicId,
                                        const std::u16string& systemId);
  Ref<TXpDTDConditional> CreateDTDConditional(int type);

  // Its own matching descendants, then those of the external subset.
  std::unique_ptr<TXpNodeList> GetDescendants(int nodeType, const std::u16string& name) const override;

 protected:
  TXpDocumentType(int nodeType, std::u16string name, int subsetKind);

 private:
  Ref<TXpDocumentType> externalSubset_;
  int subsetKind_;
};

// An INCLUDE or IGNORE section; holds declarations in turn.
class TXpDTDConditional : public TXpDocumentType {
 public:
  explicit TXpDTDConditional(int type);
  int Type() const { return type_; }

 private:
  int type_;
};

}  // namespace wendrel::xml
