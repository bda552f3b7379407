#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "xml/node.h"

namespace wendrel::xml {

class TXpAttribute;
class TXpCDataSection;
class TXpComment;
class TXpDocumentFragment;
class TXpDocumentType;
class TXpElement;
class TXpElementFactory;
class TXpEntityReference;
class TXpProcessingInstruction;
class TXpText;
class TXpValue;

enum TXpLineBreakMode { lbmDefault, lbmCR, lbmCRLF, lbmLF };

// The callbacks through which the expression evaluator asks its host (the style-sheet processor) for what
// the tree cannot answer. Parameters named as the system declares them; reference parameters are answers.
using TXpCurrentNodeEvent = std::function<void(void* oOwner, TXpNode*& oCurrentNode)>;
using TXpElementAvailableEvent =
    std::function<void(TXpNode* oNode, const std::u16string& sElementName, bool& bAvailable)>;
using TXpFormatNumberEvent =
    std::function<void(TXpNode* oOwner, const std::u16string& sNumber, const std::u16string& sPattern,
                       const std::u16string& sFormat, std::u16string& sFormattedNumber)>;
using TXpFunctionEvent = std::function<void(void* oOwner, const std::u16string& sFunctionName,
                                            const std::vector<std::u16string>& oArguments, std::u16string& sResult)>;
using TXpFunctionAvailableEvent =
    std::function<void(void* oOwner, const std::u16string& sFunctionName, bool& bAvailable)>;
using TXpKeyLookupEvent = std::function<void(TXpDocument* oDoc, const std::u16string& sKeyName,
                                             const std::u16string& sKeyValue, TXpNodeList& oList)>;
// The nodes filed under a key value, in document order without duplicates, or nullptr for none. The list
// is lent: the host keeps it unchanged until the evaluation ends. key() asks this before OnKeyLookup.
using TXpKeyNodesEvent = std::function<const TXpNodeList*(TXpDocument* oDoc, const std::u16string& sKeyName,
                                                          const std::u16string& sKeyValue)>;
using TXpResolveDocumentEvent = std::function<void(TXpNode* oNode, const std::u16string& sHref,
                                                   const std::u16string& sBaseURI, TXpDocument*& oRoot)>;
using TXpSystemPropertyEvent = std::function<void(const std::u16string& sPropertyName, std::u16string& sValue)>;
// The handler hands over a new value; the evaluator owns it.
using TXpVariableLookupEvent =
    std::function<void(void* oOwner, const std::u16string& sVarName, std::unique_ptr<TXpValue>& oVarValue)>;

// The root of every tree and the factory of its nodes; its own owner document. Every node it creates has
// count 1 (the answered Ref) and this document as owner. When the document dies, nodes still held
// elsewhere lose their parent and owner links.
class TXpDocument : public TXpNode {
 public:
  TXpDocument();
  ~TXpDocument() override;

  // Names must be non-empty and made of A-Z, a-z, 0-9, "_", "-", ".", ":" or non-ASCII characters;
  // otherwise TXpDOMException code 5.
  Ref<TXpElement> CreateElement(const std::u16string& name);
  Ref<TXpAttribute> CreateAttribute(const std::u16string& name);
  Ref<TXpEntityReference> CreateEntityReference(const std::u16string& name);
  Ref<TXpProcessingInstruction> CreateProcessingInstruction(const std::u16string& target, const std::u16string& data);
  Ref<TXpText> CreateTextNode(const std::u16string& data);
  Ref<TXpComment> CreateComment(const std::u16string& data);
  Ref<TXpCDataSection> CreateCDataSection(const std::u16string& data);
  Ref<TXpDocumentFragment> CreateDocumentFragment();
  // value: 0 for a document's own DTD, 1 for an external subset.
  Ref<TXpDocumentType> CreateDocumentType(const std::u16string& name, int value);
  // A copy of node owned by this document (its descendants keep their owner until ForceOwnerDocument);
  // nullptr for nodes that cannot be copied. The copy is not inserted anywhere.
  Ref<TXpNode> ImportNode(const TXpNode* node, bool deep);

  TXpElement* GetDocumentElement() const;
  TXpDocumentType* GetDocType() const;
  // Elements from the document element down matching "*", "prefix:*" or exactly a name (case always
  // matters here). The caller owns the list.
  std::unique_ptr<TXpNodeList> GetElementsByTagName(const std::u16string& name) const;
  std::u16string GetLineBreak() const;
  bool NeedsLineBreakTranslation() const { return LineBreakMode != lbmLF; }

  std::u16string GetLocationPath() const override { return u"/"; }
  TXpElementFactory& ElementFactory() const { return *elementFactory_; }

  // Settings read by the writer, the name tests and the expression evaluator.
  bool FormattedOutput = false;
  std::u16string DocumentURL;  // the location the document was loaded from
  // The name of the last attribute a DTD declared of type ID. id() does not read it: it takes the
  // declarations of each element type from the DTD.
  std::u16string IdAttribute = u"id";
  // Put in front of the identifiers generate-id() makes for this document's nodes, so that documents used
  // together (a transformation's source, its style sheet, the XML documents it loads) never share one.
  std::u16string GeneratedIdPrefix;
  bool IgnoreCase = false;
  bool LineBreakCharReplace = false;
  TXpLineBreakMode LineBreakMode = lbmDefault;
  // Set once a node of this document takes a default namespace; until then every element without a prefix
  // is in no namespace, so name tests need not search for a default declaration.
  bool HasDefaultNamespace = false;

  TXpCurrentNodeEvent OnCurrentNode;
  TXpElementAvailableEvent OnElementAvailable;
  TXpFormatNumberEvent OnFormatNumber;
  TXpFunctionEvent OnFunction;
  TXpFunctionAvailableEvent OnFunctionAvailable;
  TXpKeyLookupEvent OnKeyLookup;
  TXpKeyNodesEvent OnKeyNodes;
  TXpResolveDocumentEvent OnResolveDocument;
  TXpSystemPropertyEvent OnSystemProperty;
  TXpVariableLookupEvent OnVariableLookup;

 private:
  TXpElementFactory* elementFactory_;
};

// The creation name test: not empty; ASCII letters, digits, "_", "-", ".", ":" and any non-ASCII unit.
bool XpIsValidNodeName(const std::u16string& name);

}  // namespace wendrel::xml
