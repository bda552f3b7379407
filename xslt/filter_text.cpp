/*
 * Turns the processor's output into a plain result tree and writes out its text. Elements and
 * formatting-object copies become the current result node in turn. Text, CDATA and non-root
 * formatting objects that arrive with no current node get a "root" element made to hold them,
 * which MadeRootElement reports while it is still the document element. Saving writes GetText in
 * OutputEncoding (ISO-8859-1 unless changed) without a UTF-8 signature, to a local file, to an FTP
 * location through a temporary file, or to a stream.
 */
#include "xslt/filter_text_detail.h"

#include <cstdio>
#include <functional>
#include <vector>

#include "platform/text_kit.h"
#include "xml/char_filters.h"
#include "xml/character_data.h"
#include "xml/net_access.h"
#include "xml/string_utils.h"
#include "xml/utf8_text.h"
#include "xslt/fo_object.h"

namespace wendrel::xslt {

using xml::Ref;
using xml::TXpComponent;
using xml::TXpNode;

namespace {

constexpr std::u16string_view kFtpScheme = u"FTP://";
constexpr std::u16string_view kFileScheme = u"FILE://";
constexpr char16_t kRootElementName[] = u"root";

}  // namespace

TXpFilterText::TXpFilterText() {
  SetFilterKind("TEXT");
  SetOutputEncoding(xml::ceISO88591);
}

std::u16string TXpFilterText::GetText() const {
  // The whole result, so that text written after the first top-level element has closed is not lost.
  return ResultDocument()->GetText();
}

// The first node that arrives with no current result node makes a "root" element on the document
// and makes it current, so later nodes join it too.
void TXpFilterText::AppendByRootRule(const Ref<TXpNode>& node) {
  if (!CurrentResultNode()) {
    Ref<xml::TXpElement> root = ResultDocument()->CreateElement(kRootElementName);
    ResultDocument()->AppendChild(root);
    SetCurrentResultNode(root.get());
    madeRoot_ = root;
  }
  AppendOwned(*CurrentResultNode(), node);
}

// nullptr when no root was made or when it is no longer the document element.
xml::TXpElement* TXpFilterText::MadeRootElement() const {
  return madeRoot_ && madeRoot_.get() == ResultDocument()->GetDocumentElement() ? madeRoot_.get() : nullptr;
}

void TXpFilterText::ApplyStyleEnd(TXpComponent* /*Sender*/) {}

// Attributes that arrive with no target are dropped.
void TXpFilterText::Attribute(TXpComponent* /*Sender*/, const std::u16string& Name, const std::u16string& Value) {
  if (AttributeTarget()) AttributeTarget()->SetAttribute(Name, Value);
}

void TXpFilterText::CDATASection(TXpComponent* /*Sender*/, const std::u16string& Text, bool Escape) {
  std::u16string text = Text;
  // With Escape set, markup characters are escaped before the text goes into the CDATA section.
  if (Escape) text = platform::EscapeMarkup(text, platform::kTextMarkup);
  AppendByRootRule(ResultDocument()->CreateCDataSection(text));
}

void TXpFilterText::ElementStart(TXpComponent* /*Sender*/, const std::u16string& Name) {
  Ref<xml::TXpElement> element = ResultDocument()->CreateElement(Name);
  // With no current node the element becomes a document child itself, so elements never go through
  // the root rule.
  TXpNode* parent = CurrentResultNode() ? CurrentResultNode() : ResultDocument();
  AppendOwned(*parent, element);
  SetCurrentResultNode(element.get());
}

// Unlike the base, there is no fo:root check, no region document and no page state. The shallow
// copy joins the tree and becomes current, and an fo:root copy is appended directly to the
// document.
void TXpFilterText::FormatObject(TXpComponent* /*Sender*/, TXpNode* Object) {
  if (!Object) return;
  Ref<TXpNode> copy = Object->CloneNode(false);
  if (!copy) return;
  copy->SetOwnerDocument(ResultDocument());
  const TXpFormattingObjectLink* link = XpAsFormattingObject(Object);
  if (link && link->FOKind() == foRoot) {
    // The written document binds the prefix its formatting objects use.
    if (auto* root = dynamic_cast<xml::TXpElement*>(copy.get()); root && !root->HasAttribute(u"xmlns:fo"))
      root->SetAttribute(u"xmlns:fo", kXpFONamespace);
    ResultDocument()->AppendChild(copy);
  } else
    AppendByRootRule(copy);
  SetCurrentResultNode(copy.get());
}

// Closing a formatting object here is closing its element in this tree.
void TXpFilterText::FormatObjectEnd(TXpComponent* /*Sender*/) { EndElement(); }

void TXpFilterText::Text(TXpComponent* /*Sender*/, const std::u16string& Text) {
  AppendByRootRule(ResultDocument()->CreateTextNode(Text));
}

void TXpFilterText::TextNode(TXpComponent* /*Sender*/, TXpNode* Node) {
  if (!Node) return;
  if (Ref<TXpNode> copy = CopyForResult(*Node)) AppendByRootRule(copy);
}

void TXpFilterText::WriteText(xml::TStream& stream, const std::u16string& text) const {
  // No signature is written, whatever WriteUTF8Signature says. Flush pushes buffered output into
  // stream before the filter goes away.
  xml::TXpOutCharFilter filter(stream, static_cast<int32_t>(text.size() * 2));
  filter.SetWriteUTF8Signature(false);
  filter.SetFormat(xml::XpCharEncodingToStreamFormat(OutputEncoding()));
  filter.PutString(text);
  filter.Flush();
}

bool TXpFilterText::SaveThrough(const std::u16string& fileName, const std::function<void(xml::TStream&)>& write) {
  const std::u16string upper = xml::XpUpperCase(fileName);
  if (upper.find(kFtpScheme) != std::u16string::npos) {
    // Written to a temporary file first, then uploaded; the temporary file is removed either way.
    const std::u16string location = fileName.substr(kFtpScheme.size());
    const std::u16string tempFile = xml::XpGetTempFileName();
    // The guard's destructor removes the temporary file on every exit, including when write or the
    // upload raises.
    struct Remove {
      std::string name;
      ~Remove() { std::remove(name.c_str()); }
    } removeTemp{xml::XpToUtf8(tempFile)};
    {
      xml::TFileStream stream(tempFile, xml::fmCreate);
      write(stream);
    }
    std::vector<std::u16string> errors;
    return xml::XpSaveFtpFile(tempFile, u"ftp://" + location, UserName(), Password(), errors);
  }
  std::u16string name = fileName;
  if (upper.rfind(kFileScheme, 0) == 0) name.erase(0, kFileScheme.size());
  xml::TFileStream stream(name, xml::fmCreate);
  write(stream);
  return true;
}

bool TXpFilterText::SaveToFile(const std::u16string& fileName) {
  const std::u16string text = GetText();
  // The text is gathered once, before the file is opened.
  return SaveThrough(fileName, [&](xml::TStream& stream) { WriteText(stream, text); });
}

bool TXpFilterText::SaveToStream(xml::TStream& stream) {
  try {
    WriteText(stream, GetText());
    return true;
  } catch (const std::exception&) {
    return false;  // a failed write is answered, not raised
  }
}

}  // namespace wendrel::xslt
