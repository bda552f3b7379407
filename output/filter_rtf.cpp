/*
 * Turns the transformation result into an RTF document: region documents are filled while the
 * style runs, and ApplyStyleEnd lays out pages whose RTF text is kept one string per page. Font
 * and colour tables are numbered as text is written. A font or colour gets the index of its entry
 * in `fonts_` or `colors_`, so the header, built only when the document is written, lists every
 * entry the pages use. Numbers met while rewriting are recorded with their offset and spliced in
 * later by WriteTableNumbersLater. WriteDocument feeds the header, the pages and the closing brace
 * to a string, a stream or a file.
 */
#include "output/filter_rtf_detail.h"

#include <string>

#include "output/fo_object_detail.h"
#include "output/rtf_text_detail.h"
#include "platform/file_replace.h"
#include "platform/text_kit.h"
#include "xml/character_data.h"
#include "xml/streams.h"
#include "xml/string_utils.h"
#include "xml/utf8_text.h"
#include "xslt/xsl_element.h"

namespace wendrel::output {

using xml::TXpComponent;
using xml::TXpNode;

namespace {

constexpr std::u16string_view kFileScheme = u"FILE://";
constexpr std::u16string_view kDefaultFont = u"Times New Roman";
// Colour entry 0, so the colour tables start with black at number 0.
constexpr std::u16string_view kBlackEntry = u"\\red0\\green0\\blue0;";
// Written between pages only, never before the first.
constexpr std::string_view kPageSeparator = "\r\n{\\page}\r\n";

// A CDATA section of the style sheet itself, or text it marked with disable-output-escaping: raw RTF.
bool IsRawFromStyleSheet(const TXpNode& node) {
  // Text with escaping turned off is always raw. Otherwise only a CDATA section whose parent is an
  // xsl text element counts as raw.
  if (!node.Escape()) return true;
  return node.NodeType() == xml::CDATA_SECTION_NODE && xslt::XpXslKindOf(node.ParentNode()) == xslt::TXpXSLKind::Text;
}

}  // namespace

// Header, footer, body and title each get their own root, while start and end share "span". Reset
// then seeds the tables with their default entries.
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

// The settings are not read; every RTF filter starts from the same defaults.
std::unique_ptr<xslt::TXpFilterBase> TXpFilterRTF::FromOutputSettings(const xslt::TXpOutputManager&) {
  return std::make_unique<TXpFilterRTF>();
}

// ---- building the result ----------------------------------------------------------------------------------

void TXpFilterRTF::Reset() {
  // The page state is dropped before the base Reset; then the tables shrink back to their single
  // default entries.
  ownPageMaster_ = nullptr;
  pageTexts_.clear();
  pagesWrittenLater_.clear();
  tableNumbersLater_.clear();
  masterAfterLayout_.reset();
  TXpFilterBase::Reset();
  // Numbers from one run must not carry into the next, so both tables start over.
  ResetColors();
  ResetFonts();
  fontPoints_.clear();  // em sizes depend on the run
  SelectRegionDoc(u"");
  opened_.clear();
  // While `output_` is false, Emit and WriteText write nothing and ApplyFont only registers table
  // entries.
  flow_.PendingParagraph = false;
  flow_.PendingLines = 0;
  tableDepth_ = 0;
  output_ = false;
  ClearAlignment();
}

void TXpFilterRTF::ApplyStyleStart(TXpComponent*) { Reset(); }

void TXpFilterRTF::ApplyStyleEnd(TXpComponent* Sender) {
  TXpFilterBase::ApplyStyleEnd(Sender);
  // The page model is created once and then reused, emptied on every run.
  if (!pageDocument_) pageDocument_ = std::make_unique<xml::TXpObjModel>();
  ClearDocument(pageDocument_->Document(), u"span");
  LayoutPages();
}

void TXpFilterRTF::Attribute(TXpComponent*, const std::u16string& Name, const std::u16string& Value) {
  // Names are lower-cased; empty values are dropped, so they neither set nor overwrite an
  // attribute.
  if (AttributeTarget() && !Value.empty()) AttributeTarget()->SetAttribute(platform::LowerCase(Name), Value);
}

void TXpFilterRTF::CDATASection(TXpComponent*, const std::u16string& Text, bool) {
  if (CurrentResultNode()) AppendOwned(*CurrentResultNode(), ResultDocument()->CreateCDataSection(Text));
}

void TXpFilterRTF::Text(TXpComponent*, const std::u16string& Text) {
  if (CurrentResultNode()) AppendOwned(*CurrentResultNode(), ResultDocument()->CreateTextNode(Text));
}

void TXpFilterRTF::TextNode(TXpComponent* Sender, TXpNode* Node) {
  // Text is dropped when there is no node or no current result node.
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
  // The decimal text is cached and recomputed only when the count changes. For fifty elements in
  // sequence 2, RtfDecimal runs once.
  if (PageSequenceCount() != sequenceNumber_ || sequenceNumberText_.empty()) {
    sequenceNumber_ = PageSequenceCount();
    sequenceNumberText_ = RtfDecimal(sequenceNumber_);
  }
  element->SetAttribute(u"XpPageSeqNum", sequenceNumberText_);
}

// The name is ignored; EndElement closes whatever is current.
void TXpFilterRTF::ElementEnd(TXpComponent*, const std::u16string&) { EndElement(); }

void TXpFilterRTF::FormatObject(TXpComponent* Sender, TXpNode* Object) {
  TXpFilterBase::FormatObject(Sender, Object);
  // `object` is null for nodes that are not formatting objects; then no entry matches and a null
  // entry is pushed.
  const auto* object = dynamic_cast<const TXpFormattingObject*>(Object);
  struct Mapping {
    int kind;
    std::u16string_view element;
  };
  static constexpr Mapping kElements[] = {
      {foBlock, u"div"},          {foInline, u"Sequence"},      {foLeader, u"hr"},       {foListBlock, u"table"},
      {foListItem, u"tr"},        {foTableRow, u"tr"},          {foListItemBody, u"td"}, {foListItemLabel, u"td"},
      {foPageNumber, u"PAGENUM"}, {foStaticContent, u"STATIC"},
  };
  xml::TXpElement* opened = nullptr;
  for (const Mapping& mapping : kElements) {
    if (!object || mapping.kind != object->FOKind()) continue;
    ElementStart(Sender, std::u16string(mapping.element));
    opened = AttributeTarget();
    // Without a target element the object opens nothing, and a null entry keeps the stack aligned.
    if (!opened) break;
    CopyAttributesToCurrent(*Object);
    // Set after the copy, so these widths override copied ones. The label's 10% and the body's 90%
    // fill the list table.
    switch (mapping.kind) {
      case foListBlock: opened->SetAttribute(u"width", u"100%"); break;
      case foListItemBody: opened->SetAttribute(u"width", u"90%"); break;
      case foListItemLabel: opened->SetAttribute(u"width", u"10%"); break;
      default: break;
    }
    break;
  }
  opened_.push_back(opened);
}

void TXpFilterRTF::FormatObjectEnd(TXpComponent* Sender) {
  // Each formatting object closes exactly what it opened, so content after a list or a leader is not
  // written inside it.
  if (!opened_.empty()) {
    // Null entries, from objects that opened nothing, leave the current node untouched.
    if (xml::TXpElement* opened = opened_.back()) {
      SetCurrentResultNode(opened);
      EndElement();
    }
    opened_.pop_back();
  }
  TXpFilterBase::FormatObjectEnd(Sender);
}

bool TXpFilterRTF::RenderFile(const std::u16string& fileName) {
  return RenderAsOwnRun([&] { return TXpFilterBase::RenderFile(fileName); });
}

bool TXpFilterRTF::RenderMemory(const void* buffer, std::size_t size) {
  return RenderAsOwnRun([&] { return TXpFilterBase::RenderMemory(buffer, size); });
}

bool TXpFilterRTF::RenderStream(xml::TStream& stream) {
  return RenderAsOwnRun([&] { return TXpFilterBase::RenderStream(stream); });
}

// ---- fonts, colours and text ------------------------------------------------------------------------------

void TXpFilterRTF::ResetFonts() {
  // Font 0 is the default font, matching \deff0 in the header. `lastFontNumber_` points into the
  // cleared map, so it is dropped too.
  fonts_.assign(1, std::u16string(kDefaultFont));
  fontNumbers_.clear();
  lastFont_.clear();
  lastFontNumber_ = nullptr;
}

void TXpFilterRTF::ResetColors() {
  colors_.assign(1, std::u16string(kBlackEntry));
  colorNumbers_.clear();
}

void TXpFilterRTF::ClearAlignment() {
  flow_.AlignRight = false;
  flow_.AlignCenter = false;
  flow_.IndentTwips = 0;
  flow_.FirstIndentTwips = 0;
}

const std::u16string* TXpFilterRTF::KnownFontNumber(const std::u16string& name) {
  // Keys are upper-cased, so "arial" and "Arial" share a number. The scan finds entries the map
  // has not cached yet, such as the default font: "TIMES NEW ROMAN" matches index 0 and caches
  // "0".
  const std::u16string key = xml::XpUpperCase(name);
  if (const auto known = fontNumbers_.find(key); known != fontNumbers_.end()) return &known->second;
  for (std::size_t i = 0; i < fonts_.size(); ++i)
    if (xml::XpUpperCase(fonts_[i]) == key)
      return &fontNumbers_.emplace(key, RtfDecimal(static_cast<std::int64_t>(i))).first->second;
  return nullptr;
}

const std::u16string& TXpFilterRTF::FontIndex(const std::u16string& name) {
  // Runs mostly keep their typeface: the last one is found without case folding.
  if (lastFontNumber_ && name == lastFont_) return *lastFontNumber_;
  const std::u16string* number = KnownFontNumber(name);
  if (!number) {
    // A new font takes the next index: with three fonts in the table it becomes "3".
    fonts_.push_back(name);
    number = &fontNumbers_.emplace(xml::XpUpperCase(name), RtfDecimal(static_cast<std::int64_t>(fonts_.size()) - 1))
                  .first->second;
  }
  lastFont_ = name;
  lastFontNumber_ = number;
  return *number;
}

const std::u16string* TXpFilterRTF::KnownColorNumber(const std::u16string& value) {
  // Cached under the value as written, while the scan compares converted entries. Two spellings
  // that convert to the same entry share one number.
  if (const auto known = colorNumbers_.find(value); known != colorNumbers_.end()) return &known->second;
  const std::u16string entry = ColorToRTF(value);
  for (std::size_t i = 0; i < colors_.size(); ++i)
    if (colors_[i] == entry)
      return &colorNumbers_.emplace(value, RtfDecimal(static_cast<std::int64_t>(i))).first->second;
  return nullptr;
}

const std::u16string& TXpFilterRTF::ColorIndex(const std::u16string& value) {
  if (const std::u16string* number = KnownColorNumber(value)) return *number;
  // A new colour is numbered by its index after appending.
  colors_.push_back(ColorToRTF(value));
  return colorNumbers_.emplace(value, RtfDecimal(static_cast<std::int64_t>(colors_.size()) - 1)).first->second;
}

void TXpFilterRTF::WriteTableNumber(TableKind kind, const std::u16string& value) {
  const std::u16string* number = nullptr;
  // Normally the entry is created if needed. While rewriting, only known entries are written;
  // unknown ones are recorded with the page index and the offset in `text_` where the number
  // belongs.
  if (!rewriting_)
    number = kind == TableKind::Font ? &FontIndex(value) : &ColorIndex(value);
  else if (!(number = kind == TableKind::Font ? KnownFontNumber(value) : KnownColorNumber(value))) {
    // Written again after the layout took it back: the entry is numbered where the layout meets it.
    tableNumbersLater_.push_back({pageTexts_.size(), text_.size(), kind, value});
    return;
  }
  text_.append(number->begin(), number->end());
}

// Splices each recorded number into the page text at its offset, numbering new entries now. Text
// "\\f\\fs24" with an entry at offset 2 whose number is "3" becomes "\\f3\\fs24". A page with no
// entries is left unchanged.
void TXpFilterRTF::WriteTableNumbersLater(std::size_t page) {
  std::string& text = pageTexts_[page];
  std::string written;
  std::size_t from = 0;
  for (const TableNumberLater& later : tableNumbersLater_) {
    if (later.Page != page) continue;
    written.append(text, from, later.Offset - from);
    const std::u16string& number = later.Kind == TableKind::Font ? FontIndex(later.Value) : ColorIndex(later.Value);
    written.append(number.begin(), number.end());
    from = later.Offset;
  }
  if (from == 0 && written.empty()) return;
  written.append(text, from);
  text = std::move(written);
}

int32_t TXpFilterRTF::FontPoints(const std::u16string& fontSize) {
  // Each size string is converted to points once; GetPropertyInt falls back to 0.
  if (const auto known = fontPoints_.find(fontSize); known != fontPoints_.end()) return known->second;
  return fontPoints_.emplace(fontSize, GetPropertyInt(fontSize, xslt::luPt, 0)).first->second;
}

void TXpFilterRTF::Emit(std::string_view text) {
  if (output_) text_ += text;
}

void TXpFilterRTF::WriteText(std::u16string_view text, bool raw) {
  if (!output_) return;
  // Raw text is made RTF-safe with regard to whether it is inside a table; other text is escaped.
  if (raw)
    text_ += RtfSafeRawText(text, tableDepth_ > 0);
  else
    RtfAppendEscaped(text_, text);
}

void TXpFilterRTF::ApplyFont(const TXpFoPropertyGroup& properties) {
  static const std::u16string kWhite = u"white";
  static const std::u16string kBlack = u"black";
  // An empty or "transparent" value gives white for backgrounds and black for text.
  auto colorOr = [](const std::u16string& value, const std::u16string& fallback) -> const std::u16string& {
    return value.empty() || value == u"transparent" ? fallback : value;
  };
  const std::u16string& font = properties.Get(u"font-family");
  const std::u16string& background = colorOr(properties.Get(u"background-color"), kWhite);
  const std::u16string& color = colorOr(properties.Get(u"color"), kBlack);
  // With output off, the entries are still registered, so the tables hold them when the writing
  // pass comes.
  if (!output_) {
    FontIndex(font);
    ColorIndex(background);
    ColorIndex(color);
    return;
  }
  // \fs takes half points, so 12pt gives 24; a size that is not positive writes 0.
  const int32_t halfPoints = 2 * FontPoints(properties.Get(u"font-size"));
  text_ += "\\f";
  WriteTableNumber(TableKind::Font, font);
  text_ += "\\fs";
  RtfAppendDecimal(text_, halfPoints > 0 ? halfPoints : 0);
  text_ += "\\cbpat";
  WriteTableNumber(TableKind::Color, background);
  text_ += "\\cf";
  WriteTableNumber(TableKind::Color, color);
  // Only exactly "bold" and "italic" turn the style on. "700", for instance, writes \b0.
  text_ += properties.Get(u"font-weight") == u"bold" ? "\\b " : "\\b0 ";
  text_ += properties.Get(u"font-style") == u"italic" ? "\\i " : "\\i0 ";
}

// ---- the document -----------------------------------------------------------------------------------------

xml::TXpElement* TXpFilterRTF::HeaderMaster() const {
  // Prefers the master recorded after layout; otherwise the current page master.
  return masterAfterLayout_ ? *masterAfterLayout_ : CurrentPageMaster();
}

std::string TXpFilterRTF::HeaderText() {
  std::string header = "{\\rtf\\ansi";
  // The master's "destination" attribute goes into the header as raw RTF.
  if (xml::TXpElement* master = HeaderMaster()) header += RtfSafeRawText(master->GetAttribute(u"destination"), false);
  // Each "\\uN?" is followed by one substitute character for readers without Unicode.
  header += "\\uc1\\deff0{\\fonttbl";
  for (std::size_t i = 0; i < fonts_.size(); ++i) {
    header += "{\\f";
    RtfAppendDecimal(header, static_cast<int64_t>(i));
    header += "\\f";
    const std::u16string_view family = RtfFontFamily(fonts_[i]);
    header.append(family.begin(), family.end());
    header += ' ';
    // A semicolon ends a font entry, so it is written as a hex escape: "A;B" becomes "A\\'3bB".
    for (const char c : RtfEscapeText(fonts_[i])) {
      if (c == ';')
        header += "\\'3b";
      else
        header += c;
    }
    header += ";}";
  }
  header += "}{\\colortbl";
  // The entries are already RTF colour definitions such as the default black one.
  for (const std::u16string& entry : colors_) header.append(entry.begin(), entry.end());
  header += "}{\\stylesheet}";
  header += PageSetupText();
  return header;
}

// The header is built now, so its tables include every entry numbered during layout. Two pages
// give header, page 0, separator, page 1, "}".
void TXpFilterRTF::WriteDocument(const std::function<void(std::string_view)>& sink) {
  sink(HeaderText());
  for (std::size_t page = 0; page < pageTexts_.size(); ++page) {
    if (page > 0) sink(kPageSeparator);
    sink(pageTexts_[page]);
  }
  sink("}");
}

std::u16string TXpFilterRTF::GetRTFText() {
  std::u16string text;
  const std::string header = HeaderText();
  // Reserves the header, the closing brace and each page with one separator; every byte becomes
  // one char16_t.
  std::size_t size = header.size() + 1;
  for (const std::string& page : pageTexts_) size += page.size() + kPageSeparator.size();
  text.reserve(size);
  WriteDocument([&text](std::string_view piece) { text.append(piece.begin(), piece.end()); });
  return text;
}

bool TXpFilterRTF::SaveToStream(xml::TStream& stream) {
  try {
    // A throwing stream returns false; pieces already written stay in the stream.
    WriteDocument(
        [&stream](std::string_view piece) { stream.Write(piece.data(), static_cast<std::int64_t>(piece.size())); });
    return true;
  } catch (const std::exception&) {
    return false;  // the caller learns of the failure through the result
  }
}

bool TXpFilterRTF::SaveToFile(const std::u16string& fileName) {
  std::u16string path = fileName;
  if (path.size() >= kFileScheme.size() && xml::XpUpperCase(path.substr(0, kFileScheme.size())) == kFileScheme)
    path.erase(0, kFileScheme.size());
  try {
    std::string bytes;
    // The whole document is built first, so the file is only replaced once it is complete; the
    // path goes to the platform as UTF-8.
    WriteDocument([&bytes](std::string_view piece) { bytes += piece; });
    platform::ReplaceFile(xml::XpToUtf8(path), bytes);
    return true;
  } catch (const std::exception&) {
    return false;  // the old file is kept; the caller learns of the failure through the result
  }
}

}  // namespace wendrel::output
