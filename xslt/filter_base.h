#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "xml/char_encoding.h"
#include "xml/component.h"
#include "xml/document.h"
#include "xml/element.h"
#include "xml/obj_model.h"
#include "xml/ref.h"
#include "xml/streams.h"

namespace wendrel::xslt {

// Units of ParseLength and GetPropertyInt. luKeep asks for no conversion at all.
enum TXpLengthUnit : std::uint8_t {
  luKeep = 0,
  luNone = 1,
  luPt = 2,
  luPercent = 3,
  luPx = 4,
  luTw = 5,
  luIn = 6,
  luCm = 7,
  luMm = 8,
  luEm = 9,
  luPc = 10,
};

// The result documents a paginating filter lays out besides the main result: one per page region and the title.
enum class TXpRegion : std::uint8_t { After, Before, Body, End, Start, Title };

// What a filter makes of its result, so that callers can ask instead of probing the concrete class.
enum class TXpFilterKind : std::uint8_t { Base, Text, XML, Fragment, HTML, Print, RTF };

// The sink of a transformation. The processor reports each piece of output through the thirteen handlers
// (ApplyStyleEnd .. TextNode); the filter builds its result tree from them. The base also carries what the
// paginating filters share: length units, region documents and the tree of formatting objects.
class TXpFilterBase : public xml::TXpComponent {
 public:
  // Devices are measured at 96 units per inch in both directions.
  static constexpr int32_t kDefaultResolution = 96;

  TXpFilterBase();
  ~TXpFilterBase() override;
  TXpFilterBase(const TXpFilterBase&) = delete;
  TXpFilterBase& operator=(const TXpFilterBase&) = delete;

  // Credentials used when a result is saved to an "ftp://" location.
  const std::string& Password() const { return resultModel_->Password(); }
  void SetPassword(std::string password) { resultModel_->SetPassword(std::move(password)); }
  const std::string& UserName() const { return resultModel_->UserName(); }
  void SetUserName(std::string userName) { resultModel_->SetUserName(std::move(userName)); }
  xml::TXpCharEncoding OutputEncoding() const { return resultModel_->OutCharSet; }
  // ceUnknown raises EXpException "Invalid character encoding specified." and keeps the old value.
  void SetOutputEncoding(xml::TXpCharEncoding encoding);
  bool WriteUTF8Signature() const { return resultModel_->WriteUTF8Signature; }
  void SetWriteUTF8Signature(bool value) { resultModel_->WriteUTF8Signature = value; }
  // "TEXT", "XML", ...; empty for the base. Answered to QueryFilter.
  const std::string& FilterKind() const { return filterKind_; }
  // The class of filter this is; each concrete filter answers its own.
  virtual TXpFilterKind Kind() const { return TXpFilterKind::Base; }

  // The result tree and the place where the next output goes.
  xml::TXpDocument* ResultDocument() const { return &resultModel_->Document(); }
  xml::TXpObjModel& ResultModel() const { return *resultModel_; }
  xml::TXpNode* CurrentResultNode() const { return currentResultNode_; }
  xml::TXpElement* AttributeTarget() const { return attributeTarget_; }
  int32_t HorizontalResolution() const { return horizontalResolution_; }
  int32_t VerticalResolution() const { return verticalResolution_; }

  // Operations the derived filters refine.
  // A child element of the current result node, made current and the attribute target; nullptr when
  // there is no current result node.
  virtual xml::TXpElement* AddElement(const std::u16string& name);
  // Converts a length ("12pt", "2.54cm", "50%", "auto", ...) into targetUnit. percentBase is what 100%
  // stands for, in device units. A malformed number raises EXpException.
  virtual void ParseLength(const std::u16string& value, TXpLengthUnit targetUnit, std::u16string& result,
                           int32_t percentBase);
  // ParseLength into unit, read as a whole number (0 when it is none).
  virtual int32_t GetPropertyInt(const std::u16string& value, TXpLengthUnit unit, int32_t percentBase);
  // Empties document; a non-empty rootName becomes its new document element.
  virtual void ClearDocument(xml::TXpDocument& document, const std::u16string& rootName);
  virtual void EndElement();
  // Reset, then lay out an existing XSL-FO document from a file name or URL; False when it cannot be
  // loaded or built.
  virtual bool RenderFile(const std::u16string& fileName);
  // The same from memory or a stream, without Reset.
  virtual bool RenderMemory(const void* buffer, std::size_t size);
  virtual bool RenderStream(xml::TStream& stream);
  virtual void Reset();
  virtual bool SaveToFile(const std::u16string& fileName);
  virtual bool SaveToStream(xml::TStream& stream);

  // The thirteen handlers, in the order the processor binds them. Sender is the processor.
  virtual void ApplyStyleEnd(xml::TXpComponent* Sender);
  virtual void ApplyStyleStart(xml::TXpComponent* Sender);
  virtual void Attribute(xml::TXpComponent* Sender, const std::u16string& Name, const std::u16string& Value);
  virtual void CDATASection(xml::TXpComponent* Sender, const std::u16string& Text, bool Escape);
  virtual void Comment(xml::TXpComponent* Sender, const std::u16string& Text);
  virtual void ElementEnd(xml::TXpComponent* Sender, const std::u16string& Name);
  virtual void ElementStart(xml::TXpComponent* Sender, const std::u16string& Name);
  // Object is a formatting object (see fo_object.h); its copy joins the result tree.
  virtual void FormatObject(xml::TXpComponent* Sender, xml::TXpNode* Object);
  virtual void FormatObjectEnd(xml::TXpComponent* Sender);
  virtual void ProcessingInstruction(xml::TXpComponent* Sender, const std::u16string& Name,
                                     const std::u16string& Value);
  virtual void QueryFilter(xml::TXpComponent* Sender, std::string& Kind);
  virtual void Text(xml::TXpComponent* Sender, const std::u16string& Text);
  virtual void TextNode(xml::TXpComponent* Sender, xml::TXpNode* Node);

