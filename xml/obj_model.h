#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "xml/char_encoding.h"
#include "xml/component.h"
#include "xml/document.h"
#include "xml/node_list.h"
#include "xml/parser.h"
#include "xml/ref.h"
#include "xml/streams.h"
#include "xml/xml_writer.h"

namespace wendrel::xml {

class TXpObjModel;

using TXpInvalidDocumentEvent = std::function<void(TXpObjModel& oOwner, int wCode, TXpNode* oNode, bool& bStop)>;

// The document component: owns one document and one parser, builds the node tree from the parser's
// events, keeps the parser's error lines and saves the tree as markup.
class TXpObjModel : public TXpComponent {
 public:
  TXpObjModel();
  ~TXpObjModel() override;
  TXpObjModel(const TXpObjModel&) = delete;
  TXpObjModel& operator=(const TXpObjModel&) = delete;

  // Loading; each answers True when the parse succeeded. A failed load leaves an empty document
  // and the error lines in Errors(), and raises when RaiseErrors is set.
  bool LoadDataSource(const std::u16string& source);
  bool LoadDataSourceEx(const std::u16string& source, const TXpBaseDirContext* context);
  bool LoadMemory(const void* buffer, std::size_t size);
  // Bytes already read from a location, loaded as LoadDataSource would load that location.
  bool LoadMemoryAt(const void* buffer, std::size_t size, const std::u16string& location);
  bool LoadStream(TStream& stream);

  void ResetBuilder();
  void ClearDocument();

  TXpDocument& Document() const { return *document_; }
  TXpElement* GetDocumentElement() const { return document_->GetDocumentElement(); }
  std::u16string GetDocumentURL() const { return document_->DocumentURL; }
  const std::vector<std::u16string>& Errors() const { return errors_; }
  // The "xml-stylesheet" processing instructions of the last load, in document order.
  const TXpNodeList& StyleSheetInstructions() const { return styleSheets_; }
  const std::set<std::u16string>& TrackedElementNames() const { return trackedElements_; }
  const std::set<std::u16string>& TrackedAttributeNames() const { return trackedAttributes_; }
  TXpParser& Parser() { return parser_; }

  // The markup of each child of the document, joined with CR LF, for output in OutCharSet.
  std::u16string XmlDocument() const;
  // Writes XmlDocument() in OutCharSet. A local file is written to a temporary file in the same
  // folder that then replaces it, so a failed save (raised) leaves the old file as it was. An
  // "ftp://" location is uploaded; a failed upload answers False with its line in Errors().
  bool SaveToFile(const std::u16string& fileName);
  bool SaveToStream(TStream& stream) const;

  // Properties kept by the parser and the document.
  int BufferSize() const { return parser_.BufferSize; }
  void SetBufferSize(int value) { parser_.BufferSize = value; }
  bool FormattedOutput() const { return document_->FormattedOutput; }
  void SetFormattedOutput(bool value) { document_->FormattedOutput = value; }
  const std::u16string& IdAttribute() const { return document_->IdAttribute; }
  void SetIdAttribute(std::u16string value) { document_->IdAttribute = std::move(value); }
  bool IgnoreCase() const { return document_->IgnoreCase; }
  void SetIgnoreCase(bool value) { document_->IgnoreCase = value; }
  bool LineBreakCharReplace() const { return document_->LineBreakCharReplace; }
  void SetLineBreakCharReplace(bool value) { document_->LineBreakCharReplace = value; }
  TXpLineBreakMode LineBreakMode() const { return document_->LineBreakMode; }
  void SetLineBreakMode(TXpLineBreakMode value) { document_->LineBreakMode = value; }
  const std::string& UserName() const { return parser_.UserName; }
  void SetUserName(std::string value) { parser_.UserName = std::move(value); }
  const std::string& Password() const { return parser_.Password; }
  void SetPassword(std::string value) { parser_.Password = std::move(value); }
  // When False, loads read no external DTD subset or external entity (for untrusted documents).
  bool LoadExternalEntities() const { return parser_.LoadExternalEntities; }
  void SetLoadExternalEntities(bool value) { parser_.LoadExternalEntities = value; }

  bool NormalizeData = true;
  TXpCharEncoding OutCharSet = ceUnknown;
  bool RaiseErrors = false;
  bool TrackAttributes = false;
  bool TrackElements = false;
  bool WriteUTF8Signature = true;

  TXpPreserveSpaceEvent OnPreserveSpace;
  TXpResolveEvent OnResolveEntity;
  TXpInvalidDocumentEvent OnInvalidDocument;  // kept for callers; nothing fires it

 private:
  // The markup of the document's children joined by CR LF, in pieces, for output in OutCharSet.
  void WriteDocument(const TXpMarkupSink& sink) const;
  // That markup through a filter in OutCharSet, the declaration naming it.
  void WriteEncoded(TStream& stream) const;

  template <typename Parse>
  bool Load(Parse parse, bool byLocation);
  void BindParser();
  void Append(const Ref<TXpNode>& node);
  // Appends an element, text or CDATA section an event has just made, which no check can refuse.
  void AppendNew(const Ref<TXpNode>& node);
  // Appends new text, noting when it follows another text node.
  void AppendText(const Ref<TXpNode>& text);
  void Push(const Ref<TXpNode>& node);
  void Pop();
  TXpDocumentType* CurrentDocType() const;

  Ref<TXpDocument> document_;
  TXpParser parser_;
  std::vector<Ref<TXpNode>> stack_;  // bottom: the document; then each open element or declaration
  std::vector<Ref<TXpAttribute>> pendingAttributes_;
  bool adjacentTexts_ = false;  // while loading: some text node follows another
  TXpNodeList styleSheets_;
  std::vector<std::u16string> errors_;
  std::set<std::u16string> trackedElements_;
  std::set<std::u16string> trackedAttributes_;
};

}  // namespace wendrel::xml
