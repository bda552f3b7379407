// The layout pass and page painting of TXpFilterPrint: the flow of blocks, tables, list rows, rules, page
// numbers and text, cut into pages once per run and painted one page at a time.
#include <algorithm>
#include <cmath>
#include <string>

#include "output/filter_print.h"
#include "output/flow_words_detail.h"
#include "output/fo_object_detail.h"
#include "output/fo_property_detail.h"
#include "output/page_cut_detail.h"
#include "output/page_master_choice_detail.h"
#include "platform/text_kit.h"
#include "xml/character_data.h"
#include "xml/colors.h"
#include "xml/document.h"
#include "xml/element.h"
#include "xml/named_node_map.h"
#include "xml/utf8_text.h"

namespace wendrel::output {

using xml::TXpElement;
using xml::TXpNode;

namespace {

// The made-up page of a result that is no XSL-FO document keeps this much paper free on every side.
constexpr double kMadeUpMargin = 94;
// A table is never narrower than this.
constexpr double kMinTableWidth = 75;
// Font sizes outside this range (in points) are taken as its nearest end.
constexpr double kMinFontPoints = 1, kMaxFontPoints = 500;

// Empty for a null node or one that is no element, as dynamic_cast yields null for both.
std::u16string AttributeOf(const TXpNode* node, const std::u16string& name) {
  const auto* element = dynamic_cast<const TXpElement*>(node);
  return element ? element->GetAttribute(name) : std::u16string();
}

TXpRGB ColorOf(const std::u16string& name) {
  TXpRGB color;
  xml::XpColorNameToRGB(name, color.R, color.G, color.B);
  return color;
}

// True for empty text as well, so an empty text node counts as blank.
bool IsBlank(const std::u16string& text) {
  return std::all_of(text.begin(), text.end(), [](char16_t c) { return IsXmlSpace(c); });
}

// The UTF-16 offset of a byte offset into the UTF-8 form of the same text.
std::size_t Utf16Offset(std::string_view utf8, std::size_t bytes) {
  // Each byte that is no continuation byte starts a character; a lead byte of 0xF0 or above starts
  // a four-byte one, which UTF-16 holds as a surrogate pair. For "aé" followed by a four-byte
  // character, byte offset 3 gives 2 and byte offset 7 gives 4. Offsets past the end count only
  // the bytes there are.
  std::size_t units = 0;
  for (std::size_t i = 0; i < bytes && i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if ((c & 0xC0) != 0x80) units += c >= 0xF0 ? 2 : 1;
  }
  return units;
}

// The first "page" sequence number found in document order below node; fallback when there is none.
std::u16string FirstSequence(const TXpNode& node, const std::u16string& fallback) {
  // Depth first, so an ancestor's attribute wins over its descendants'; a span carrying the
  // attribute is passed over, but its children are still searched. The inner call passes an empty
  // fallback, so empty means nothing found below.
  for (const auto& child : node.ChildNodes()) {
    if (child->NodeType() != xml::ELEMENT_NODE) continue;
    const auto* element = static_cast<const TXpElement*>(child.get());
    if (element->HasAttribute(u"XpPageSeqNum") && platform::LowerCase(element->NodeName()) != u"span")
      return element->GetAttribute(u"XpPageSeqNum");
    const auto inner = FirstSequence(*child, u"");
    if (!inner.empty()) return inner;
  }
  return fallback;
}

// Space walks every name in this order and adds a gap for each one present, so
// space-before.optimum of 6px and space-before of 12px together move down 18px.
constexpr const char16_t* kSpaceBefore[4] = {u"space-before.optimum", u"space-before", u"space-before.minimum",
                                             u"space-before.maximum"};
constexpr const char16_t* kSpaceAfter[4] = {u"space-after.optimum", u"space-after", u"space-after.minimum",
                                            u"space-after.maximum"};

// Sets the attributes of node into group as properties, names lower-cased.
void SetProperties(TXpFoPropertyGroup& group, const TXpNode* node) {
  // A null node or one without attributes leaves group as it is; lower-casing lets lower-case
  // lookups find attributes written in any case.
  if (!node || !node->Attributes()) return;
  for (const auto& attribute : *node->Attributes())
    group.Set(platform::LowerCase(attribute->NodeName()), attribute->NodeValue());
}

// The first child whose name matches exactly, case included; null for a null parent.
const TXpNode* ChildNamed(const TXpNode* parent, std::u16string_view name) {
  if (!parent) return nullptr;
  for (const auto& child : parent->ChildNodes())
    if (child->NodeName() == name) return child.get();
  return nullptr;
}

}  // namespace

// The box being filled and the pen in it: Y is the top of the current line, and LineHeight the
// tallest item on that line so far, which NewLine adds to Y.
struct TXpFilterPrint::Area {
  TXpRect Box;
  double X = 0, Y = 0;
  double LineHeight = 0;
  double LineStart = 0;  // where NewLine returns x to
};

// Body is the box the flow fills; each side is Present only when the master has that region.
struct TXpFilterPrint::PageGeometry {
  struct Side {
    bool Present = false;
    TXpRect Box;
  };
  TXpRect Body;
  Side Before, After, Start, End;
};

// One walk over a tree of result content: while paging it measures and finds where the page is cut; while
// painting it draws.
class TXpFilterPrint::Flow {
 public:
  // With paging true the walk only measures and answers cuts; with it false it draws. Content of
  // any page sequence other than sequence is passed over.
  Flow(TXpFilterPrint& filter, TXpCanvas& canvas, bool paging, int32_t pageNumber, std::u16string sequence)
      : F(filter), C(canvas), paging_(paging), pageNumber_(pageNumber), sequence_(std::move(sequence)) {}

