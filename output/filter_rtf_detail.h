#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "output/fo_property_detail.h"
#include "output/page_master_choice_detail.h"
#include "output/text_measure_detail.h"
#include "xml/obj_model.h"
#include "xml/ref.h"
#include "xslt/filter_base.h"
#include "xslt/output_manager.h"

namespace wendrel::output {

// Turns the result of a transformation (or an XSL-FO document) into one Rich Text Format document. The
// handlers build a tree of HTML-like elements; at the end of the run one layout pass cuts it into pages,
// collects fonts and colours and writes the text of each page; GetRTFText and the savers then put the
// header with the font and colour tables in front of those pages.
class TXpFilterRTF : public xslt::TXpFilterBase {
 public:
  TXpFilterRTF();
  xslt::TXpFilterKind Kind() const override { return xslt::TXpFilterKind::RTF; }
  ~TXpFilterRTF() override;

  static std::unique_ptr<xslt::TXpFilterBase> FromOutputSettings(const xslt::TXpOutputManager& settings);

  // The whole document: the header as the tables stand now, then the pages as laid out.
  virtual std::u16string GetRTFText();
  // A file name, optionally after "FILE://"; the file is replaced as a whole. False on any failure.
  bool SaveToFile(const std::u16string& fileName) override;
  // The document as 7-bit bytes, written page by page; false when writing failed.
  bool SaveToStream(xml::TStream& stream) override;
  bool RenderFile(const std::u16string& fileName) override;
  bool RenderMemory(const void* buffer, std::size_t size) override;
  bool RenderStream(xml::TStream& stream) override;
  void Reset() override;

  void ApplyStyleEnd(xml::TXpComponent* Sender) override;
  void ApplyStyleStart(xml::TXpComponent* Sender) override;
  void Attribute(xml::TXpComponent* Sender, const std::u16string& Name, const std::u16string& Value) override;
  void CDATASection(xml::TXpComponent* Sender, const std::u16string& Text, bool Escape) override;
  void ElementEnd(xml::TXpComponent* Sender, const std::u16string& Name) override;
  void ElementStart(xml::TXpComponent* Sender, const std::u16string& Name) override;
  void FormatObject(xml::TXpComponent* Sender, xml::TXpNode* Object) override;
  void FormatObjectEnd(xml::TXpComponent* Sender) override;
  void Text(xml::TXpComponent* Sender, const std::u16string& Text) override;
  void TextNode(xml::TXpComponent* Sender, xml::TXpNode* Node) override;

  // The font table number of a typeface (case ignored), appended when new.
  const std::u16string& FontIndex(const std::u16string& name);
  // The colour table number of a colour value, appended when new.
  const std::u16string& ColorIndex(const std::u16string& value);
  const std::vector<std::u16string>& Colors() const { return colors_; }

 private:
  // The page and body rectangles of a page master, in pixels; both passes use this one computation.
  struct PageGeometry {
    int32_t Width = 0, Height = 0;
    int32_t Top = 0, Bottom = 0, Left = 0, Right = 0;  // body edges
    int32_t BeforeExtent = 0, AfterExtent = 0, StartExtent = 0, EndExtent = 0;
  };
  struct Area {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    int32_t X = 0, Y = 0;
    int32_t LineHeight = 0;
    // Where a new line starts, from Left; and how much further the block's first line starts.
    int32_t StartIndent = 0;
    int32_t FirstLineIndent = 0;
    bool AtLineStart() const { return X == Left + StartIndent + FirstLineIndent; }
  };

  // Where the page's text and the flow stood before a child of the body was laid out: a page cut inside
  // that child takes back what it wrote, and the child's part on this page is written again from the page.
  // The switches of the flow that a mark saves and restores with the text and area.
  struct FlowState {
    bool PendingParagraph = false;
    int32_t PendingLines = 0;
    // White space met since the last word, written before the next word unless that one starts a line.
    bool SpaceCarried = false;
    bool AlignRight = false;
    bool AlignCenter = false;
    // The paragraph indents as "\\li" and "\\fi" last set them, in twips; a paragraph reset sets both to 0.
    int32_t IndentTwips = 0;
    int32_t FirstIndentTwips = 0;
  };
  struct FlowMark {
    std::size_t TextSize = 0;
    int32_t Child = 0;
    Area FlowArea;
    FlowState Flow;
  };