  // "," becomes the decimal separator ("."): numbers in style sheets may be written either way.
  static std::u16string NormalizeDecimalSeparator(std::u16string_view value);

  // Region documents, made on first use.
  bool HasRegionDoc(TXpRegion region) const;
  xml::TXpDocument* RegionDoc(TXpRegion region);
  // The root name a region document gets whenever it is emptied (empty: no document element).
  void SetRegionRootName(TXpRegion region, std::u16string rootName);
  // Chooses the region document by its region name ("xsl-region-body", ... or "TITLE"; empty is the
  // body); any other name keeps the previous choice. The current result node becomes its document element.
  void SelectRegionDoc(const std::u16string& regionName);
  xml::TXpDocument* CurrentRegionDoc() const { return currentRegionDoc_; }

  // The formatting-object result tree.
  bool IsFOResult() const;
  xml::TXpNode* CurrentFOParent() const { return currentFOParent_; }
  xml::TXpElement* CurrentPageMaster() const { return currentPageMaster_; }
  xml::TXpElement* CurrentPageSequence() const { return currentPageSequence_; }
  int32_t PageSequenceCount() const { return pageSequenceCount_; }
  // Set by the paginating filters while they lay out pages.
  void SetCurrentPageSequenceMaster(xml::TXpElement* master) { currentPageSequenceMaster_ = master; }
  int32_t PageCount() const { return pageCount_; }
  void SetPageCount(int32_t count) { pageCount_ = count; }
  // Makes the page master of a page current. With a page-sequence master: the master that its sub-sequence
  // at subSequenceIndex names for pageNumber (by position first/last/rest and odd/even among alternatives),
  // answering 1 for a single-page reference, else the sub-sequence's maximum-repeats (-1 when unlimited).
  // Without one: the master the current page sequence names, answering -1.
  int32_t SelectPageMaster(int32_t subSequenceIndex, int32_t pageNumber);
  // Builds the formatting-object tree of an XSL-FO document from node down; False when a part of it
  // could not be built.
  bool BuildFOTree(xml::TXpNode* node);
  // A page break before node: everything that precedes node in its tree (or below top, an ancestor of
  // node, when one is given) moves into a copy of the path down to node whose top is target.
  void SplitAtNode(xml::TXpNode* target, xml::TXpNode* node, xml::TXpNode* top = nullptr);
  // Sets every attribute of node on the current result node.
  void CopyAttributesToCurrent(const xml::TXpNode& node);

 protected:
  // Appends node below parent, first giving it (and its subtree) parent's owner document.
  static void AppendOwned(xml::TXpNode& parent, const xml::Ref<xml::TXpNode>& node);
  // A copy of a leaf node of another tree (a source text node) for the result, escaping as the original;
  // nullptr when the node cannot be copied.
  xml::Ref<xml::TXpNode> CopyForResult(const xml::TXpNode& node) const;
  void SetCurrentResultNode(xml::TXpNode* node);
  void SetFilterKind(std::string kind) { filterKind_ = std::move(kind); }
  // The device a filter draws on measures lengths at these resolutions.
  void SetResolution(int32_t horizontal, int32_t vertical) {
    horizontalResolution_ = horizontal;
    verticalResolution_ = vertical;
  }
  // Forgets every pointer into the result and region trees.
  void ForgetResultPositions();
  // One whole document laid out as a run of its own, for filters that lay out the result they build:
  // the filter starts afresh (so a second document never meets the first one's fo:root), render loads
  // and builds the document, and the result is closed as at the end of a style run. Answers render's.
  bool RenderAsOwnRun(const std::function<bool()>& render);

 private:
  struct RegionDocument {
    std::unique_ptr<xml::TXpObjModel> Model;
    std::u16string RootName;
  };
  static constexpr int kRegionCount = 6;

  void AppendFormattingObject(xml::TXpNode* copy, int kind);
  xml::TXpNode* LayoutMasterSet() const;
  // The simple page master of that master-name in the layout-master-set; nullptr when none.
  xml::TXpElement* FindPageMaster(const std::u16string& masterName) const;
  // Builds the formatting-object tree of a loaded document; False when loading failed.
  bool RenderLoaded(xml::TXpObjModel& model, bool loaded);

  std::unique_ptr<xml::TXpObjModel> resultModel_;
  RegionDocument regions_[kRegionCount];
  xml::TXpDocument* currentRegionDoc_ = nullptr;
  xml::TXpNode* currentResultNode_ = nullptr;
  xml::TXpElement* attributeTarget_ = nullptr;
  xml::TXpNode* currentFOParent_ = nullptr;
  xml::TXpElement* currentPageMaster_ = nullptr;
  xml::TXpElement* currentPageSequence_ = nullptr;
  xml::TXpElement* currentPageSequenceMaster_ = nullptr;
  int32_t pageSequenceCount_ = 0;
  int32_t pageCount_ = 0;
  int32_t horizontalResolution_ = kDefaultResolution;
  int32_t verticalResolution_ = kDefaultResolution;
  std::string filterKind_;
};

}  // namespace wendrel::xslt