  // Lays out the children of node; answers the node the page is to be cut before, or nullptr.
  TXpNode* Children(TXpNode& node, Area& area, const TXpFoPropertyGroup& group);

  // Set once anything taking room is placed; ForcedBreakCuts and OverflowCut read it so that
  // nothing is cut before a page's first content.
  bool PageHasContent = false;

 private:
  TXpNode* Element(TXpElement& element, Area& area, const TXpFoPropertyGroup& group);
  TXpNode* TextRun(TXpNode& node, const std::u16string& text, Area& area, const TXpFoPropertyGroup& group);
  TXpNode* Table(TXpElement& table, Area& area, const TXpFoPropertyGroup& group);
  void NewLine(Area& area);
  void Space(Area& area, const TXpFoPropertyGroup& group, const char16_t* const (&names)[4]);
  void ApplyFont(const TXpFoPropertyGroup& group);
  void DrawLeader(Area& area, const TXpFoPropertyGroup& group);
  void DrawBorders(const TXpRect& box, const TXpFoPropertyGroup& group);
  void SplitRow(TXpNode& row, const std::vector<TXpElement*>& cells, const std::vector<TXpNode*>& cuts);
  // PixelsOf takes an integer base and answers integer pixels, so fractions of both are lost.
  double Px(const std::u16string& value, double base) { return F.PixelsOf(value, static_cast<int32_t>(base)); }

