#include "output/filter_rtf.h"

#include <string>

#include "output/fo_object.h"
#include "output/rtf_text.h"
#include "platform/file_replace.h"
#include "xml/character_data.h"
#include "xml/streams.h"
#include "xml/string_utils.h"
#include "xml/utf8_text.h"
#include "xslt/xsl_instructions.h"

namespace wendrel::output {

using xml::TXpComponent;
using xml::TXpNode;

namespace {

constexpr std::u16string_view kFileScheme = u"FILE://";
constexpr std::u16string_view kDefaultFont = u"Times New Roman";
constexpr std::u16string_view kBlackEntry = u"\\red0\\green0\\blue0;";
constexpr std::u16string_view kPageSeparator = u"\r\n{\\page}\r\n";

// A CDATA section of the style sheet itself, or text it marked with disable-output-escaping: raw RTF.
bool IsRawFromStyleSheet(const TXpNode& node) {
  if (!node.Escape()) return true;
  return node.NodeType() == xml::CDATA_SECTION_NODE && dynamic_cast<const xslt::TXpXSLText*>(node.ParentNode());
}

}  // namespace

TXpFilterRTF::TXpFilterRTF() {
  SetFilterKind("RTF");
  SetRegionRootName(xslt::TXpRegion::After, u"FOOTER");
  SetRegionRootName(xslt::TXpRegion::Before, u"HEADER");
  SetRegionRootName(xslt::TXpRegion::Body, u"body");
  SetRegionRootName(xslt::TXpRegion::End, u"span");
  SetRegionRootName(xslt::TXpRegion::Start, u"span");
  SetRegionRootName(xslt::TXpRegion::Title, u"title");
  Reset();
}

TXpFilterRTF::~TXpFilterRTF() = default;

std::unique_ptr<xslt::TXpFilterBase> TXpFilterRTF::FromOutputSettings(const xslt::TXpOutputManager&) {
  return std::make_unique<TXpFilterRTF>();
}

// ---- building the result ----------------------------------------------------------------------------------

void TXpFilterRTF::Reset() {
  FOwnPageMaster = nullptr;
  TXpFilterBase::Reset();
  ResetColors();
  ResetFonts();
  FFontPoints.clear();  // em sizes depend on the run
  SelectRegionDoc(u"");
  FOpened.clear();
  FPendingParagraph = false;
  FPendingLines = 0;
  FTableDepth = 0;
  FOutput = false;
  ClearAlignment();
}

void TXpFilterRTF::ApplyStyleStart(TXpComponent*) { Reset(); }

void TXpFilterRTF::ApplyStyleEnd(TXpComponent* Sender) {
  TXpFilterBase::ApplyStyleEnd(Sender);
  if (!FPageDocument) FPageDocument = std::make_unique<xml::TXpObjModel>();
  ClearDocument(FPageDocument->Document(), u"span");
  LayoutPages();
}

void TXpFilterRTF::Attribute(TXpComponent*, const std::u16string& Name, const std::u16string& Value) {
  if (AttributeTarget() && !Value.empty()) AttributeTarget()->SetAttribute(RtfLowerAscii(Name), Value);
}

void TXpFilterRTF::CDATASection(TXpComponent*, const std::u16string& Text, bool) {
  if (CurrentResultNode()) AppendOwned(*CurrentResultNode(), ResultDocument()->CreateCDataSection(Text));
}

void TXpFilterRTF::Text(TXpComponent*, const std::u16string& Text) {
  if (CurrentResultNode()) AppendOwned(*CurrentResultNode(), ResultDocument()->CreateTextNode(Text));
}

void TXpFilterRTF::TextNode(TXpComponent* Sender, TXpNode* Node) {
  if (!Node || !CurrentResultNode()) return;
  // Only the sheet's own sections carry raw RTF; text that came from the source document (a feed title kept
  // in CDATA) is escaped like any other text.
  if (IsRawFromStyleSheet(*Node))
    CDATASection(Sender, Node->NodeValue(), false);
  else
    Text(Sender, Node->NodeValue());
}

void TXpFilterRTF::ElementStart(TXpComponent*, const std::u16string& Name) {
  xml::TXpElement* element = AddElement(Name);
  if (!element) return;
  element->SetAttribute(u"XpPageSeqNum", RtfDecimal(PageSequenceCount()));
  if (Name == u"br") element->SetAttribute(u"line", u"\\line");
  if (Name == u"U") element->SetAttribute(u"u", u"\\ul");
}

void TXpFilterRTF::ElementEnd(TXpComponent*, const std::u16string&) { EndElement(); }

void TXpFilterRTF::FormatObject(TXpComponent* Sender, TXpNode* Object) {
  TXpFilterBase::FormatObject(Sender, Object);
  const auto* object = dynamic_cast<const TXpFormattingObject*>(Object);
  struct Mapping {
    int kind;
    std::u16string_view element;
  };
  static constexpr Mapping kElements[] = {
      {foBlock, u"div"},          {foInline, u"Sequence"},      {foLeader, u"hr"},
      {foListBlock, u"table"},    {foListItem, u"tr"},          {foTableRow, u"tr"},
      {foListItemBody, u"td"},    {foListItemLabel, u"td"},     {foPageNumber, u"PAGENUM"},
      {foStaticContent, u"STATIC"},
  };
  xml::TXpElement* opened = nullptr;
  for (const Mapping& mapping : kElements) {
    if (!object || mapping.kind != object->FOKind()) continue;
    ElementStart(Sender, std::u16string(mapping.element));
    opened = AttributeTarget();
    if (!opened) break;
    CopyAttributesToCurrent(*Object);
    switch (mapping.kind) {
      case foBlock: opened->SetAttribute(u"par", u"\\par"); break;
      case foListBlock: opened->SetAttribute(u"width", u"100%"); break;
      case foListItemBody: opened->SetAttribute(u"width", u"90%"); break;
      case foListItemLabel: opened->SetAttribute(u"width", u"10%"); break;
      default: break;
    }
    break;
  }
  FOpened.push_back(opened);
}

void TXpFilterRTF::FormatObjectEnd(TXpComponent* Sender) {
  // Each formatting object closes exactly what it opened, so content after a list or a leader is not
  // written inside it.
  if (!FOpened.empty()) {
    if (xml::TXpElement* opened = FOpened.back()) {
      SetCurrentResultNode(opened);
      EndElement();
    }
    FOpened.pop_back();
  }
  TXpFilterBase::FormatObjectEnd(Sender);
}

bool TXpFilterRTF::RenderFile(const std::u16string& fileName) {
  const bool rendered = TXpFilterBase::RenderFile(fileName);
  ApplyStyleEnd(nullptr);
  return rendered;
}

bool TXpFilterRTF::RenderMemory(const void* buffer, std::size_t size) {
  Reset();
  const bool rendered = TXpFilterBase::RenderMemory(buffer, size);
  ApplyStyleEnd(nullptr);
  return rendered;
}

bool TXpFilterRTF::RenderStream(xml::TStream& stream) {
  Reset();
  const bool rendered = TXpFilterBase::RenderStream(stream);
  ApplyStyleEnd(nullptr);
  return rendered;
}

// ---- fonts, colours and text ------------------------------------------------------------------------------

void TXpFilterRTF::ResetFonts() {
  FFonts.assign(1, std::u16string(kDefaultFont));
  FFontNumbers.clear();
}

void TXpFilterRTF::ResetColors() {
  FColors.assign(1, std::u16string(kBlackEntry));
  FColorNumbers.clear();
}

void TXpFilterRTF::ClearAlignment() {
  FAlignRight = false;
  FAlignCenter = false;
}

std::u16string TXpFilterRTF::FontIndex(const std::u16string& name) {
  const std::u16string key = xml::XpUpperCase(name);
  if (const auto known = FFontNumbers.find(key); known != FFontNumbers.end()) return known->second;
  std::u16string number;
  for (std::size_t i = 0; i < FFonts.size() && number.empty(); ++i)
    if (xml::XpUpperCase(FFonts[i]) == key) number = RtfDecimal(i);
  if (number.empty()) {
    FFonts.push_back(name);
    number = RtfDecimal(FFonts.size() - 1);
  }
  return FFontNumbers.emplace(key, number).first->second;
}

std::u16string TXpFilterRTF::ColorIndex(const std::u16string& value) {
  if (const auto known = FColorNumbers.find(value); known != FColorNumbers.end()) return known->second;
  const std::u16string entry = ColorToRTF(value);
  std::u16string number;
  for (std::size_t i = 0; i < FColors.size() && number.empty(); ++i)
    if (FColors[i] == entry) number = RtfDecimal(i);
  if (number.empty()) {
    FColors.push_back(entry);
    number = RtfDecimal(FColors.size() - 1);
  }
  return FColorNumbers.emplace(value, number).first->second;
}

int32_t TXpFilterRTF::FontPoints(const std::u16string& fontSize) {
  if (const auto known = FFontPoints.find(fontSize); known != FFontPoints.end()) return known->second;
  return FFontPoints.emplace(fontSize, GetPropertyInt(fontSize, xslt::luPt, 0)).first->second;
}

void TXpFilterRTF::Emit(std::u16string_view text) {
  if (FOutput) FText += text;
}

std::u16string TXpFilterRTF::WriteText(std::u16string_view text, bool raw) const {
  return raw ? RtfSafeRawText(text, FTableDepth > 0) : RtfEscapeText(text);
}

void TXpFilterRTF::ApplyFont(const TXpFoPropertyGroup& properties) {
  const std::u16string font = FontIndex(properties.Get(u"font-family"));
  std::u16string background = properties.Get(u"background-color");
  if (background.empty() || background == u"transparent") background = u"white";
  std::u16string color = properties.Get(u"color");
  if (color.empty() || color == u"transparent") color = u"black";
  const std::u16string backgroundIndex = ColorIndex(background);
  const std::u16string colorIndex = ColorIndex(color);
  if (!FOutput) return;
  const int32_t halfPoints = 2 * FontPoints(properties.Get(u"font-size"));
  FText += u"\\f" + font + u"\\fs" + RtfDecimal(halfPoints > 0 ? halfPoints : 0) +
           u"\\cbpat" + backgroundIndex + u"\\cf" + colorIndex;
  FText += properties.Get(u"font-weight") == u"bold" ? u"\\b " : u"\\b0 ";
  FText += properties.Get(u"font-style") == u"italic" ? u"\\i " : u"\\i0 ";
}

// ---- the document -----------------------------------------------------------------------------------------

void TXpFilterRTF::WriteHeader() {
  FText = u"{\\rtf\\ansi";
  if (CurrentPageMaster()) FText += RtfSafeRawText(CurrentPageMaster()->GetAttribute(u"destination"), false);
  // Each "\\uN?" is followed by one substitute character for readers without Unicode.
  FText += u"\\uc1\\deff0{\\fonttbl";
  for (std::size_t i = 0; i < FFonts.size(); ++i)
    FText += u"{\\f" + RtfDecimal(i) + u"\\f" + std::u16string(RtfFontFamily(FFonts[i])) + u" " +
             xml::XpReplaceAll(RtfEscapeText(FFonts[i]), u";", u"\\'3b") + u";}";
  FText += u"}{\\colortbl";
  for (const std::u16string& entry : FColors) FText += entry;
  FText += u"}{\\stylesheet}";
}

void TXpFilterRTF::WriteDocument(const std::function<void(std::u16string_view)>& sink) {
  // The text is handed on page by page, so that no more than one page of it is held at a time.
  auto handOn = [&] {
    if (!sink) return;
    sink(FText);
    FText.clear();
  };
  FOutput = true;
  ClearAlignment();
  FPendingParagraph = false;
  WriteHeader();
  WritePageSetup();
  for (int32_t page = 1; page <= PageCount(); ++page) {
    if (page > 1) FText += kPageSeparator;
    WriteDocumentStart(page);
    handOn();
  }
  FText += u"}";
  FOutput = false;
  handOn();
}

std::u16string TXpFilterRTF::GetRTFText() {
  WriteDocument(nullptr);
  return std::move(FText);
}

namespace {

// The document is 7-bit by construction: one byte per unit.
void AppendBytes(std::string& bytes, std::u16string_view text) { bytes.append(text.begin(), text.end()); }

}  // namespace

bool TXpFilterRTF::SaveToStream(xml::TStream& stream) {
  try {
    std::string bytes;
    WriteDocument([&](std::u16string_view text) {
      bytes.clear();
      AppendBytes(bytes, text);
      stream.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    });
    return true;
  } catch (const std::exception&) {
    FOutput = false;
    return false;  // the caller learns of the failure through the result
  }
}

bool TXpFilterRTF::SaveToFile(const std::u16string& fileName) {
  std::u16string path = fileName;
  if (path.size() >= kFileScheme.size() && xml::XpUpperCase(path.substr(0, kFileScheme.size())) == kFileScheme)
    path.erase(0, kFileScheme.size());
  try {
    std::string bytes;
    WriteDocument([&bytes](std::u16string_view text) { AppendBytes(bytes, text); });
    platform::ReplaceFile(xml::XpToUtf8(path), bytes);
    return true;
  } catch (const std::exception&) {
    FOutput = false;
    return false;  // the old file is kept; the caller learns of the failure through the result
  }
}

}  // namespace wendrel::output
