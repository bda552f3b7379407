/*
 * Builds a document tree from parser callbacks and writes it back out as encoded markup.
 * BindParser wires each parser event to a builder stack whose bottom is the document and whose top
 * receives new children. Load resets that state, runs one parse, then settles errors, URL and
 * charset. Saving produces the markup pieces once and passes them through a filter that rewrites
 * the declared encoding. They go to a stream, to a replaced local file, or to an FTP upload
 * through a temporary file.
 */
#include "xml/obj_model.h"

#include <cstdio>
#include <string_view>

#include "platform/file_replace.h"
#include "xml/attribute.h"
#include "xml/char_filters.h"
#include "xml/character_data.h"
#include "xml/document_type.h"
#include "xml/dtd_nodes_detail.h"
#include "xml/element.h"
#include "xml/exceptions.h"
#include "xml/messages.h"
#include "xml/net_access.h"
#include "xml/streams.h"
#include "xml/utf8_text.h"
#include "xml/xml_writer.h"

namespace wendrel::xml {

namespace {

bool ContainsNoCase(std::u16string_view text, std::u16string_view upperNeedle) {
  if (text.size() < upperNeedle.size()) return false;
  for (std::size_t start = 0; start + upperNeedle.size() <= text.size(); ++start) {
    bool same = true;
    for (std::size_t i = 0; i < upperNeedle.size() && same; ++i) {
      char16_t c = text[start + i];
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
      same = c == upperNeedle[i];
    }
    if (same) return true;
  }
  return false;
}

// The encoding named by the document's XML declaration becomes the one the text is written in, so
// that a document saved in another encoding than it was read in still reads back as written.
std::u16string WithDeclaredEncoding(std::u16string text, TXpCharEncoding encoding) {
  // Only a text opening with an XML declaration is touched; its encoding value is replaced, and
  // anything else is returned unchanged.
  if (text.rfind(u"<?xml ", 0) != 0) return text;
  const std::size_t end = text.find(u"?>");
  const std::size_t name = text.find(u"encoding=", 0);
  // A text with no encoding attribute inside the declaration, or with no room for a quote before
  // "?>", is left as it is.
  if (name == std::u16string::npos || name > end || name + 10 > end) return text;
  // The character after "encoding=" is the quote; the value runs from the next position up to the
  // matching quote.
  const char16_t quote = text[name + 9];
  const std::size_t close = text.find(quote, name + 10);
  if ((quote != u'"' && quote != u'\'') || close == std::u16string::npos || close > end) return text;
  const TXpCharEncoding written = encoding == ceUnknown ? ceISO88591 : encoding;
  text.replace(name + 10, close - name - 10, XpCharEncodingToName(written));
  return text;
}

// Writes markup pieces through a filter in the encoding; the declaration, which comes whole in the first
// piece, names that encoding.
class EncodedWriter {
 public:
  // The filter's byte format follows the encoding, and the signature flag decides whether a UTF-8
  // byte order mark is written.
  EncodedWriter(TStream& stream, bool signature, TXpCharEncoding encoding) : filter_(stream), encoding_(encoding) {
    filter_.SetWriteUTF8Signature(signature);
    filter_.SetFormat(XpCharEncodingToStreamFormat(encoding));
  }
  void Put(std::u16string_view piece) {
    // Only the first piece is checked for a declaration; later pieces pass through unchanged.
    if (first_) {
      first_ = false;
      if (piece.rfind(u"<?xml ", 0) == 0) {
        const std::size_t end = piece.find(u"?>");
        // The declaration ends after "?>"; when there is none, the whole piece is treated as the
        // declaration.
        const std::size_t split = end == std::u16string_view::npos ? piece.size() : end + 2;
        filter_.PutString(WithDeclaredEncoding(std::u16string(piece.substr(0, split)), encoding_));
        piece.remove_prefix(split);
      }
    }
    filter_.PutString(piece);
  }
  void Flush() { filter_.Flush(); }