  TXpFilterPrint& F;
  TXpCanvas& C;
  bool paging_;
  // Table rows are never split: inside a cell nothing cuts.
  bool mayCut_ = true;
  int32_t pageNumber_;
  std::u16string sequence_;
  // Handed to SplitWords for each text run; cleared by NewLine and at the start of each block, row
  // and cell.
  bool spaceCarried_ = false;
};

// A line with nothing on it has LineHeight 0, so calling NewLine twice adds no blank space.
void TXpFilterPrint::Flow::NewLine(Area& area) {
  area.Y += area.LineHeight;
  area.LineHeight = 0;
  area.X = area.LineStart;
  spaceCarried_ = false;
}

// Each length present replaces LineHeight and is taken up by NewLine; percentages are of the box
// height and negative lengths count as 0.
void TXpFilterPrint::Flow::Space(Area& area, const TXpFoPropertyGroup& group, const char16_t* const (&names)[4]) {
  for (const char16_t* name : names) {
    const auto value = group.Get(name);
    if (value.empty()) continue;
    area.LineHeight = std::max(0.0, Px(value, area.Box.Bottom - area.Box.Top));
    NewLine(area);
  }
}

// Family defaults to Arial and size to 10 points.
void TXpFilterPrint::Flow::ApplyFont(const TXpFoPropertyGroup& group) {
  TXpFontSpec font;
  const auto family = group.Get(u"font-family");
  font.Family = family.empty() ? "Arial" : xml::XpToUtf8(family);
  std::u16string size;
  double points = 10;
  try {
    // ParseLength leaves the size in points with a two-character unit, so "12pt" gives 12; a
    // result of two characters or fewer keeps 10.
    F.ParseLength(group.Get(u"font-size"), xslt::luPt, size, 0);
    if (size.size() > 2) points = std::stod(xml::XpToUtf8(size.substr(0, size.size() - 2)));
  } catch (const std::exception&) {
    points = 10;  // a size that is no number keeps the default
  }
  // An infinite or NaN size becomes 10, then any size is held within 1 to 500 points.
  font.SizePoints = std::clamp(std::isfinite(points) ? points : 10.0, kMinFontPoints, kMaxFontPoints);
  font.Bold = group.Get(u"font-weight") == u"bold";
  font.Italic = group.Get(u"font-style") == u"italic";
  C.SetFont(font, ColorOf(group.Get(u"color")));
  const auto background = group.Get(u"background-color");
  // A background is painted only when one is given and it is not "transparent".
  C.SetTextBackground(!background.empty() && background != u"transparent", ColorOf(background));
}

TXpNode* TXpFilterPrint::Flow::Children(TXpNode& node, Area& area, const TXpFoPropertyGroup& group) {
  for (TXpNode* child = node.GetFirstChild(); child; child = child->GetNextSibling()) {
    // Whether this child is the page's first content; OverflowCut uses it after the child is laid
    // out.
    const bool startedEmpty = !PageHasContent;
    TXpNode* cut = nullptr;
    TXpBreak breakAfter = TXpBreak::None;
    if (child->NodeType() == xml::TEXT_NODE || child->NodeType() == xml::CDATA_SECTION_NODE) {
      cut = TextRun(*child, child->NodeValue(), area, group);
    } else if (child->NodeType() == xml::ELEMENT_NODE) {
      auto& element = static_cast<TXpElement&>(*child);
      const auto sequence = element.GetAttribute(u"XpPageSeqNum");
      // A span carrying a sequence number is laid out like content of this sequence.
      const bool otherSequence =
          !sequence.empty() && sequence != sequence_ && platform::LowerCase(element.NodeName()) != u"span";
      if (otherSequence) {
        // A page ends with its page sequence; painting leaves the other sequences' content alone.
        if (paging_ && mayCut_ && PageHasContent) return child;
        continue;
      }
      // A break-before on the page's first content is no break, so no empty page is made.
      if (paging_ && mayCut_ &&
          ForcedBreakCuts(ParseBreak(element.GetAttribute(u"break-before")), pageNumber_, PageHasContent))
        return child;
      breakAfter = ParseBreak(element.GetAttribute(u"break-after"));
      cut = Element(element, area, group);
    }
    // A cut found anywhere inside the child ends every enclosing walk, each passing it up
    // unchanged.
    if (cut) return cut;
    // Painting, and walks inside table cells of a row that may not split, never cut here.
    if (!paging_ || !mayCut_) continue;
    TXpNode* next = child->GetNextSibling();
    // Checked after the child: a child that ran past the bottom with content before it moves
    // whole; one that was first on its page stays and the page is cut after it. InsideChild cannot
    // come up, as splittable is passed as false.
    if (area.Y > area.Box.Bottom) {
      switch (OverflowCut(startedEmpty, false)) {
        case TXpOverflowCut::BeforeChild: return child;
        case TXpOverflowCut::Keep:
          // A last child that overflows cuts nothing here; the parent's own check after it can
          // still cut.
          if (next) return next;
          break;
        case TXpOverflowCut::InsideChild: break;
      }
    }
    // break-after cuts before the next sibling, so a last child's break-after cuts nothing here.
    if (next && ForcedBreakCuts(breakAfter, pageNumber_, PageHasContent)) return next;
  }
  return nullptr;
}

TXpNode* TXpFilterPrint::Flow::Element(TXpElement& element, Area& area, const TXpFoPropertyGroup& parent) {
  // The element's own attributes are set after the inherited ones.
  TXpFoPropertyGroup group;
  group.InheritFrom(parent);
  SetProperties(group, &element);
  const auto name = platform::LowerCase(element.NodeName());
  const double width = area.Box.Right - area.Box.Left;

  // An img takes no room and draws nothing in this flow.
  if (name == u"img") return nullptr;
  if (name == u"imgp" || name == u"br") {
    ApplyFont(group);
    // A br ends the line with at least one blank's height, so an empty line still moves down; imgp
    // ends the line without adding height.
    area.LineHeight = std::max(area.LineHeight, name == u"br" ? C.BlankHeight() : 0.0);
    NewLine(area);
    return nullptr;
  }
  // The rule stands on a line of its own: the open line is ended before it and its own line after
  // it.
  if (name == u"hr") {
    ApplyFont(group);
    NewLine(area);
    DrawLeader(area, group);
    NewLine(area);
    PageHasContent = true;
    return nullptr;
  }
  if (name == u"pagenum") {
    const std::string number = std::to_string(pageNumber_);
    // The page number is laid out as a run of the element itself, which TextRun never splits.
    return TextRun(element, std::u16string(number.begin(), number.end()), area, group);
  }
  if (name == u"table") return Table(element, area, group);
  if (name == u"div" || name == u"p") {
    // A block starts on a fresh line, with its space before.
    if (area.X > area.LineStart) NewLine(area);
    Space(area, group, kSpaceBefore);
    const double savedStart = area.LineStart;
    // start-indent is taken from the box's left edge, never below it, and text-indent moves only
    // the first line, since NewLine returns to LineStart. With Box.Left 94, start-indent 20px and
    // text-indent 10px, the first line starts at 124 and later lines at 114.
    area.LineStart = area.Box.Left + std::max(0.0, Px(group.Get(u"start-indent"), width));
    area.X = area.LineStart + Px(group.Get(u"text-indent"), width);
    spaceCarried_ = false;
    // On a cut the walk stops here, so LineStart keeps the block's indent and no space after is
    // added.
    if (TXpNode* cut = Children(element, area, group)) return cut;
    if (area.X > area.LineStart || area.LineHeight > 0) NewLine(area);
    area.LineStart = savedStart;
    area.X = area.LineStart;
    Space(area, group, kSpaceAfter);
    return nullptr;
  }
  // Any other element is inline: its children continue the current line under its properties.
  return Children(element, area, group);
}

TXpNode* TXpFilterPrint::Flow::TextRun(TXpNode& node, const std::u16string& text, Area& area,
                                       const TXpFoPropertyGroup& group) {
  if (text.empty()) return nullptr;
  ApplyFont(group);
  // Whether this run is the page's first content, which decides between moving and splitting it.
  const bool startedEmpty = !PageHasContent;
  const std::string utf8 = xml::XpToUtf8(text);
  const double blankHeight = C.BlankHeight();
  const double blank = C.TextWidth(" ");
  const auto whiteSpace = group.Get(u"white-space");
  // Here lines end only at '\n', are never wrapped and are never cut across pages. "a\n" gives "a"
  // and then an empty last segment, which still gives its line a blank's height.
  if (whiteSpace == u"pre" || whiteSpace == u"no-wrap") {
    std::size_t start = 0;
    while (start <= utf8.size()) {
      const auto end = std::min(utf8.find('\n', start), utf8.size());
      const std::string_view line(utf8.data() + start, end - start);
      if (!paging_) C.TextOut(area.X, area.Y, line);
      area.X += C.TextWidth(line);
      area.LineHeight = std::max(area.LineHeight, blankHeight);
      PageHasContent = true;
      if (end >= utf8.size()) break;
      NewLine(area);
      start = end + 1;
    }
    return nullptr;
  }

  const auto align = group.Get(u"text-align");
  // shift is this share of the room left after the line's last word: a centered line ending at 400
  // in a box ending at 500 is drawn 50 further right. Any value but center, end and right keeps
  // the share at 0.
  const double alignShare = align == u"center" ? 0.5 : (align == u"end" || align == u"right") ? 1.0 : 0.0;
  // The words are views into utf8, as is line below, so utf8 must outlive both.
  auto words = SplitWords(utf8, spaceCarried_);
  // The words of the line being filled, drawn once the line is complete so that it can be aligned.
  struct Placed {
    std::string_view Text;
    double X;
  };
  std::vector<Placed> line;
  // Must run before NewLine, as it draws at the finished line's Y and aligns by its ending X.
  auto flush = [&] {
    if (!paging_ && !line.empty()) {
      const double shift = alignShare * std::max(0.0, area.Box.Right - area.X);
      for (const auto& word : line) C.TextOut(word.X + shift, area.Y, word.Text);
    }
    line.clear();
  };
  for (const auto& word : words) {
    const double width = C.TextWidth(word.Text);
    // A blank goes before a word only when whitespace precedes it and the word is not first on its
    // line.
    double gap = word.SpaceBefore && area.X > area.LineStart ? blank : 0;
    if (WordStartsNewLine(area.X, area.LineStart, gap, width, area.Box.Right)) {
      flush();
      area.LineHeight = std::max(area.LineHeight, blankHeight);
      NewLine(area);
      gap = 0;
      // Checked after moving to the new line: when one more blank's height would pass the body's
      // bottom, a run with content before it on the page moves whole.
      if (paging_ && mayCut_ && area.Y + blankHeight > area.Box.Bottom) {
        if (!startedEmpty) return &node;
        // The text is first on its page: it keeps the lines that fit and the rest starts the next page.
        // A page number is never split; text and CDATA sections are, the rest keeping the node's kind.
        if (node.NodeType() == xml::ELEMENT_NODE || !node.ParentNode()) return nullptr;
        // The words point into the UTF-8 copy while text is UTF-16, so the cut's byte offset is
        // converted.
        const std::size_t at = Utf16Offset(utf8, static_cast<std::size_t>(word.Text.data() - utf8.data()));
        // The shallow clone keeps the node's kind. rest is taken from text before the node is
        // shortened, as text can be the node's own value (Children passes NodeValue()). rest goes
        // right after the node and is answered as the cut, so the next page starts with it.
        auto rest = node.CloneNode(false);
        rest->SetNodeValue(text.substr(at));
        node.SetNodeValue(text.substr(0, at));
        TXpNode* restNode = rest.get();
        node.ParentNode()->InsertBefore(rest, node.GetNextSibling());
        return restNode;
      }
    }
    line.push_back({word.Text, area.X + gap});
    area.X += gap + width;
    area.LineHeight = std::max(area.LineHeight, blankHeight);
    PageHasContent = true;
  }
  // The last line is drawn but not ended, so the next run continues on it.
  flush();
  return nullptr;
}

void TXpFilterPrint::Flow::DrawLeader(Area& area, const TXpFoPropertyGroup& group) {
  // The leader runs from the pen to the box's right edge unless leader-length is given.
  const double available = area.Box.Right - area.X;
  const auto lengthValue = group.Get(u"leader-length");
  double length = lengthValue.empty() ? available : Px(lengthValue, area.Box.Right - area.Box.Left);
  // Percentages are of the box width; the length is held between 0 and the room left on the line.
  length = std::clamp(length, 0.0, std::max(0.0, available));
  const auto thicknessValue = group.Get(u"rule-thickness");
  // A missing or thinner rule is one pixel thick.
  const double thickness = thicknessValue.empty() ? 1 : std::max(1.0, Px(thicknessValue, 0));
  // The rule sits halfway down one blank's height.
  const double middle = area.Y + C.BlankHeight() / 2;
  if (!paging_) {
    C.SetPen(ColorOf(group.Get(u"color")), thickness);
    C.Line(area.X, middle, area.X + length, middle);
  }
  // Line height is set while measuring too, so pages are cut where painting will need them.
  area.LineHeight = std::max(area.LineHeight, C.BlankHeight());
}

void TXpFilterPrint::Flow::DrawBorders(const TXpRect& box, const TXpFoPropertyGroup& group) {
  // A side without its own width takes border-width, and a side without its own color takes
  // border-color.
  const auto common = group.Get(u"border-width");
  struct SideLine {
    const char16_t* Color;
    const char16_t* Width;
    double X1, Y1, X2, Y2;
  };
  const SideLine sides[] = {
      {u"border-top-color", u"border-top-width", box.Left, box.Top, box.Right, box.Top},
      {u"border-right-color", u"border-right-width", box.Right, box.Top, box.Right, box.Bottom},
      {u"border-bottom-color", u"border-bottom-width", box.Right, box.Bottom, box.Left, box.Bottom},
      {u"border-left-color", u"border-left-width", box.Left, box.Bottom, box.Left, box.Top},
  };
  // Sides are drawn clockwise from the top left; a side whose width is missing, zero or negative
  // is not drawn.
  for (const auto& side : sides) {
    auto widthValue = group.Get(side.Width);
    if (widthValue.empty()) widthValue = common;
    if (widthValue.empty()) continue;
    const double width = Px(widthValue, 0);
    if (width <= 0) continue;
    auto color = group.Get(side.Color);
    if (color.empty()) color = group.Get(u"border-color");
    C.SetPen(ColorOf(color), width);
    C.Line(side.X1, side.Y1, side.X2, side.Y2);
  }
}

// A row cut inside its cells: a copy of the row before it takes, of every cell, the part before the cell's
// cut (all of a cell that fits), so that the rest of every cell continues side by side in the row itself.
void TXpFilterPrint::Flow::SplitRow(TXpNode& row, const std::vector<TXpElement*>& cells,
                                    const std::vector<TXpNode*>& cuts) {
  // part is a shallow clone, so it starts without cells.
  const xml::Ref<TXpNode> part = row.CloneNode(false);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const xml::Ref<TXpNode> cellPart = cells[i]->CloneNode(false);
    // A cell with a cut is passed to SplitAtNode along with its copy; a cell that fit moves all
    // its children into the copy, leaving the remaining row's cell empty.
    if (cuts[i]) {
      F.SplitAtNode(cellPart.get(), cuts[i], cells[i]);
    } else {
      while (TXpNode* child = cells[i]->GetFirstChild()) AppendOwned(*cellPart, cells[i]->RemoveChild(child));
    }
    AppendOwned(*part, cellPart);
  }
  // part goes before the row, so a cut before the row leaves part on this page and the row on the
  // next.
  row.ParentNode()->InsertBefore(part, &row);
}

