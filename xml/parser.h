#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "xml/char_encoding.h"
#include "xml/component.h"
#include "xml/data_source_detail.h"
#include "xml/dir_context_detail.h"
#include "xml/streams.h"

namespace wendrel::xml {

class TXpParser;

// Content types of an element declaration.
enum TXpContentType : int { ctUndeclared = 0, ctAny = 1, ctEmpty = 2, ctMixed = 3, ctElements = 4 };
// Occurrence marks of a content particle and of a group.
enum TXpOccurrence : int { ocOnce = 0, ocOptional = 1, ocZeroOrMore = 2, ocOneOrMore = 3 };
// The separator that follows a particle in its group: 1 for "," or the end of the group, 0 for "|".
enum TXpRelation : int { reChoice = 0, reSequence = 1 };
// Kinds of attribute default.
enum TXpDefaultKind : int { dkValue = 1, dkImplied = 2, dkRequired = 3, dkFixed = 4 };

using TXpNotifyEvent = std::function<void(TXpParser& sender)>;
using TXpValueEvent = std::function<void(TXpParser& sender, const std::u16string& sValue)>;
using TXpAttributeEvent =
    std::function<void(TXpParser& sender, const std::u16string& sName, const std::u16string& sValue, bool bSpecified)>;
using TXpDocTypeDeclEvent = std::function<void(TXpParser& sender, const std::u16string& sDecl,
                                               const std::u16string& sId0, const std::u16string& sId1)>;
using TXpDTDExternalStartEvent = std::function<void(TXpParser& sender, std::u16string& sFile)>;
using TXpPreserveSpaceEvent =
    std::function<void(TXpParser& sender, const std::u16string& sElementName, bool& bPreserve)>;
using TXpProcessInstrEvent =
    std::function<void(TXpParser& sender, const std::u16string& sName, const std::u16string& sValue)>;
using TXpResolveEvent =
    std::function<void(TXpParser& sender, const std::u16string& sName, const std::u16string& sPublicId,
                       const std::u16string& sSystemId, std::u16string& sValue)>;
using TXpNonXMLEntityEvent =
    std::function<void(TXpParser& sender, const std::u16string& sEntityName, const std::u16string& sPublicId,
                       const std::u16string& sSystemId, const std::u16string& sNotationName)>;
using TXpDTDElementStartEvent = std::function<void(TXpParser& sender, const std::u16string& sName, int wContentType)>;
using TXpDTDElementContentEvent =
    std::function<void(TXpParser& sender, const std::u16string& sName, int wOccurrence, int wRelation)>;
using TXpDTDElementGroupEndEvent = std::function<void(TXpParser& sender, int wOccurrence, int wRelation)>;
using TXpDTDAttDefinitionEvent =
    std::function<void(TXpParser& sender, const std::u16string& sName, int wAttrType,
                       const std::vector<std::u16string>& oEnumeration, int wValueType, const std::u16string& sValue)>;
using TXpDTDEntityInternalEvent =
    std::function<void(TXpParser& sender, bool bPeFlag, const std::u16string& sName, const std::u16string& sValue)>;
using TXpDTDEntityExternalEvent =
    std::function<void(TXpParser& sender, bool bPeFlag, const std::u16string& sName, const std::u16string& sPublicId,
                       const std::u16string& sSystemId, const std::u16string& sNotationName)>;
using TXpDTDNotationEvent = std::function<void(TXpParser& sender, const std::u16string& sNotationName,
                                               const std::u16string& sPublicId, const std::u16string& sSystemId)>;
using TXpDTDConditionalStartEvent = std::function<void(TXpParser& sender, int wType)>;

namespace detail {
class ParseRun;
}

// The non-validating XML 1.0 parser. It reads one document from a file, a URL, a memory block or a
// stream and reports what it finds through events, in document order; it builds no tree itself.
// Each parse records its first error as a line of Errors() and stops there.
class TXpParser : public TXpComponent {
 public:
  // Hostile-input limits: deeper element nesting and more expanded entity text are refused.
  static constexpr int kMaxElementDepth = 1000;
  static constexpr std::size_t kMaxEntityExpansion = std::size_t{1} << 24;  // UTF-16 units in total
  static constexpr int kMaxEntityNesting = 64;

  TXpParser();
  ~TXpParser() override;
  TXpParser(const TXpParser&) = delete;
  TXpParser& operator=(const TXpParser&) = delete;

