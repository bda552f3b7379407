#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "output/html_writer_detail.h"
#include "xml/ref.h"
#include "xslt/filter_base.h"
#include "xslt/output_manager.h"

namespace wendrel::output {

class TXpFormattingObject;
class TXpFOSimplePageMaster;

enum TXpHTMLOutputMode : std::uint8_t { xphomBodyOnly = 0, xphomFragment = 1, xphomFull = 2 };

// Turns the result of a transformation into an HTML page. Ordinary result elements, text, comments and
// processing instructions are kept as the style sheet made them; formatting objects become HTML elements
// whose properties are written as attributes or, with CSS, as style declarations, and the regions of the page
// master can be laid out as a table.
class TXpFilterHTML : public xslt::TXpFilterBase {
 public:
  TXpFilterHTML();
  xslt::TXpFilterKind Kind() const override { return xslt::TXpFilterKind::HTML; }
  ~TXpFilterHTML() override;

  // Properties go into "style" attributes and a style block instead of attributes.
  bool CSS = false;
  // Line breaks beside block-level elements.
  bool FormattedOutput = true;
  TXpHTMLOutputMode OutputMode = xphomFragment;
  // Empty HTML elements (br, img, ...) in the XML form "<br/>"; a start tag alone otherwise.
  bool XmlValidHtml = true;
  // A document type declaration opens the page when either is set.
  std::u16string DocTypePublic;
  std::u16string DocTypeSystem;

  // The filter of the html output method, set up from the style sheet's xsl:output settings.
  static std::unique_ptr<xslt::TXpFilterBase> FromOutputSettings(const xslt::TXpOutputManager& settings);

  // The page as one string.
  std::u16string HTMLText();
  // The page in pieces, as it is written.
  void WriteHTML(const THtmlWriter::Sink& sink);
  // A file name, optionally after "FILE://"; the file is replaced as a whole, in the output encoding.
  bool SaveToFile(const std::u16string& fileName) override;
  bool SaveToStream(xml::TStream& stream) override;

  void Reset() override;
  void ClearDocument(xml::TXpDocument& document, const std::u16string& rootName) override;
  void ApplyStyleEnd(xml::TXpComponent* Sender) override;
  void Attribute(xml::TXpComponent* Sender, const std::u16string& Name, const std::u16string& Value) override;
  void CDATASection(xml::TXpComponent* Sender, const std::u16string& Text, bool Escape) override;
  void Comment(xml::TXpComponent* Sender, const std::u16string& Text) override;
  void ElementEnd(xml::TXpComponent* Sender, const std::u16string& Name) override;
  void ElementStart(xml::TXpComponent* Sender, const std::u16string& Name) override;
  void FormatObject(xml::TXpComponent* Sender, xml::TXpNode* Object) override;
  void FormatObjectEnd(xml::TXpComponent* Sender) override;
  void ProcessingInstruction(xml::TXpComponent* Sender, const std::u16string& Name,
                             const std::u16string& Value) override;
  void Text(xml::TXpComponent* Sender, const std::u16string& Text) override;
  void TextNode(xml::TXpComponent* Sender, xml::TXpNode* Node) override;

 private:
  // What a formatting object opened, closed again at its end.
  struct OpenObject {
    xml::TXpElement* Element;
    std::u16string LabelWidth;  // of the enclosing list block
    // Where output went before a flow, static content or title chose its region document.
    xml::TXpNode* ResultBefore;
  };

  xml::TXpElement* StartHtmlElement(const std::u16string& name);
  void AppendToCurrent(const xml::Ref<xml::TXpNode>& node);
  void TranslateProperties(const xml::TXpElement& object, xml::TXpElement& element);
  void SetProperty(xml::TXpElement& element, const std::u16string& name, const std::u16string& value, bool asAttribute);
  void FlushPendingObject();
  // The page master the page is laid out on, and the document that holds the body.
  TXpFormattingObject* PageMaster();
  const xml::TXpNode* BodyDocument();
  std::u16string PixelsOf(const std::u16string& length);
  std::u16string PointsOf(const std::u16string& length);
  void WriteRegionContent(THtmlWriter& writer, const xml::TXpNode* document);
  void WriteTitle(THtmlWriter& writer);
  void WriteStyleBlock(THtmlWriter& writer);
  void WriteRegionTable(THtmlWriter& writer);

  std::vector<OpenObject> open_;
  std::u16string labelWidth_ = u"10%";
  float pageWidth_ = 504;
  // A formatting object met as an element (copied from a variable): its attributes still arrive.
  xml::Ref<TXpFormattingObject> pendingObject_;
  // For each element started by name: whether it was such a formatting object.
  std::vector<bool> elementWasObject_;
  xml::Ref<TXpFOSimplePageMaster> defaultPageMaster_;
};

}  // namespace wendrel::output