 private:
  TXpOutCharFilter filter_;
  TXpCharEncoding encoding_;
  bool first_ = true;
};

// Removes a temporary file unless it was handed on.
struct TempFile {
  std::string name;
  // A non-empty name is deleted when the holder goes out of scope, on return and on throw alike.
  ~TempFile() {
    if (!name.empty()) std::remove(name.c_str());
  }
};

}  // namespace

TXpObjModel::TXpObjModel() : document_(MakeRef<TXpDocument>()) {
  // The parser is set to raise, so Load's catch receives what it throws; the component's own
  // RaiseErrors decides whether that goes on to the caller.
  parser_.RaiseErrors = true;
  BindParser();
}

TXpObjModel::~TXpObjModel() {
  stack_.clear();
  pendingAttributes_.clear();
  styleSheets_.Clear();
}

void TXpObjModel::ClearDocument() { document_->ClearChildNodes(); }

void TXpObjModel::ResetBuilder() {
  ClearDocument();
  stack_.clear();
  pendingAttributes_.clear();
  adjacentTexts_ = false;
  styleSheets_.Clear();
  stack_.push_back(Ref<TXpNode>(document_.get()));
  errors_.clear();
  // The flag is copied at each reset, so a change to NormalizeData takes effect with the next
  // load.
  parser_.NormalizeData = NormalizeData;
}

template <typename Parse>
bool TXpObjModel::Load(Parse parse, bool byLocation) {
  ResetBuilder();
  bool ok = false;
  try {
    ok = parse();
  } catch (...) {
    errors_.insert(errors_.end(), parser_.Errors().begin(), parser_.Errors().end());
    stack_.clear();
    pendingAttributes_.clear();
    styleSheets_.Clear();
    ClearDocument();
    document_->DocumentURL.clear();
    if (RaiseErrors) throw;
    return false;
  }
  // Location-based loads take the detected input charset as the output charset and keep the
  // document's URL; memory and stream loads clear the URL.
  if (byLocation) {
    OutCharSet = parser_.InCharSet();
    document_->DocumentURL = parser_.DocumentUrl();
  } else {
    document_->DocumentURL.clear();
  }
  if (!ok) errors_.insert(errors_.end(), parser_.Errors().begin(), parser_.Errors().end());
  // Any nodes still open are dropped, leaving only the document on the stack.
  stack_.resize(1);
  // The document is told its texts are merged only after a successful load in which no text node
  // followed another.
  if (ok && !adjacentTexts_) document_->NoteTextsMerged();
  return ok;
}

bool TXpObjModel::LoadDataSource(const std::u16string& source) {
  return Load([&] { return parser_.ParseDataSource(source); }, true);
}

bool TXpObjModel::LoadDataSourceEx(const std::u16string& source, const TXpBaseDirContext* context) {
  return Load([&] { return parser_.ParseDataSourceRelative(context, source); }, true);
}

bool TXpObjModel::LoadMemory(const void* buffer, std::size_t size) {
  return Load([&] { return parser_.ParseMemory(buffer, size); }, false);
}

bool TXpObjModel::LoadMemoryAt(const void* buffer, std::size_t size, const std::u16string& location) {
  return Load([&] { return parser_.ParseMemoryAt(buffer, size, location); }, true);
}

bool TXpObjModel::LoadStream(TStream& stream) {
  return Load([&] { return parser_.ParseStream(stream); }, false);
}

void TXpObjModel::WriteDocument(const TXpMarkupSink& sink) const {
  bool first = true;
  // CR LF goes between children, never after the last, and each child is written in OutCharSet.
  for (const auto& child : document_->ChildNodes()) {
    if (!first) sink(u"\r\n");
    first = false;
    XpStreamXmlText(*child, OutCharSet, sink);
  }
}

std::u16string TXpObjModel::XmlDocument() const {
  // The pieces are joined once their total is known: a string grown piece by piece would hold up to twice
  // the text while it grows, and keep that room.
  std::vector<std::u16string> pieces;
  std::size_t size = 0;
  WriteDocument([&](std::u16string_view piece) {
    pieces.emplace_back(piece);
    size += piece.size();
  });
  std::u16string text;
  text.reserve(size);
  for (std::u16string& piece : pieces) {
    text += piece;
    // Each piece's memory is freed as soon as it is copied, so the pieces and the result are not
    // both held whole.
    std::u16string().swap(piece);
  }
  return text;
}

void TXpObjModel::WriteEncoded(TStream& stream) const {
  EncodedWriter writer(stream, WriteUTF8Signature, OutCharSet);
  WriteDocument([&](std::u16string_view piece) { writer.Put(piece); });
  writer.Flush();
}

bool TXpObjModel::SaveToStream(TStream& stream) const {
  WriteEncoded(stream);
  return true;
}

bool TXpObjModel::SaveToFile(const std::u16string& fileName) {
  if (ContainsNoCase(fileName, u"FTP://")) {
    TempFile temp{XpToUtf8(XpGetTempFileName())};
    // With no temporary name there is nothing to upload through, and this is raised as a stream
    // error.
    if (temp.name.empty()) throw EXpStreamError(0, XpFormat(MessageId::CannotSaveViaFtp, {fileName}));
    {
      TFileStream stream(XpFromUtf8(temp.name), fmCreate);
      WriteEncoded(stream);
    }
    // The upload's result is the answer, with errors_ passed along to it, and the temporary file
    // is removed on return.
    return XpSaveFtpFile(XpFromUtf8(temp.name), fileName, parser_.UserName, parser_.Password, errors_);
  }

  std::u16string path = fileName;
  if (path.size() >= 7 && ContainsNoCase(path.substr(0, 7), u"FILE://")) path.erase(0, 7);
  TMemoryStream bytes;
  // The whole markup is encoded into memory first, so writing it fails, if at all, before the file
  // is touched.
  WriteEncoded(bytes);
  try {
    // A failure on the way leaves the old file untouched.
    platform::ReplaceFile(XpToUtf8(path), std::string_view(reinterpret_cast<const char*>(bytes.Memory()),
                                                           static_cast<std::size_t>(bytes.Size())));
  } catch (const platform::FileError& error) {
    throw EXpStreamError(0, XpFromUtf8(error.what()));
  }
  return true;
}

// Append uses AppendChild, the path taken by comments, processing instructions, entity references
// and declaration nodes.
void TXpObjModel::Append(const Ref<TXpNode>& node) { stack_.back()->AppendChild(node); }

void TXpObjModel::AppendNew(const Ref<TXpNode>& node) { stack_.back()->AppendNewChild(node.get()); }

void TXpObjModel::AppendText(const Ref<TXpNode>& text) {
  const TXpNode* last = stack_.back()->GetLastChild();
  // Text after text, such as character data followed by kept white space, marks the load as not
  // merged.
  if (last && last->NodeType() == TEXT_NODE) adjacentTexts_ = true;
  AppendNew(text);
}

void TXpObjModel::Push(const Ref<TXpNode>& node) {
  // The node is attached to the current top before it becomes the top itself.
  Append(node);
  stack_.push_back(node);
}

void TXpObjModel::Pop() {
  // The document at the bottom is never popped, so an unmatched end event leaves the stack usable.
  if (stack_.size() > 1) stack_.pop_back();
}

TXpDocumentType* TXpObjModel::CurrentDocType() const {
  // The search starts from the top, so inside an external subset the subset itself receives the
  // declarations.
  for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
    if ((*it)->NodeType() == DOCUMENT_TYPE_NODE) return static_cast<TXpDocumentType*>(it->get());
  }
  return nullptr;
}