TXpNode* TXpFilterPrint::Flow::Table(TXpElement& table, Area& area, const TXpFoPropertyGroup& parent) {
  TXpFoPropertyGroup group;
  group.InheritFrom(parent);
  SetProperties(group, &table);
  ApplyFont(group);
  // A table starts on a fresh line after its space before.
  if (area.X > area.LineStart) NewLine(area);
  Space(area, group, kSpaceBefore);
  // Width is measured from the line start, so an indent narrows the table.
  const double available = area.Box.Right - area.LineStart;
  const auto widthValue = group.Get(u"width");
  // Percentages are of the available width; the floor of kMinTableWidth can make the table wider
  // than the room.
  double tableWidth = widthValue.empty() ? available : Px(widthValue, available);
  tableWidth = std::max(tableWidth, kMinTableWidth);
  const double left = area.LineStart, top = area.Y;

  for (TXpNode* row = table.GetFirstChild(); row; row = row->GetNextSibling()) {
    if (row->NodeType() != xml::ELEMENT_NODE || platform::LowerCase(row->NodeName()) != u"tr") continue;
    // A row with a sequence number of another sequence is passed over; a row without one belongs
    // to every sequence.
    if (AttributeOf(row, u"XpPageSeqNum") != sequence_ && !AttributeOf(row, u"XpPageSeqNum").empty()) continue;
    // Each row decides afresh whether it is first on its page.
    const bool startedEmpty = !PageHasContent;
    TXpFoPropertyGroup rowGroup;
    rowGroup.InheritFrom(group);
    SetProperties(rowGroup, row);
    ApplyFont(rowGroup);
    const double blankWidth = C.TextWidth(" ");
    const double blankHeight = C.BlankHeight();

    // Column widths: fixed cells are scaled down together when they do not fit, the "*" cells share what
    // is left, and every column is at least a blank wide.
    std::vector<TXpElement*> cells;
    std::vector<double> widths;
    double fixed = 0;
    int stars = 0;
    for (TXpNode* cell = row->GetFirstChild(); cell; cell = cell->GetNextSibling()) {
      if (cell->NodeType() != xml::ELEMENT_NODE || platform::LowerCase(cell->NodeName()) != u"td") continue;
      cells.push_back(static_cast<TXpElement*>(cell));
      const auto value = cells.back()->GetAttribute(u"width");
      // A cell with "*" or no width shares what the fixed cells leave.
      if (value == u"*" || value.empty()) {
        widths.push_back(-1);
        ++stars;
      } else {
        widths.push_back(std::max(0.0, Px(value, tableWidth)));
        fixed += widths.back();
      }
    }
    // With a table 400 wide and fixed cells of 300 and 200, scale is 0.8, giving 240 and 160, and
    // any "*" cells share nothing, so each falls back to a blank's width. With one fixed cell of
    // 100 and two "*" cells, each "*" cell gets 150.
    const double scale = fixed > tableWidth && fixed > 0 ? tableWidth / fixed : 1.0;
    const double share = stars > 0 ? std::max(0.0, tableWidth - fixed * scale) / stars : 0;
    for (double& width : widths) width = std::max(blankWidth, width < 0 ? share : width * scale);

    const double rowTop = area.Y;
    // At least a blank high; a height percentage is of the body's height.
    double rowHeight = std::max(blankHeight, Px(rowGroup.Get(u"height"), area.Box.Bottom - area.Box.Top));
    double x = left;
    // A row moves to the next page whole, unless it is first on its page: then it cannot move, and every
    // cell taller than the body is cut at its first line that does not fit.
    const bool mayCut = mayCut_;
    const bool splitRow = paging_ && mayCut && startedEmpty;
    // Cells may cut only when the row is first on its page; the old setting is restored after the
    // cells.
    mayCut_ = splitRow;
    std::vector<TXpNode*> cuts(cells.size(), nullptr);
    for (std::size_t i = 0; i < cells.size(); ++i) {
      TXpFoPropertyGroup cellGroup;
      cellGroup.InheritFrom(rowGroup);
      SetProperties(cellGroup, cells[i]);
      auto inset = [&](const char16_t* name) { return std::max(0.0, Px(cellGroup.Get(name), widths[i])); };
      Area cell;
      // Insets are percentages of the column width; the top is moved by padding-top alone. The
      // bottom is the page body's bottom, so cell content past it can be found.
      cell.Box = {x + inset(u"padding-left") + inset(u"margin-left"), rowTop + inset(u"padding-top"),
                  x + widths[i] - inset(u"padding-right") - inset(u"margin-right"), area.Box.Bottom};
      cell.X = cell.LineStart = cell.Box.Left;
      cell.Y = cell.Box.Top;
      spaceCarried_ = false;
      // Each cell starts as first content, so its content can be cut inside the cell instead of
      // moving whole.
      if (splitRow) PageHasContent = false;  // each cell starts at the top of the page
      // Each cell has its own Area, so every cell starts at rowTop.
      cuts[i] = Children(*cells[i], cell, cellGroup);
      if (!cuts[i] && (cell.X > cell.LineStart || cell.LineHeight > 0)) NewLine(cell);
      // The row is as tall as its tallest cell, including that cell's bottom padding.
      rowHeight = std::max(rowHeight, cell.Y + inset(u"padding-bottom") - rowTop);
      x += widths[i];
    }
    mayCut_ = mayCut;
    // Any cut splits the whole row, and the remaining row starts the next page.
    if (std::any_of(cuts.begin(), cuts.end(), [](const TXpNode* cut) { return cut; })) {
      SplitRow(*row, cells, cuts);
      return row;
    }
    spaceCarried_ = false;
    area.Y = rowTop + rowHeight;
    area.X = area.LineStart;
    area.LineHeight = 0;
    PageHasContent = true;
    // A row with content before it moves whole; a first row stays and the page is cut before the
    // next row. A last row that overflows cuts nothing here, leaving its overflow to the enclosing
    // walk.
    if (paging_ && mayCut_ && area.Y > area.Box.Bottom) {
      if (!startedEmpty) return row;
      if (TXpNode* next = row->GetNextSibling()) return next;
    }
  }
  // Borders go around the whole table only when painting, after the rows, since only then is its
  // height known.
  if (!paging_) DrawBorders({left, top, left + tableWidth, area.Y}, group);
  Space(area, group, kSpaceAfter);
  return nullptr;
}