  enum class TableKind : std::uint8_t { Font, Color };
  // A table number the text needs before the layout has numbered its entry.
  struct TableNumberLater {
    std::size_t Page = 0;
    std::size_t Offset = 0;
    TableKind Kind = TableKind::Font;
    std::u16string Value;
  };

  void Emit(std::string_view text);
  // The table number of an entry already in the table; nullptr when it is not.
  const std::u16string* KnownFontNumber(const std::u16string& name);
  const std::u16string* KnownColorNumber(const std::u16string& value);
  // Writes the number of a table entry, adding the entry when new; while rewriting, an entry not yet in
  // the table has its place left for WriteTableNumbersLater.
  void WriteTableNumber(TableKind kind, const std::u16string& value);
  void WriteTableNumbersLater(std::size_t page);
  FlowMark MarkFlow(int32_t child, const Area& area) const;
  void ReturnToMark(const FlowMark& mark, Area& area);
  void ResetFonts();
  void ResetColors();
  // After a paragraph reset: the alignment and the indents are the defaults again.
  void ClearAlignment();
  // Text as RTF: raw text from the style sheet as it stands (when balanced), other text escaped.
  void WriteText(std::u16string_view text, bool raw);
  void ApplyFont(const TXpFoPropertyGroup& properties);
  // The document's start (tables and page setup) and its pages, as one piece after another.
  void WriteDocument(const std::function<void(std::string_view)>& sink);
  std::string HeaderText();
  // The page master the header describes: the current one as the layout left it, before the pages written
  // later selected theirs.
  xml::TXpElement* HeaderMaster() const;
  std::string PageSetupText();

  // Layout.
  // The simple master named, or the one a page-sequence master so named gives the sequence's next page.
  xml::TXpElement* PageMasterNamed(const std::u16string& masterName, TXpPageMasterChoice& choice);
  PageGeometry GeometryOf(xml::TXpElement* master);
  void LayoutPages();
  void LayoutSequence(int32_t sequence, xml::TXpElement* pageSequence);
  // The master the page's text is written with, as its "PageMaster" names it; nullptr when that name needs
  // the page count, which is known only when every page is laid out.
  xml::TXpElement* WritingMaster(const std::u16string& name, xml::TXpElement* layoutMaster);
  // Paper, margins, document defaults and region shapes of a page.
  void WritePageStart(xml::TXpElement* master, const PageGeometry& geometry);
  // A page whose master is known only with the page count: its number, content and the choice of master
  // as it stood before the page.
  struct PageWrittenLater {
    int32_t Number = 0;
    xml::Ref<xml::TXpElement> Page;
    TXpPageMasterChoice Choice;
  };
  // The whole text of a page from its laid-out content.
  void WritePage(PageWrittenLater& page);
  // Drops the body's children on pages already written.
  void ForgetWrittenChildren(xml::TXpNode& body);
  // Ends the page before node, a child of the body or inside one; see bodyStart_ and cutAt_.
  void CutPage(xml::TXpElement& page, xml::TXpNode& node);
  void WriteRegionShapes(xml::TXpElement* master, const PageGeometry& page);
  void WriteRegionShape(xslt::TXpRegion region, xml::TXpElement* master, const PageGeometry& page);
  // Lays out the children of element from child first on; true when the page was cut (only while paging).
  bool LayoutFlow(xml::TXpNode& element, Area& area, const TXpFoPropertyGroup& inherited, xml::TXpElement* page,
                  int32_t first = 0);
  bool LayoutElement(xml::TXpElement& element, Area& area, TXpFoPropertyGroup& properties, xml::TXpElement* page);
  void NewLine(Area& area, const TXpFoPropertyGroup& properties);
  // Where a new line under these properties starts, from the area's left edge.
  int32_t StartIndentOf(const TXpFoPropertyGroup& properties, const Area& area);
  // A block's indents: new lines start at its start-indent, its first line a text-indent further.
  void EnterBlockIndents(Area& area, const TXpFoPropertyGroup& properties);
  // Writes the indents of the paragraph that opens here, when they differ from those in force.
  void WriteIndents(const Area& area);
  // The region-body document element's attributes, under which the body's content is laid out; the
  // page's area starts at its start-indent.
  void BodyProperties(TXpFoPropertyGroup& properties, Area& area);
  void SpaceValues(const char16_t* const (&names)[4], Area& area, const TXpFoPropertyGroup& properties);
  void WriteRule(Area& area, const TXpFoPropertyGroup& properties);
  // Writes a run of text word by word; raw text is RTF already, other text is escaped here.
  void AlignmentToRTF(const std::u16string& text, bool raw, Area& area, const TXpFoPropertyGroup& properties);
  void WriteWords(std::u16string_view text, bool raw, Area& area, const TXpFoPropertyGroup& properties);
  void LayoutRow(xml::TXpElement& row, Area& area, const TXpFoPropertyGroup& properties);
  int32_t Pixels(const std::u16string& length, int32_t percentBase = 0);
  int32_t Twips(int32_t pixels) const;
  int32_t FontPixels(const TXpFoPropertyGroup& properties);
  // Sets the measuring font to the run's properties.
  void MeasureWith(const TXpFoPropertyGroup& properties);
  int32_t FontPoints(const std::u16string& fontSize);
  int32_t BlankHeight(const TXpFoPropertyGroup& properties);

