#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "output/fo_property.h"
#include "output/text_measure.h"
#include "xml/obj_model.h"
#include "xml/ref.h"
#include "xslt/filter_base.h"
#include "xslt/output_manager.h"

namespace wendrel::output {

// Turns the result of a transformation (or an XSL-FO document) into one Rich Text Format document. The
// handlers build a tree of HTML-like elements; at the end of the run a silent layout pass cuts it into
// pages and collects fonts and colours; GetRTFText then writes the whole document from those pages.
class TXpFilterRTF : public xslt::TXpFilterBase {
 public:
  TXpFilterRTF();
  xslt::TXpFilterKind Kind() const override { return xslt::TXpFilterKind::RTF; }
  ~TXpFilterRTF() override;

  static std::unique_ptr<xslt::TXpFilterBase> FromOutputSettings(const xslt::TXpOutputManager& settings);

  // The whole document; every call writes it anew from the laid-out pages.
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
  std::u16string FontIndex(const std::u16string& name);
  // The colour table number of a colour value, appended when new.
  std::u16string ColorIndex(const std::u16string& value);
  const std::vector<std::u16string>& Fonts() const { return fonts_; }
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
    int32_t StartIndent = 0;
  };

  void Emit(std::u16string_view text);
  void ResetFonts();
  void ResetColors();
  void ClearAlignment();
  // Text as RTF: raw text from the style sheet as it stands (when balanced), other text escaped.
  std::u16string WriteText(std::u16string_view text, bool raw) const;
  void ApplyFont(const TXpFoPropertyGroup& properties);
  // Writes the whole document into text_, or hands it to sink piece by piece when one is given.
  void WriteDocument(const std::function<void(std::u16string_view)>& sink);
  void WriteHeader();
  void WritePageSetup();

  // Layout.
  xml::TXpElement* PageMasterNamed(const std::u16string& masterName);
  PageGeometry GeometryOf(xml::TXpElement* master);
  void LayoutPages();
  void LayoutSequence(int32_t sequence, xml::TXpElement* pageSequence);
  void WriteDocumentStart(int32_t n);
  void WriteRegionShapes(xml::TXpElement* master, const PageGeometry& page);
  void WriteRegionShape(xslt::TXpRegion region, xml::TXpElement* master, const PageGeometry& page);
  // Lays out the children of element; true when the page was cut (only while paging).
  bool LayoutFlow(xml::TXpNode& element, Area& area, const TXpFoPropertyGroup& inherited, xml::TXpElement* page);
  bool LayoutElement(xml::TXpElement& element, Area& area, TXpFoPropertyGroup& properties, xml::TXpElement* page);
  void NewLine(Area& area, const TXpFoPropertyGroup& properties);
  void SpaceValues(const char16_t* const (&names)[4], Area& area, const TXpFoPropertyGroup& properties);
  void WriteRule(Area& area, const TXpFoPropertyGroup& properties);
  // Writes a run of text word by word; raw text is RTF already, other text is escaped here.
  void AlignmentToRTF(const std::u16string& text, bool raw, Area& area, const TXpFoPropertyGroup& properties);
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
  // Font sizes as written, in whole points.
  std::unordered_map<std::u16string, int32_t> fontPoints_;
  bool output_ = false;
  bool pendingParagraph_ = false;
  int32_t pendingLines_ = 0;
  bool alignRight_ = false;
  bool alignCenter_ = false;
  int32_t tableDepth_ = 0;
  // Something was laid out on the page being filled: a cut before an element leaves no page empty.
  bool pageHasContent_ = false;
  int32_t currentPage_ = 0;
  int32_t currentSequence_ = 0;
  std::unique_ptr<xml::TXpObjModel> pageDocument_;
  // The filter's own page master for results that are not XSL-FO.
  xml::Ref<xml::TXpElement> ownPageMaster_;
  // What each open formatting object opened in the result tree (nullptr when nothing).
  std::vector<xml::TXpElement*> opened_;
  std::u16string text_;
  TXpTextMeasure measure_;
  // The last font-family measured with and its UTF-8 form, so an unchanged family is not converted again.
  std::u16string measureFamily_;
  std::string measureFamilyUtf8_;
  // White space met since the last word, written before the next word unless that one starts a line.
  bool spaceCarried_ = false;
};

}  // namespace wendrel::output