// ---- pages -----------------------------------------------------------------------------------------------

int32_t TXpFilterPrint::PixelsOf(const std::u16string& length, int32_t percentBase) {
  // An empty length takes no room.
  if (length.empty()) return 0;
  try {
    // A length already in pixels comes back from the conversion as written, suffix and all.
    if (length.size() > 2 && length.ends_with(u"px")) {
      // The number is held within ±1e9 before the cast to int32_t; a non-finite number gives 0.
      const double pixels = std::stod(xml::XpToUtf8(NormalizeDecimalSeparator(length.substr(0, length.size() - 2))));
      return std::isfinite(pixels) ? static_cast<int32_t>(std::clamp(pixels, -1e9, 1e9)) : 0;
    }
    return GetPropertyInt(length, xslt::luPx, percentBase);
  } catch (const std::exception&) {
    return 0;  // a length that is no number takes no room
  }
}

xml::TXpElement* TXpFilterPrint::MasterOfPage(const xml::TXpElement& page) {
  // Only an XSL-FO result has masters.
  if (!IsFOResult()) return nullptr;
  // A page laid out without a master carries the name "PageMaster", which matches only a simple
  // page master of that very name.
  const auto name = page.GetAttribute(u"PageMaster");
  const TXpNode* masters = ChildNamed(ResultDocument()->GetDocumentElement(), u"fo:layout-master-set");
  if (!masters) return nullptr;
  for (const auto& master : masters->ChildNodes())
    if (master->NodeName() == u"fo:simple-page-master" && AttributeOf(master.get(), u"master-name") == name)
      return static_cast<TXpElement*>(master.get());
  return nullptr;
}