  std::vector<std::u16string> colors_;
  std::vector<std::u16string> fonts_;
  // Table numbers already given, by colour value as written and by upper-case typeface, so that every
  // text run finds its numbers without a search.
  std::unordered_map<std::u16string, std::u16string> colorNumbers_;
  std::unordered_map<std::u16string, std::u16string> fontNumbers_;
  std::u16string lastFont_;
  const std::u16string* lastFontNumber_ = nullptr;
  // The page-sequence number every new result element is marked with, as written.
  int32_t sequenceNumber_ = 0;
  std::u16string sequenceNumberText_;
  // Font sizes as written, in whole points.
  std::unordered_map<std::u16string, int32_t> fontPoints_;
  bool output_ = false;
  FlowState flow_;
  int32_t tableDepth_ = 0;
  // Something was laid out on the page being filled: a cut before an element leaves no page empty.
  bool pageHasContent_ = false;
  int32_t currentPage_ = 0;
  int32_t currentSequence_ = 0;
  std::u16string currentSequenceText_ = u"0";
  std::unique_ptr<xml::TXpObjModel> pageDocument_;
  // The text of each page, 7-bit; a page whose master needs the page count is written after the layout.
  std::vector<std::string> pageTexts_;
  std::vector<PageWrittenLater> pagesWrittenLater_;
  // The body being paged, where the flow marks are set: before its latest child and before its first
  // element of a later page sequence.
  xml::TXpNode* pagedBody_ = nullptr;
  // The body's first child on the page being laid out, and its first child on the next page after a cut.
  int32_t bodyStart_ = 0;
  int32_t cutAt_ = 0;
  FlowMark mark_;
  std::optional<FlowMark> sequenceEndMark_;
  std::optional<xml::TXpElement*> masterAfterLayout_;
  // Writing a page's part again after the layout took it back: tables are read, not added to.
  bool rewriting_ = false;
  std::vector<TableNumberLater> tableNumbersLater_;
  // The filter's own page master for results that are not XSL-FO.
  xml::Ref<xml::TXpElement> ownPageMaster_;
  // What each open formatting object opened in the result tree (nullptr when nothing).
  std::vector<xml::TXpElement*> opened_;
  // The text of the page being written.
  std::string text_;
  TXpTextMeasure measure_;
  // The last font-family measured with and its UTF-8 form, so an unchanged family is not converted again.
  std::u16string measureFamily_;
  std::string measureFamilyUtf8_;
};

}  // namespace wendrel::output