void TXpObjModel::BindParser() {
  TXpParser& p = parser_;
  p.OnAttribute = [this](TXpParser&, const std::u16string& name, const std::u16string& value, bool specified) {
    // Nameless attributes are dropped; the rest wait in pendingAttributes_ until their element's
    // start event.
    if (name.empty()) return;
    if (TrackAttributes) trackedAttributes_.insert(name);
    Ref<TXpAttribute> attribute = document_->CreateAttribute(name);
    attribute->SetNodeValue(value);
    attribute->SetSpecified(specified);
    pendingAttributes_.push_back(std::move(attribute));
  };
  p.OnPreserveSpace = [this](TXpParser& parser, const std::u16string& name, bool& preserve) {
    // xsl:text always keeps its white space; other elements ask the OnPreserveSpace handler, when
    // one is set.
    if (name == u"xsl:text") {
      preserve = true;
    } else if (OnPreserveSpace) {
      OnPreserveSpace(parser, name, preserve);
    }
  };
  p.OnStartElement = [this](TXpParser&, const std::u16string& name) {
    if (TrackElements) trackedElements_.insert(name);
    Ref<TXpElement> element = document_->CreateElement(name);
    // The parser has refused repeated attribute names already.
    for (const Ref<TXpAttribute>& attribute : pendingAttributes_) element->AppendUniqueAttribute(attribute);
    pendingAttributes_.clear();
    AppendNew(element);
    // The element becomes the top, so its content lands inside it until its end event pops it.
    stack_.push_back(std::move(element));
  };
  p.OnEndElement = [this](TXpParser&, const std::u16string&) { Pop(); };
  p.OnCharData = [this](TXpParser&, const std::u16string& text) { AppendText(document_->CreateTextNode(text)); };
  // Kept text keeps the white space between elements that the document type declares element-only too.
  p.OnIgnorableWhitespace = [this](TXpParser&, const std::u16string& text) {
    // With NormalizeData set, white space that the parser reports as ignorable is dropped.
    if (!NormalizeData) AppendText(document_->CreateTextNode(text));
  };
  p.OnCDATASection = [this](TXpParser&, const std::u16string& text) { AppendNew(document_->CreateCDataSection(text)); };
  p.OnComment = [this](TXpParser&, const std::u16string& text) { Append(document_->CreateComment(text)); };
  p.OnProcessingInstruction = [this](TXpParser&, const std::u16string& target, const std::u16string& data) {
    Ref<TXpProcessingInstruction> instruction = document_->CreateProcessingInstruction(target, data);
    Append(instruction);
    if (instruction->NodeNameMatches(u"xml-stylesheet")) styleSheets_.Add(instruction.get());
  };
  p.OnNonXMLEntity = [this](TXpParser&, const std::u16string& name, const std::u16string&, const std::u16string&,
                            const std::u16string&) { Append(document_->CreateEntityReference(name)); };
  p.OnResolveEntity = [this](TXpParser& parser, const std::u16string& name, const std::u16string& publicId,
                             const std::u16string& systemId, std::u16string& value) {
    if (OnResolveEntity) OnResolveEntity(parser, name, publicId, systemId, value);
  };

  p.OnDTDStart = [this](TXpParser&, const std::u16string& name, const std::u16string& publicId,
                        const std::u16string& systemId) {
    Ref<TXpDocumentType> doctype = document_->CreateDocumentType(name, 0);
    doctype->PublicId = publicId;
    doctype->SystemId = systemId;
    // The document type is appended and opened, so its declarations become its children.
    Push(doctype);
  };
  p.OnDTDExternalStart = [this](TXpParser&, std::u16string& file) {
    TXpDocumentType* doctype = CurrentDocType();
    Ref<TXpDocumentType> subset = document_->CreateDocumentType(file, 1);
    // The subset hangs off the open document type instead of being appended, yet it is pushed so
    // the external declarations go into it.
    if (doctype != nullptr) doctype->SetExternalSubset(subset);
    stack_.push_back(subset);
  };
  p.OnDTDExternalLoaded = [this](TXpParser& parser) { stack_.back()->SetBaseURI(parser.CurrentUrl()); };
  p.OnDTDExternalEnd = [this](TXpParser&) { Pop(); };
  p.OnDTDEnd = [this](TXpParser&) { Pop(); };
  p.OnDTDElementStart = [this](TXpParser&, const std::u16string& name, int contentType) {
    Push(CurrentDocType()->CreateDTDElement(name, contentType));
  };
  p.OnDTDElementGroupStart = [this](TXpParser&) {
    TXpNode* top = stack_.back().get();
    // A group opens inside an element declaration or inside another group, whichever is on top.
    Ref<TXpDTDElementGroup> group = top->NodeType() == DTD_ELEMENT_NODE
                                        ? static_cast<TXpDTDElement*>(top)->CreateElementGroup(0, 0)
                                        : static_cast<TXpDTDElementGroup*>(top)->CreateElementGroup(0, 0);
    Push(group);
  };
  p.OnDTDElementContent = [this](TXpParser&, const std::u16string& name, int occurrence, int relation) {
    auto* group = static_cast<TXpDTDElementGroup*>(stack_.back().get());
    Append(group->CreateElementContent(name, occurrence, relation));
  };
  p.OnDTDElementGroupEnd = [this](TXpParser&, int occurrence, int relation) {
    auto* group = static_cast<TXpDTDElementGroup*>(stack_.back().get());
    // Occurrence and relation are reported with the group's closing, so they are set only at its
    // end.
    group->Occurrence = occurrence;
    group->Relation = relation;
    Pop();
  };
  p.OnDTDElementEnd = [this](TXpParser&, const std::u16string&) { Pop(); };
  p.OnDTDAttlistStart = [this](TXpParser&, const std::u16string& element) {
    Push(CurrentDocType()->CreateDTDAttlist(element));
  };
  p.OnDTDAttDefinition = [this](TXpParser&, const std::u16string& name, int type,
                                const std::vector<std::u16string>& enumeration, int kind, const std::u16string& value) {
    auto* attlist = static_cast<TXpDTDAttlist*>(stack_.back().get());
    // An empty enumeration is passed as null.
    Append(attlist->CreateAttDefinition(name, type, value, kind, enumeration.empty() ? nullptr : &enumeration));
  };
  p.OnDTDAttlistEnd = [this](TXpParser&) { Pop(); };
  p.OnDTDEntityInternal = [this](TXpParser&, bool pe, const std::u16string& name, const std::u16string& value) {
    Append(CurrentDocType()->CreateDTDEntity(pe, name, value, u"", u"", u""));
  };
  p.OnDTDEntityExternal = [this](TXpParser&, bool pe, const std::u16string& name, const std::u16string& publicId,
                                 const std::u16string& systemId, const std::u16string& notation) {
    Append(CurrentDocType()->CreateDTDEntity(pe, name, u"", publicId, systemId, notation));
  };
  p.OnDTDNotation = [this](TXpParser&, const std::u16string& name, const std::u16string& publicId,
                           const std::u16string& systemId) {
    Append(CurrentDocType()->CreateDTDNotation(name, publicId, systemId));
  };
  p.OnDTDConditionalStart = [this](TXpParser&, int type) { Push(CurrentDocType()->CreateDTDConditional(type)); };
  p.OnDTDConditionalEnd = [this](TXpParser&) { Pop(); };
}

}  // namespace wendrel::xml