TXpFilterPrint::PageGeometry TXpFilterPrint::GeometryOf(xml::TXpElement* master) {
  PageGeometry page;
  const double width = bitmapWidth_, height = bitmapHeight_;
  // A result that is no XSL-FO document gets the bitmap with kMadeUpMargin on every side: on a
  // bitmap 794 wide the body runs from 94 to 700.
  if (!master) {
    page.Body = {kMadeUpMargin, kMadeUpMargin, width - kMadeUpMargin, height - kMadeUpMargin};
    return page;
  }
  auto px = [&](const TXpNode* node, const char16_t* name, double base) {
    // Negative lengths count as 0.
    return static_cast<double>(std::max(0, PixelsOf(AttributeOf(node, name), static_cast<int32_t>(base))));
  };
  double pageWidth = px(master, u"page-width", width), pageHeight = px(master, u"page-height", height);
  // A missing, zero or oversized page size is the bitmap's size.
  if (pageWidth <= 0 || pageWidth > width) pageWidth = width;
  if (pageHeight <= 0 || pageHeight > height) pageHeight = height;
  const double top = px(master, u"margin-top", pageHeight),
               bottom = pageHeight - px(master, u"margin-bottom", pageHeight);
  const double left = px(master, u"margin-left", pageWidth), right = pageWidth - px(master, u"margin-right", pageWidth);
  const TXpNode* body = ChildNamed(master, u"fo:region-body");
  const TXpNode* before = ChildNamed(master, u"fo:region-before");
  const TXpNode* after = ChildNamed(master, u"fo:region-after");
  const TXpNode* start = ChildNamed(master, u"fo:region-start");
  const TXpNode* end = ChildNamed(master, u"fo:region-end");
  const double beforeExtent = px(before, u"extent", pageHeight), afterExtent = px(after, u"extent", pageHeight);
  const double startExtent = px(start, u"extent", pageWidth), endExtent = px(end, u"extent", pageWidth);
  const double padStart = px(body, u"padding-start", pageWidth), padEnd = px(body, u"padding-end", pageWidth);
  // The body lies inside the margins, the side regions' extents and the body's padding: with
  // margin-left 50, a region-start extent of 100 and padding-start 10, it starts at 160.
  page.Body = {left + startExtent + padStart, top + beforeExtent + px(body, u"padding-before", pageHeight),
               right - endExtent - padEnd, bottom - afterExtent - px(body, u"padding-after", pageHeight)};
  auto band = [&](const TXpNode* region, double bandTop, double bandBottom) {
    PageGeometry::Side side{region != nullptr, {left, bandTop, right, bandBottom}};
    // With precedence "false" the before and after bands are narrowed by the start and end extents
    // and the body's padding.
    if (region && AttributeOf(region, u"precedence") == u"false") {
      side.Box.Left += padStart + startExtent;
      side.Box.Right -= endExtent + padEnd;
    }
    return side;
  };
  page.Before = band(before, top, top + beforeExtent);
  page.After = band(after, bottom - afterExtent, bottom);
  // The start and end bands lie between the before and after bands.
  page.Start = {start != nullptr, {left, top + beforeExtent, left + startExtent, bottom - afterExtent}};
  page.End = {end != nullptr, {right - endExtent, top + beforeExtent, right, bottom - afterExtent}};
  return page;
}

