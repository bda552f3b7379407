/*
 * Builds an HTML result tree from a transformation's output events and then writes it out as HTML
 * text. Element, attribute, text, comment and processing-instruction events add nodes under the
 * current result node. An fo: element is held in pendingObject_ while its attributes arrive, and
 * the next event flushes it through FormatObject. FormatObject maps the object's kind to an HTML
 * element, translates its properties into attributes or a style string, and pushes an entry on
 * open_, which FormatObjectEnd pops to restore the label width and the current node. WriteHTML
 * then writes a doctype, a title, a style block taken from the page master, and then the body
 * region alone, a table laying out all regions, or the bare body fragment. HTMLText, SaveToStream
 * and SaveToFile differ only in where the written pieces go.
 */
#include "output/filter_html.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "output/fo_object_detail.h"
#include "platform/file_replace.h"
#include "platform/text_kit.h"
#include "xml/char_filters.h"
#include "xml/character_data.h"
#include "xml/named_node_map.h"
#include "xml/stream_format.h"
#include "xml/streams.h"
#include "xml/string_utils.h"
#include "xml/utf8_text.h"

namespace wendrel::output {

using xml::Ref;
using xml::TXpComponent;
using xml::TXpNode;

namespace {

constexpr std::u16string_view kCrLf = u"\r\n";
constexpr std::u16string_view kFileScheme = u"FILE://";
// Every region document gets this root; WriteRegionContent writes the root's children instead of
// the root itself.
constexpr char16_t kRegionRoot[] = u"HTML";

// Elements written with a start tag only: HTML's empty elements.
constexpr std::array<std::u16string_view, 17> kEmptyElements = {
    u"AREA",  u"BASE",    u"BASEFONT", u"BGSOUND", u"BR",   u"COL",   u"FRAME",  u"HR",  u"IMG",
    u"INPUT", u"ISINDEX", u"KEYGEN",   u"LINK",    u"META", u"PARAM", u"SPACER", u"WBR",
};
// Elements whose width and height are attributes in pixels.
constexpr std::array<std::u16string_view, 10> kPixelSized = {
    u"IMG", u"TABLE", u"TD", u"TH", u"APPLET", u"FRAME", u"LAYER", u"OBJECT", u"SPACER", u"IFRAME",
};

// Null or non-element nodes yield an empty string, so callers can pass regions that may not exist.
std::u16string AttributeOf(const TXpNode* node, const std::u16string& name) {
  const auto* element = dynamic_cast<const xml::TXpElement*>(node);
  return element ? element->GetAttribute(name) : std::u16string();
}

// A value for a double-quoted attribute the filter writes itself.
std::u16string Quoted(const std::u16string& name, const std::u16string& value) {
  // Quoted(u"width", u"100%") gives ` width="100%"`; the leading space lets results be appended
  // directly after a tag name or after each other.
  return u" " + name + u"=\"" + platform::EscapeMarkup(value, platform::kAttributeMarkup) + u"\"";
}

// A value inside the style block: "<" would let it close the block, so it is written as a CSS escape.
std::u16string CssValue(const std::u16string& value) { return xml::XpReplaceAll(value, u"<", u"\\3C "); }

bool IsHtmlRoot(const TXpNode* node) {
  // The comparison is case-insensitive, so "html" and "Html" count as well.
  return node && node->NodeType() == xml::ELEMENT_NODE && xml::XpUpperCase(node->NodeName()) == u"HTML";
}

}  // namespace

// All six regions get the same root name, and Reset puts the per-document state into its starting
// form.
TXpFilterHTML::TXpFilterHTML() {
  SetFilterKind("HTML");
  for (xslt::TXpRegion region : {xslt::TXpRegion::After, xslt::TXpRegion::Before, xslt::TXpRegion::Body,
                                 xslt::TXpRegion::End, xslt::TXpRegion::Start, xslt::TXpRegion::Title})
    SetRegionRootName(region, kRegionRoot);
  Reset();
}

TXpFilterHTML::~TXpFilterHTML() = default;

std::unique_ptr<xslt::TXpFilterBase> TXpFilterHTML::FromOutputSettings(const xslt::TXpOutputManager& settings) {
  auto filter = std::make_unique<TXpFilterHTML>();
  // With XmlValidHtml off, empty elements such as BR are written with no end tag. An empty
  // encoding setting keeps the current encoding, and any indent value other than "yes" turns
  // formatted output off.
  filter->XmlValidHtml = false;
  if (const std::u16string encoding = settings.Setting(u"encoding"); !encoding.empty())
    filter->SetOutputEncoding(xml::XpNameToCharEncoding(encoding));
  if (const std::u16string indent = settings.Setting(u"indent"); !indent.empty())
    filter->FormattedOutput = indent == u"yes";
  filter->DocTypePublic = settings.Setting(u"doctype-public");
  filter->DocTypeSystem = settings.Setting(u"doctype-system");
  return filter;
}

// ---- building the result ----------------------------------------------------------------------------------------

void TXpFilterHTML::Reset() {
  TXpFilterBase::Reset();
  defaultPageMaster_ = nullptr;
  open_.clear();
  elementWasObject_.clear();
  pendingObject_ = nullptr;
  // The label width is 10% until a list block sets provisional-label-separation.
  labelWidth_ = u"10%";
  // The page width is in points: 504 points is 7 inches.
  pageWidth_ = 504;
  SetCurrentResultNode(ResultDocument());
}

void TXpFilterHTML::ClearDocument(xml::TXpDocument& document, const std::u16string& rootName) {
  TXpFilterBase::ClearDocument(document, rootName);
  // The root gets a full end tag, just as StartHtmlElement gives one to every non-empty HTML
  // element.
  if (xml::TXpElement* root = document.GetDocumentElement()) root->SetFullEndTag(true);
}

void TXpFilterHTML::ApplyStyleEnd(TXpComponent* Sender) {
  // An object whose attributes were still arriving is formatted before the base class ends the
  // pass.
  FlushPendingObject();
  TXpFilterBase::ApplyStyleEnd(Sender);
  // The default master is dropped so the next document builds a new one.
  defaultPageMaster_ = nullptr;
}

xml::TXpElement* TXpFilterHTML::StartHtmlElement(const std::u16string& name) {
  xml::TXpElement* element = AddElement(name);
  // A null element, or a prefixed name such as "svg:rect", is returned with its end-tag flags left
  // as they are.
  if (!element || name.find(u':') != std::u16string::npos) return element;
  // The name is upper-cased, so "br" matches BR; an empty element gets no end tag unless
  // XmlValidHtml is set, and any other element always gets a full end tag.
  if (std::ranges::find(kEmptyElements, xml::XpUpperCase(name)) == kEmptyElements.end())
    element->SetFullEndTag(true);
  else if (!XmlValidHtml)
    element->SetNoEndTag(true);
  return element;
}

void TXpFilterHTML::AppendToCurrent(const Ref<TXpNode>& node) {
  // Events that arrive with no current result node are dropped.
  if (CurrentResultNode()) AppendOwned(*CurrentResultNode(), node);
}

void TXpFilterHTML::FlushPendingObject() {
  if (!pendingObject_) return;
  // pendingObject_ is emptied before formatting because FormatObject calls FlushPendingObject
  // again; finding it null, that call returns at once.
  const Ref<TXpFormattingObject> object = std::move(pendingObject_);
  FormatObject(nullptr, object.get());
}

void TXpFilterHTML::ElementStart(TXpComponent* /*Sender*/, const std::u16string& Name) {
  FlushPendingObject();
  // A formatting object that a variable kept as an element becomes that object again.
  const int kind = Name.rfind(u"fo:", 0) == 0 ? XpFOKindOf(Name) : 0;
  // One flag is pushed for every start, so ElementEnd knows whether to close an object or an
  // element.
  elementWasObject_.push_back(kind != 0);
  if (kind) {
    // The object is not formatted yet: the Attribute events that follow fill in its properties,
    // and the next other event flushes it.
    pendingObject_ = XpMakeFormattingObject(kind);
    return;
  }
  StartHtmlElement(Name);
}

void TXpFilterHTML::ElementEnd(TXpComponent* Sender, const std::u16string& /*Name*/) {
  FlushPendingObject();
  // An end with no matching start, found as an empty stack, is treated as the end of an HTML
  // element.
  const bool wasObject = !elementWasObject_.empty() && elementWasObject_.back();
  if (!elementWasObject_.empty()) elementWasObject_.pop_back();
  if (wasObject)
    FormatObjectEnd(Sender);
  else
    EndElement();
}

void TXpFilterHTML::Attribute(TXpComponent* /*Sender*/, const std::u16string& Name, const std::u16string& Value) {
  if (pendingObject_) {
    // The namespace declaration that kept the object's prefix is no property.
    if (Name != u"xmlns:fo") pendingObject_->SetAttribute(Name, Value);
    return;
  }
  // With no attribute target, the attribute is dropped.
  xml::TXpElement* target = AttributeTarget();
  if (!target) return;
  target->SetAttribute(Name, Value);
  // An element in a default namespace is XML, with the XML form for an empty element.
  if (Name == u"xmlns" && !Value.empty()) {
    target->SetFullEndTag(false);
    target->SetNoEndTag(false);
  }
}

void TXpFilterHTML::Text(TXpComponent* /*Sender*/, const std::u16string& Text) {
  FlushPendingObject();
  if (Text.empty() || !CurrentResultNode()) return;
  TXpNode* last = CurrentResultNode()->GetLastChild();
  // Text is merged only into an escaping text node, so escaped and unescaped text never share one
  // node.
  if (last && last->NodeType() == xml::TEXT_NODE && last->Escape()) {
    static_cast<xml::TXpCharacterData*>(last)->AppendData(Text);  // long runs of text stay linear
    return;
  }
  AppendToCurrent(ResultDocument()->CreateTextNode(Text));
}

void TXpFilterHTML::TextNode(TXpComponent* Sender, TXpNode* Node) {
  FlushPendingObject();
  if (!Node || Node->NodeValue().empty()) return;
  // Escaped text nodes go through Text and can merge; unescaped ones go to the base class as
  // separate nodes.
  if (Node->Escape()) return Text(Sender, Node->NodeValue());
  TXpFilterBase::TextNode(Sender, Node);
}

void TXpFilterHTML::Comment(TXpComponent* /*Sender*/, const std::u16string& Text) {
  FlushPendingObject();
  AppendToCurrent(ResultDocument()->CreateComment(Text));
}

void TXpFilterHTML::ProcessingInstruction(TXpComponent* /*Sender*/, const std::u16string& Name,
                                          const std::u16string& Value) {
  FlushPendingObject();
  AppendToCurrent(ResultDocument()->CreateProcessingInstruction(Name, Value));
}

void TXpFilterHTML::CDATASection(TXpComponent* Sender, const std::u16string& Text, bool Escape) {
  FlushPendingObject();
  // With Escape false the section's text goes through Text unchanged; otherwise its markup is
  // escaped first, and the escaped string is added as text.
  if (!Escape) return this->Text(Sender, Text);
  this->Text(Sender, platform::EscapeMarkup(Text, platform::kTextMarkup));
}

// ---- formatting objects -------------------------------------------------------------------------------------------

void TXpFilterHTML::FormatObject(TXpComponent* Sender, TXpNode* Object) {
  FlushPendingObject();
  // The node current before the base class runs is kept for flow, static-content and title;
  // FormatObjectEnd makes it current again when the object closes.
  TXpNode* resultBefore = CurrentResultNode();
  TXpFilterBase::FormatObject(Sender, Object);
  const auto* object = dynamic_cast<const TXpFormattingObject*>(Object);
  if (!object) return;
  const int kind = object->FOKind();
  const bool choosesRegion = kind == foFlow || kind == foStaticContent || kind == foTitle;
  // labelWidth_ is captured when the object opens, so a nested list block's separation is undone
  // when it closes.
  OpenObject open{nullptr, labelWidth_, choosesRegion ? resultBefore : nullptr};
  switch (kind) {
    case foBasicLink: open.Element = StartHtmlElement(u"a"); break;
    case foBlock: open.Element = StartHtmlElement(u"div"); break;
    case foExternalGraphic: open.Element = StartHtmlElement(u"img"); break;
    case foInline: open.Element = StartHtmlElement(u"span"); break;
    case foListBlock:
      open.Element = StartHtmlElement(u"table");
      if (open.Element) open.Element->SetAttribute(u"width", u"100%");
      // For example, a list block with provisional-label-separation "2cm" gives its labels td
      // width "2cm"; without the attribute they get 10%.
      labelWidth_ = object->HasAttribute(u"provisional-label-separation")
                        ? object->GetAttribute(u"provisional-label-separation")
                        : u"10%";
      break;
    case foListItem: open.Element = StartHtmlElement(u"tr"); break;
    case foListItemBody:
      open.Element = StartHtmlElement(u"td");
      if (open.Element) open.Element->SetAttribute(u"width", u"*");
      break;
    case foListItemLabel:
      open.Element = StartHtmlElement(u"td");
      // open.LabelWidth is the width in force when the label opened, which is the one set by its
      // enclosing list block.
      if (open.Element) open.Element->SetAttribute(u"width", open.LabelWidth);
      break;
    // A page number is written as the fixed text "1".
    case foPageNumber: Text(Sender, u"1"); break;
    default: break;
  }
  if (open.Element) TranslateProperties(*object, *open.Element);
  // An entry is pushed for every object, even one with no element, so each FormatObjectEnd pops
  // exactly one.
  open_.push_back(std::move(open));
}

void TXpFilterHTML::FormatObjectEnd(TXpComponent* Sender) {
  FlushPendingObject();
  if (!open_.empty()) {
    OpenObject open = std::move(open_.back());
    open_.pop_back();
    labelWidth_ = std::move(open.LabelWidth);
    // Whatever the object left open inside it closes with it.
    if (open.Element) SetCurrentResultNode(open.Element->ParentNode());
    if (open.ResultBefore) SetCurrentResultNode(open.ResultBefore);
  }
  TXpFilterBase::FormatObjectEnd(Sender);
}

std::u16string TXpFilterHTML::PixelsOf(const std::u16string& length) {
  std::u16string result;
  // The last argument is the page width in pixels: 504 points at 96 dpi gives 504 × 96 / 72 = 672.
  ParseLength(length, xslt::luPx, result,
              static_cast<int32_t>(pageWidth_ * static_cast<float>(HorizontalResolution()) / 72));
  return result;
}

std::u16string TXpFilterHTML::PointsOf(const std::u16string& length) {
  std::u16string result;
  ParseLength(length, xslt::luPt, result,
              static_cast<int32_t>(pageWidth_ * static_cast<float>(HorizontalResolution()) / 72));
  return result;
}

void TXpFilterHTML::SetProperty(xml::TXpElement& element, const std::u16string& name, const std::u16string& value,
                                bool asAttribute) {
  // Without CSS, or for properties that must stay attributes, the value goes straight into an
  // attribute.
  if (!CSS || asAttribute) {
    element.SetAttribute(name, value);
    return;
  }
  std::u16string style = element.GetAttribute(u"style");
  const std::u16string key = name + u": ";
  std::size_t at = style.find(key);
  // A key counts only at the start of the style or after ';' or ' ', so "width: " inside
  // "border-width: " is not matched.
  while (at != std::u16string::npos && at != 0 && style[at - 1] != u';' && style[at - 1] != u' ')
    at = style.find(key, at + 1);
  const std::u16string entry = key + value + u";";
  if (at == std::u16string::npos) {
    // A new entry is appended after a space. An existing one is replaced up to and including its
    // semicolon: setting width to 7px in "color: red; width: 5px;" gives "color: red; width:
    // 7px;".
    style += style.empty() ? entry : u" " + entry;
  } else {
    const std::size_t end = style.find(u';', at);
    style.replace(at, end == std::u16string::npos ? std::u16string::npos : end - at + 1, entry);
  }
  element.SetAttribute(u"style", style);
}

void TXpFilterHTML::TranslateProperties(const xml::TXpElement& object, xml::TXpElement& element) {
  const xml::TXpNamedNodeMap* attributes = object.Attributes();
  if (!attributes) return;
  std::u16string horizontal, vertical;
  for (const auto& attribute : *attributes) {
    std::u16string name = attribute->NodeName();
    std::u16string value = attribute->NodeValue();
    if (name == u"xmlns" || name.rfind(u"xmlns:", 0) == 0) continue;  // a declaration, no property
    // name and src are always written as attributes.
    bool asAttribute = name == u"name" || name == u"src";
    if (name == u"text-align") {
      if (value == u"end") value = u"right";
      if (value == u"start") value = u"left";
    } else if (name.find(u"space-after") != std::u16string::npos) {
      name = u"padding-bottom";
    } else if (name.find(u"space-before") != std::u16string::npos) {
      name = u"padding-top";
    } else if (name == u"external-destination" || name == u"internal-destination") {
      // An internal destination becomes a fragment link, so "sec2" becomes "#sec2".
      if (name == u"internal-destination") value = u"#" + value;
      name = u"href";
      asAttribute = true;
    } else if (name == u"leader-length") {
      name = u"width";
    } else if (name == u"show-destination") {
      // Only "new", in any case, becomes a link target; any other value is dropped.
      if (xml::XpUpperCase(value) != u"NEW") continue;
      name = u"TARGET";
      value = u"_blank";
      asAttribute = true;
    } else if ((name == u"height" || name == u"width") &&
               std::ranges::find(kPixelSized, xml::XpUpperCase(element.NodeName())) != kPixelSized.end()) {
      value = PixelsOf(value);
      asAttribute = true;
    } else if (name == u"id") {
      // An empty anchor: nothing after it becomes part of a link.
      Ref<xml::TXpElement> anchor = ResultDocument()->CreateElement(u"a");
      anchor->SetAttribute(u"name", value);
      anchor->SetFullEndTag(true);
      AppendOwned(element, anchor);
      continue;
    } else if (name == u"background-image") {
      value = u"url(" + value + u")";
    } else if (name == u"background-position-horizontal") {
      // The two background positions are collected and combined after the loop.
      horizontal = value;
      continue;
    } else if (name == u"background-position-vertical") {
      vertical = value;
      continue;
    } else if (name == u"wrap-option") {
      // nowrap turns a div into PRE; every wrap-option value is dropped from the output.
      if (value == u"nowrap" && element.NodeName() == u"div") element.SetNodeName(u"PRE");
      continue;
    }
    SetProperty(element, name, value, asAttribute);
  }
  // A missing half defaults to 0%, so a horizontal "center" alone gives "center 0%".
  if (!horizontal.empty() || !vertical.empty())
    SetProperty(element, u"background-position",
                (horizontal.empty() ? u"0%" : horizontal) + u" " + (vertical.empty() ? u"0%" : vertical), false);
}

// ---- writing the page ---------------------------------------------------------------------------------------------

TXpFormattingObject* TXpFilterHTML::PageMaster() {
  // The current page sequence's master-name is looked up, and a sequence master resolves to its
  // first page master. If nothing is found, a simple master with one body region is built once per
  // document.
  if (auto* root = dynamic_cast<TXpFORoot*>(ResultDocument()->GetDocumentElement())) {
    TXpFOLayoutMaster* masters = root->LayoutMasterSet();
    TXpFormattingObject* master =
        masters ? masters->FindMaster(AttributeOf(CurrentPageSequence(), u"master-name")) : nullptr;
    if (auto* sequenceMaster = dynamic_cast<TXpFOPageSeqMaster*>(master)) master = sequenceMaster->PageMaster(0);
    if (master) return master;
  }
  if (!defaultPageMaster_) {
    defaultPageMaster_ = xml::MakeRef<TXpFOSimplePageMaster>();
    defaultPageMaster_->AppendChild(xml::MakeRef<TXpFORegionBody>());
  }
  return defaultPageMaster_.get();
}

const TXpNode* TXpFilterHTML::BodyDocument() {
  // A result that is not FO is written whole; an FO result writes only its body region, or nothing
  // if there is none.
  if (!IsFOResult()) return ResultDocument();
  return HasRegionDoc(xslt::TXpRegion::Body) ? RegionDoc(xslt::TXpRegion::Body) : nullptr;
}

// A region's content: the children of its "HTML" root rather than the root itself.
void TXpFilterHTML::WriteRegionContent(THtmlWriter& writer, const TXpNode* document) {
  if (!document) return;
  const TXpNode* root = nullptr;
  // Only the first element child is tested; if it is not an HTML root, the whole document is
  // written.
  for (const auto& child : document->ChildNodes())
    if (child->NodeType() == xml::ELEMENT_NODE) {
      root = child.get();
      break;
    }
  if (IsHtmlRoot(root))
    writer.WriteChildren(*root);
  else
    writer.Write(*document);
}

void TXpFilterHTML::WriteTitle(THtmlWriter& writer) {
  if (!HasRegionDoc(xslt::TXpRegion::Title)) return;
  writer.WriteRaw(u"<title>");
  WriteRegionContent(writer, RegionDoc(xslt::TXpRegion::Title));
  writer.WriteRaw(u"</title>");
  writer.WriteRaw(kCrLf);
}

void TXpFilterHTML::WriteStyleBlock(THtmlWriter& writer) {
  // Without CSS, no style block is written.
  if (!CSS) return;
  TXpFormattingObject* master = PageMaster();
  const auto* simple = dynamic_cast<const TXpFOSimplePageMaster*>(master);
  // Only a simple page master provides a body region for the background.
  const TXpFORegion* body = simple ? simple->Region(u"xsl-region-body") : nullptr;
  std::u16string rule = u"body {";
  // Values pass through CssValue so that a "<" cannot close the style block; margins are converted
  // to points.
  if (const std::u16string image = AttributeOf(body, u"background-image"); !image.empty() && image != u"none")
    rule += u" background-image: url(" + CssValue(image) + u");";
  for (const char16_t* side : {u"margin-left", u"margin-top", u"margin-right", u"margin-bottom"})
    if (const std::u16string value = AttributeOf(master, side); !value.empty())
      rule += u" " + std::u16string(side) + u": " + CssValue(PointsOf(value)) + u";";
  if (const std::u16string color = AttributeOf(body, u"background-color"); !color.empty() && color != u"transparent")
    rule += u" background-color: " + CssValue(color) + u";";
  rule += u" }";
  writer.WriteRaw(u"<style>\r\n");
  writer.WriteRaw(rule);
  writer.WriteRaw(u"\r\n</style>\r\n");
}

void TXpFilterHTML::WriteRegionTable(THtmlWriter& writer) {
  using xslt::TXpRegion;
  const auto* master = dynamic_cast<const TXpFOSimplePageMaster*>(PageMaster());
  const TXpFORegion* before = master ? master->Region(u"xsl-region-before") : nullptr;
  const TXpFORegion* after = master ? master->Region(u"xsl-region-after") : nullptr;
  const TXpFORegion* start = master ? master->Region(u"xsl-region-start") : nullptr;
  const TXpFORegion* end = master ? master->Region(u"xsl-region-end") : nullptr;
  // A before region with precedence takes a full-width first row; otherwise it sits between start
  // and end.
  const bool beforeFirst = AttributeOf(before, u"precedence") == u"true";
  const bool afterLast = AttributeOf(after, u"precedence") == u"true";
  std::u16string beforeAttributes = before ? Quoted(u"height", PixelsOf(AttributeOf(before, u"extent"))) : u"";
  // An after region with precedence spans all three columns; otherwise its cell gets width "*".
  std::u16string afterAttributes = afterLast ? Quoted(u"width", u"100%") + Quoted(u"colspan", u"3") +
                                                   Quoted(u"height", PixelsOf(AttributeOf(after, u"extent")))
                                             : Quoted(u"width", u"*");
  auto sideAttributes = [&](const TXpFORegion* side) {
    if (!side) return std::u16string();
    std::u16string attributes = Quoted(u"valign", u"top");
    // Sides span 3 rows when both before and after exist and neither has precedence
    // (start/before/end, body, after); they span 2 unless both have precedence, in which case they
    // span 1.
    if (before && after && !beforeFirst && !afterLast)
      attributes += Quoted(u"rowspan", u"3");
    else if (!(beforeFirst && afterLast))
      attributes += Quoted(u"rowspan", u"2");
    if (const std::u16string extent = AttributeOf(side, u"extent"); !extent.empty())
      attributes += Quoted(u"width", extent);
    return attributes;
  };
  // A region with no document writes no cell.
  auto cell = [&](TXpRegion region, const std::u16string& attributes) {
    if (!HasRegionDoc(region)) return;
    writer.WriteRaw(u"<td" + attributes + u">");
    WriteRegionContent(writer, RegionDoc(region));
    writer.WriteRaw(u"</td>\r\n");
  };
  auto row = [&](std::initializer_list<std::pair<TXpRegion, std::u16string>> cells) {
    bool any = false;
    // A row whose regions all lack documents is left out entirely.
    for (const auto& [region, attributes] : cells) any = any || HasRegionDoc(region);
    if (!any) return;
    writer.WriteRaw(u"<tr>\r\n");
    for (const auto& [region, attributes] : cells) cell(region, attributes);
    writer.WriteRaw(u"</tr>\r\n");
  };
  const std::u16string top = Quoted(u"valign", u"top");
  // The table is as wide as the page in pixels, rounded: 504 points at 96 dpi gives 672.
  writer.WriteRaw(u"<table" + Quoted(u"border", u"0") +
                  Quoted(u"width", xml::XpFromUtf8(std::to_string(
                                       std::lround(pageWidth_ * static_cast<float>(HorizontalResolution()) / 72.0)))) +
                  u">\r\n");
  if (beforeFirst) {
    row({{TXpRegion::Before, top + Quoted(u"colspan", u"3") + beforeAttributes}});
    row({{TXpRegion::Start, sideAttributes(start)},
         {TXpRegion::Body, top + Quoted(u"width", u"*")},
         {TXpRegion::End, sideAttributes(end)}});
  } else {
    row({{TXpRegion::Start, sideAttributes(start)},
         {TXpRegion::Before, top + Quoted(u"width", u"*") + beforeAttributes},
         {TXpRegion::End, sideAttributes(end)}});
    row({{TXpRegion::Body, top + Quoted(u"width", u"*")}});
  }
  row({{TXpRegion::After, top + afterAttributes}});
  writer.WriteRaw(u"</table>\r\n");
}

void TXpFilterHTML::WriteHTML(const THtmlWriter::Sink& sink) {
  THtmlWriter writer({OutputEncoding(), FormattedOutput}, sink);
  // A doctype is written only if a public or system identifier is set.
  if (!DocTypePublic.empty() || !DocTypeSystem.empty()) {
    // Identifiers cannot escape anything, and HTML parsers end the declaration at a quote or ">" inside one:
    // those characters are dropped.
    auto identifier = [](std::u16string id) {
      // For example, a"b becomes "ab".
      std::erase_if(id, [](char16_t c) { return c == u'"' || c == u'<' || c == u'>'; });
      return u"\"" + id + u"\"";
    };
    writer.WriteRaw(u"<!DOCTYPE HTML");
    if (!DocTypePublic.empty()) writer.WriteRaw(u" PUBLIC " + identifier(DocTypePublic));
    // A system identifier without a public one is preceded by the SYSTEM keyword.
    if (!DocTypeSystem.empty())
      writer.WriteRaw((DocTypePublic.empty() ? u" SYSTEM " : u" ") + identifier(DocTypeSystem));
    writer.WriteRaw(u">");
    writer.WriteRaw(kCrLf);
  }
  TXpFormattingObject* master = PageMaster();
  const std::u16string pageWidth = AttributeOf(master, u"page-width");
  // The width is reset on every write and replaced only by a page-width that parses as a positive
  // number of points. "auto", text that does not parse, or zero keep 504. This must happen before
  // WriteStyleBlock and WriteRegionTable, which convert lengths against pageWidth_.
  pageWidth_ = 504;
  if (!pageWidth.empty() && pageWidth != u"auto") {
    const std::string points = xml::XpToUtf8(PointsOf(pageWidth));
    float value = 0;
    const auto [end, error] = std::from_chars(points.data(), points.data() + points.size(), value);
    if (error == std::errc() && value > 0) pageWidth_ = value;
  }
  const TXpNode* body = BodyDocument();
  // Fragment mode writes the body as it is, with no html, head or body wrapper.
  if (OutputMode == xphomFragment) {
    if (body) writer.Write(*body);
  } else {
    writer.WriteRaw(u"<html>\r\n");
    WriteTitle(writer);
    WriteStyleBlock(writer);
    writer.WriteRaw(u"<body>\r\n");
    if (OutputMode == xphomBodyOnly)
      WriteRegionContent(writer, body);
    else
      WriteRegionTable(writer);
    // Body-only output adds a line break before the closing tags.
    writer.WriteRaw(OutputMode == xphomBodyOnly ? u"\r\n</body>\r\n</html>" : u"</body>\r\n</html>");
  }
  // Pieces still held in the writer are passed to the sink only by Flush.
  writer.Flush();
}

std::u16string TXpFilterHTML::HTMLText() {
  std::u16string text;
  WriteHTML([&text](std::u16string_view piece) { text += piece; });
  return text;
}

bool TXpFilterHTML::SaveToStream(xml::TStream& stream) {
  xml::TXpOutCharFilter out(stream);
  out.SetWriteUTF8Signature(WriteUTF8Signature());
  out.SetFormat(xml::XpCharEncodingToStreamFormat(OutputEncoding()));
  WriteHTML([&out](std::u16string_view piece) { out.PutString(piece); });
  out.Flush();
  // true is returned whatever the stream did.
  return true;
}

bool TXpFilterHTML::SaveToFile(const std::u16string& fileName) {
  std::u16string path = fileName;
  if (path.size() >= kFileScheme.size() && xml::XpUpperCase(path.substr(0, kFileScheme.size())) == kFileScheme)
    path.erase(0, kFileScheme.size());
  xml::TMemoryStream bytes;
  // The whole document is built in memory first and handed to ReplaceFile in one call.
  SaveToStream(bytes);
  platform::ReplaceFile(xml::XpToUtf8(path), std::string_view(reinterpret_cast<const char*>(bytes.Memory()),
                                                              static_cast<std::size_t>(bytes.Size())));
  return true;
}

}  // namespace wendrel::output