  // Entry points; each answers True when Errors() is empty at the end. A source that cannot be
  // opened adds its line to Errors() and raises EXpParserError before any event fires.
  bool ParseDataSource(const std::u16string& source);
  bool ParseDataSourceRelative(const TXpBaseDirContext* context, const std::u16string& source);
  bool ParseMemory(const void* data, std::size_t size);
  // Bytes already read from a location, parsed as the document found there: DocumentUrl, the error
  // lines and relative references name that location as ParseDataSource would.
  bool ParseMemoryAt(const void* data, std::size_t size, const std::u16string& location);
  // Reads from the stream's current position; the stream stays the caller's.
  bool ParseStream(TStream& stream);

  // Properties.
  int BufferSize = 8192;
  bool NormalizeData = true;
  bool RaiseErrors = false;
  std::string UserName = "anonymous";
  std::string Password = "xpxml@wendrel.invalid";
  // When False, external DTD subsets and external parameter and general entities are not loaded
  // (their declarations are still reported). Off unless the caller trusts the document: an entity
  // could otherwise read local files or reach any server.
  bool LoadExternalEntities = false;

  const std::u16string& DocLocation() const { return docLocation_; }
  const std::u16string& DocName() const { return docName_; }
  // The last document opened by location, with its scheme for HTTP and FTP.
  const std::u16string& DocumentUrl() const { return documentUrl_; }
  const std::vector<std::u16string>& Errors() const { return errors_; }
  int ErrorCount() const { return static_cast<int>(errors_.size()); }
  // Encoding the last parse read its document in.
  TXpCharEncoding InCharSet() const { return inCharSet_; }
  // The URL of the input being read during a parse (empty inside an entity's text).
  std::u16string CurrentUrl() const;
  // True when the document's declaration said standalone="yes".
  bool Standalone() const { return standalone_; }

  // Events.
  TXpNotifyEvent OnStartDocument;
  TXpNotifyEvent OnEndDocument;
  TXpProcessInstrEvent OnProcessingInstruction;
  TXpValueEvent OnComment;
  TXpDocTypeDeclEvent OnDTDStart;
  TXpDTDExternalStartEvent OnDTDExternalStart;
  TXpNotifyEvent OnDTDExternalLoaded;
  TXpNotifyEvent OnDTDExternalEnd;
  TXpNotifyEvent OnDTDEnd;
  TXpDocTypeDeclEvent OnDocTypeDecl;
  TXpDTDElementStartEvent OnDTDElementStart;
  TXpNotifyEvent OnDTDElementGroupStart;
  TXpDTDElementContentEvent OnDTDElementContent;
  TXpDTDElementGroupEndEvent OnDTDElementGroupEnd;
  TXpValueEvent OnDTDElementEnd;
  TXpValueEvent OnDTDAttlistStart;
  TXpDTDAttDefinitionEvent OnDTDAttDefinition;
  TXpNotifyEvent OnDTDAttlistEnd;
  TXpDTDEntityInternalEvent OnDTDEntityInternal;
  TXpDTDEntityExternalEvent OnDTDEntityExternal;
  TXpDTDNotationEvent OnDTDNotation;
  TXpDTDConditionalStartEvent OnDTDConditionalStart;
  TXpNotifyEvent OnDTDConditionalEnd;
  TXpAttributeEvent OnAttribute;
  TXpPreserveSpaceEvent OnPreserveSpace;
  TXpValueEvent OnStartElement;
  TXpValueEvent OnCharData;
  TXpValueEvent OnCDATASection;
  TXpValueEvent OnIgnorableWhitespace;
  TXpValueEvent OnEndElement;
  TXpResolveEvent OnResolveEntity;
  TXpNonXMLEntityEvent OnNonXMLEntity;

 private:
  friend class detail::ParseRun;

  void BeginParse();
  // A block of bytes; context (null: none) is where it was read from.
  bool ParseBlock(const void* data, std::size_t size, std::shared_ptr<const TXpBaseDirContext> context);
  bool Run(TXpDataSource document);

  std::u16string docLocation_;
  std::u16string docName_;
  std::u16string documentUrl_;
  std::vector<std::u16string> errors_;
  std::vector<std::u16string> tempFiles_;
  // The document's input buffer, kept from one parse to the next.
  std::vector<std::uint8_t> inputBuffer_;
  TXpCharEncoding inCharSet_ = ceUnknown;
  bool standalone_ = false;
  detail::ParseRun* run_ = nullptr;  // the parse in progress, owned by the entry point
};

}  // namespace wendrel::xml