void TXpFilterPrint::LayoutPages() {
  constexpr xslt::TXpRegion kAll[] = {xslt::TXpRegion::Before, xslt::TXpRegion::After, xslt::TXpRegion::Body,
                                      xslt::TXpRegion::Start,  xslt::TXpRegion::End,   xslt::TXpRegion::Title};
  for (auto region : kAll)
    if (HasRegionDoc(region)) RegionDoc(region)->IgnoreCase = true;
  TXpElement* pages = PageDocument().GetDocumentElement();
  TXpElement* body =
      HasRegionDoc(xslt::TXpRegion::Body) ? RegionDoc(xslt::TXpRegion::Body)->GetDocumentElement() : nullptr;
  const bool fo = IsFOResult();
  const TXpNode* root = ResultDocument()->GetDocumentElement();
  const TXpNode* masters = fo ? ChildNamed(root, u"fo:layout-master-set") : nullptr;

  int32_t pageNumber = 0;
  TXpPageMasterChoice masterChoice;
  // Marks that no page has been made yet: the first page falls back to sequence "0" when the body
  // names none, and later pages to the sequence before them.
  std::u16string sequence = u"\x1";
  // Any element or non-blank text left in the body.
  auto hasContent = [&] {
    for (const auto& child : body->ChildNodes())
      if (child->NodeType() == xml::ELEMENT_NODE || !IsBlank(child->NodeValue())) return true;
    return false;
  };
  // The first page is made even when only blank text is left; later pages only while something
  // else remains.
  while (body && pages && body->GetFirstChild() && (pageNumber == 0 || hasContent())) {
    ++pageNumber;
    const std::u16string pageSequence = FirstSequence(*body, sequence == u"\x1" ? u"0" : sequence);
    if (pageSequence != sequence) {
      sequence = pageSequence;
      // A new sequence starts its masters over, so a page's place counts from the sequence's first
      // page.
      masterChoice = {};
    }

    // The simple page master of this page: named by the page sequence directly or through its
    // page-sequence master.
    TXpElement* master = nullptr;
    if (fo && masters) {
      int32_t index = 0;
      const TXpNode* pageSequenceNode = nullptr;
      // Page sequences are numbered from 1 in the order of the root's fo:page-sequence children,
      // and the one whose number equals sequence is taken.
      for (const auto& child : root->ChildNodes())
        if (child->NodeName() == u"fo:page-sequence" && std::to_string(++index) == xml::XpToUtf8(sequence))
          pageSequenceNode = child.get();
      const auto masterName = AttributeOf(pageSequenceNode, u"master-name");
      for (const auto& candidate : masters->ChildNodes()) {
        // The first master with the name decides, and the search stops there whatever its kind.
        if (AttributeOf(candidate.get(), u"master-name") != masterName) continue;
        if (candidate->NodeName() == u"fo:simple-page-master") {
          master = static_cast<TXpElement*>(candidate.get());
        } else if (candidate->NodeName() == u"fo:page-sequence-master") {
          // Called once per page, which advances the choice within the sequence.
          master = masterChoice.Next(*this, static_cast<TXpElement&>(*candidate));
        }
        break;
      }
    }

    auto page = PageDocument().CreateElement(u"page");
    // Read back by MasterOfPage when the page is painted.
    page->SetAttribute(u"PageMaster", master ? master->GetAttribute(u"master-name") : u"PageMaster");
    page->SetAttribute(u"XpPageSeqNum", sequence);
    const PageGeometry geometry = GeometryOf(master);
    Area area;
    area.Box = geometry.Body;
    area.X = area.LineStart = area.Box.Left;
    area.Y = area.Box.Top;
    // Measured under the body's properties, as the page is painted.
    TXpFoPropertyGroupText group;
    SetProperties(group, body);
    // Paging mode on the page bitmap: text is measured with the same fonts that painting uses.
    Flow flow(*this, *pageBitmap_, true, pageNumber, sequence);
    // With a cut, SplitAtNode is given the page and the cut node; without one the whole body moves
    // onto this page, ending the loop.
    if (TXpNode* cut = flow.Children(*body, area, group)) {
      SplitAtNode(page.get(), cut);
    } else {
      while (TXpNode* child = body->GetFirstChild()) AppendOwned(*page, body->RemoveChild(child));
    }
    // A page always takes something, so that the pass ends.
    if (!page->GetFirstChild() && body->GetFirstChild()) AppendOwned(*page, body->RemoveChild(body->GetFirstChild()));
    AppendOwned(*pages, page);
  }
  // pageNumber is now the number of pages made.
  SetPageCount(pageNumber);
  pageCurrent_ = 1;
}

void TXpFilterPrint::RenderPage(int32_t n, TXpCanvas* target) {
  // The page bitmap is used when no target is given.
  TXpCanvas& canvas = target ? *target : *pageBitmap_;
  canvas.ClearClip();
  // The canvas is cleared to white first, so a page number that finds no page leaves a blank page.
  canvas.FillRect({0, 0, double(canvas.Width()), double(canvas.Height())}, {255, 255, 255});
  TXpElement* pages = PageDocument().GetDocumentElement();
  // Pages are numbered from 1.
  TXpNode* pageNode = pages ? pages->ChildNodes().Item(n - 1) : nullptr;
  if (n < 1 || !pageNode || pageNode->NodeType() != xml::ELEMENT_NODE) return;
  auto& page = static_cast<TXpElement&>(*pageNode);
  const auto sequence = page.GetAttribute(u"XpPageSeqNum");
  TXpElement* master = MasterOfPage(page);
  const PageGeometry geometry = GeometryOf(master);

  // Each region gets a fresh painting Flow, with properties from the attributes of propertiesFrom.
  auto paint = [&](TXpNode& content, const TXpRect& box, const TXpNode* propertiesFrom) {
    TXpFoPropertyGroupText group;
    SetProperties(group, propertiesFrom);
    Area area;
    area.Box = box;
    area.X = area.LineStart = box.Left;
    area.Y = box.Top;
    Flow flow(*this, canvas, false, n, sequence);
    flow.Children(content, area, group);
  };
  const std::pair<xslt::TXpRegion, const PageGeometry::Side*> sides[] = {
      {xslt::TXpRegion::Before, &geometry.Before},
      {xslt::TXpRegion::After, &geometry.After},
      {xslt::TXpRegion::Start, &geometry.Start},
      {xslt::TXpRegion::End, &geometry.End},
  };
  for (const auto& [region, side] : sides) {
    // A side region is painted only when the master has it and a region document exists. The whole
    // region document is painted on every page, and a pagenum in it shows the page's own number.
    if (!side->Present || !HasRegionDoc(region)) continue;
    if (TXpElement* content = RegionDoc(region)->GetDocumentElement()) paint(*content, side->Box, content);
  }
  const TXpElement* bodyRoot =
      HasRegionDoc(xslt::TXpRegion::Body) ? RegionDoc(xslt::TXpRegion::Body)->GetDocumentElement() : nullptr;
  // The body paints only this page's element, which holds what the layout pass cut off for it.
  paint(page, geometry.Body, bodyRoot);
}

}  // namespace wendrel::output
