/*
 * Tests TXpFilterBase: length parsing and unit conversion, the output encoding, region documents,
 * formatting-object tree building, page splitting and page-master selection. The FOTree fixture
 * feeds formatting objects through FormatObject and FormatObjectEnd in document order. Those
 * paired calls let the filter build its result tree and track the current parent, page master and
 * region document. Tests that register factories in TXpFOClassTable unregister them before any
 * assertion that could end the test early, so no registration leaks into other tests.
 */
#include <gtest/gtest.h>

#include <string>

#include "fo_test_support.h"
#include "xml/character_data.h"
#include "xml/exceptions.h"
#include "xml/utf8_text.h"
#include "xslt/filter_base.h"
#include "xslt/layout_areas_detail.h"
#include "xslt/xsl_exceptions_detail.h"

namespace wendrel::xslt {
namespace {

using testing::MakeFO;
using xml::XpToUtf8;

// One ParseLength call: the input text, the target unit, the base used for "auto", "*" and
// percentages, and the exact text expected back.
struct LengthCase {
  std::u16string value;
  TXpLengthUnit unit;
  int32_t percentBase;
  std::u16string expected;
};

TEST(FilterLengths, ParseLengthConvertsBetweenUnits) {
  // Worked rows. 2.54cm is 1in, which is 72pt. 0.5in is 36pt, and at 12pt per pica that is 3pc.
  // 1mm is about 2.83pt, written as 3pt. A bare "96" is read as pixels at 96 per inch, giving
  // 72pt. 36pt is 48px, which is 50% of a base of 96. "1,5in" accepts a comma as the decimal mark,
  // giving 108pt. "2em" counts 10pt per em here.
  const LengthCase cases[] = {
      {u"auto", luPt, 400, u"300pt"},  // 400 px at 96 dpi
      {u"*", luPt, 96, u"36pt"},
      {u"1in", luPx, 0, u"96"},
      {u"2.54cm", luPt, 0, u"72pt"},
      {u"0.5in", luPc, 0, u"3pc"},
      {u"1mm", luPt, 0, u"3pt"},
      {u"96", luPt, 0, u"72pt"},
      {u"96px", luIn, 0, u"1in"},
      {u"1440tw", luIn, 0, u"1in"},
      {u"1in", luTw, 0, u"1440tw"},
      {u"2em", luPt, 0, u"20pt"},
      {u"36pt", luPercent, 96, u"50%"},
      {u"1,5in", luPt, 0, u"108pt"},
      {u"  12.7pt ", luPt, 0, u"12.7pt"},  // already in the target unit: as given, trimmed
      {u" 3furlongs ", luKeep, 0, u"3furlongs"},
      {u"none", luPt, 0, u""},
      {u"10pt", luNone, 0, u"10pt"},
      {u"50%", luPt, 0, u"0pt"},       // a zero base
      {u"36pt", luPercent, 0, u"0%"},  // a zero base is no division by zero
  };
  // One filter serves every row, so the test also requires that ParseLength keeps no state between
  // calls.
  TXpFilterBase filter;
  for (const LengthCase& c : cases) {
    std::u16string result;
    // The result is passed by reference and written on each call; the "none" row expects it to
    // come back empty.
    filter.ParseLength(c.value, c.unit, result, c.percentBase);
    EXPECT_EQ(XpToUtf8(result), XpToUtf8(c.expected))
        << "ParseLength(\"" << XpToUtf8(c.value) << "\", " << int(c.unit) << ", " << c.percentBase << ")";
  }
}

TEST(FilterLengths, GetPropertyIntReadsWholeNumbers) {
  TXpFilterBase filter;
  // 12.7pt is truncated to 12, not rounded to 13.
  EXPECT_EQ(filter.GetPropertyInt(u"12.7pt", luPt, 0), 12);
  EXPECT_EQ(filter.GetPropertyInt(u"1in", luPx, 0), 96);
  // With the percent unit and a zero base, "auto" gives 100.
  EXPECT_EQ(filter.GetPropertyInt(u"auto", luPercent, 0), 100);
  EXPECT_EQ(filter.GetPropertyInt(u"", luPt, 0), 0);
  // With luEm the text keeps its suffix, the whole-number read fails, and 0 is returned instead of
  // an exception.
  EXPECT_EQ(filter.GetPropertyInt(u"2em", luEm, 0), 0);  // the em suffix stays: not a whole number
}

TEST(FilterLengths, MalformedNumberRaises) {
  TXpFilterBase filter;
  std::u16string result;
  // Unlike an unknown unit suffix, a number that cannot be read raises xml::EXpException.
  EXPECT_THROW(filter.ParseLength(u"x.ypt", luPx, result, 0), xml::EXpException);
}

TEST(FilterBase, OutputEncodingRejectsUnknown) {
  TXpFilterBase filter;
  // A new filter starts in ISO-8859-1; the first set to UTF-8 must succeed.
  EXPECT_EQ(filter.OutputEncoding(), xml::ceISO88591);
  filter.SetOutputEncoding(xml::ceUTF8);
  try {
    filter.SetOutputEncoding(xml::ceUnknown);
    FAIL() << "no exception";
  } catch (const xml::EXpException& e) {
    EXPECT_EQ(XpToUtf8(e.Message()), "Invalid character encoding specified.");
  }
  // The rejected call must leave the last valid encoding in place.
  EXPECT_EQ(filter.OutputEncoding(), xml::ceUTF8);
}

TEST(FilterBase, ElementStartWithoutCurrentNodeCreatesNothing) {
  TXpFilterBase filter;
  std::string kind = "unchanged";
  // The base filter writes an empty kind, overwriting whatever the caller passed in.
  filter.QueryFilter(nullptr, kind);
  EXPECT_EQ(kind, "");
  // With no current result node, ElementStart adds nothing and AddElement answers null instead of
  // failing.
  filter.ElementStart(nullptr, u"a");
  EXPECT_FALSE(filter.ResultDocument()->HasChildNodes());
  EXPECT_EQ(filter.AddElement(u"b"), nullptr);
}

TEST(FilterBase, TextNodeAppendsACopyAndLeavesTheSourceAlone) {
  TXpFilterBase filter;
  // The result document is given a root named "out", but no region is selected yet.
  filter.ClearDocument(*filter.ResultDocument(), u"out");
  filter.SelectRegionDoc(u"unknown");  // keeps no region: current node stays empty
  xml::TXpDocument source;
  auto parent = source.CreateElement(u"p");
  source.AppendChild(parent);
  xml::TXpText* text = parent->CreateChildText(u"hello");
  text->SetEscape(false);
  filter.TextNode(nullptr, text);  // no current result node: nothing, no crash
  filter.SetRegionRootName(TXpRegion::Body, u"body");
  filter.SelectRegionDoc(u"xsl-region-body");
  // After the body region is selected, the copy lands under that region's document element, not in
  // the result document.
  filter.TextNode(nullptr, text);
  // The source text keeps its parent, so TextNode appends a copy rather than moving the node; the
  // copy also keeps the disabled escaping.
  EXPECT_EQ(text->ParentNode(), parent.get());
  xml::TXpNode* copied = filter.RegionDoc(TXpRegion::Body)->GetDocumentElement()->GetFirstChild();
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(XpToUtf8(copied->NodeValue()), "hello");
  EXPECT_FALSE(copied->Escape());
}

TEST(FilterBase, RegionDocumentsAreMadeOnFirstUseAndFreedByReset) {
  TXpFilterBase filter;
  EXPECT_FALSE(filter.HasRegionDoc(TXpRegion::Before));
  filter.SetRegionRootName(TXpRegion::Before, u"div");
  // Selecting by the XSL-FO region name creates the region document on first use and makes its
  // document element the current result node.
  filter.SelectRegionDoc(u"xsl-region-before");
  ASSERT_TRUE(filter.HasRegionDoc(TXpRegion::Before));
  EXPECT_EQ(filter.CurrentResultNode(), filter.RegionDoc(TXpRegion::Before)->GetDocumentElement());
  // "TITLE" maps to the Title region and creates it as well.
  filter.SelectRegionDoc(u"TITLE");
  EXPECT_TRUE(filter.HasRegionDoc(TXpRegion::Title));
  // Reset frees every region document and clears the current result node.
  filter.Reset();
  EXPECT_FALSE(filter.HasRegionDoc(TXpRegion::Before));
  EXPECT_EQ(filter.CurrentResultNode(), nullptr);
}

class FOTree : public ::testing::Test {
 protected:
  // Builds a formatting object of the given kind with its attributes, attaches it to the fixture's
  // style sheet, and passes it to FormatObject. The test keeps no reference to the object after
  // this returns.
  void Open(int kind, std::u16string name,
            std::initializer_list<std::pair<std::u16string, std::u16string>> attrs = {}) {
    auto object = MakeFO(kind, std::move(name), attrs);
    object->SetOwnerDocument(&styleSheet);
    filter.FormatObject(nullptr, object.get());
  }
  // Ends the most recently opened formatting object; calls must pair with Open to keep the
  // filter's parent tracking in step.
  void Close() { filter.FormatObjectEnd(nullptr); }

  xml::TXpDocument styleSheet;
  TXpFilterBase filter;
};

// The pairing below closes the page master and the layout-master-set before the page-sequence
// opens, then closes block, flow, sequence and root in turn.
TEST_F(FOTree, BuildsRootMastersAndSequences) {
  Open(foRoot, u"fo:root");
  Open(foLayoutMaster, u"fo:layout-master-set");
  Open(foSimplePageMaster, u"fo:simple-page-master", {{u"master-name", u"A4"}});
  Close();
  Close();
  Open(foPageSequence, u"fo:page-sequence", {{u"master-name", u"A4"}});
  filter.SetRegionRootName(TXpRegion::Body, u"body");
  Open(foFlow, u"fo:flow", {{u"flow-name", u"xsl-region-body"}});
  Open(foBlock, u"fo:block");
  Close();
  Close();
  Close();
  Close();
  ASSERT_TRUE(filter.IsFOResult());
  xml::TXpNode* root = filter.ResultDocument()->GetDocumentElement();
  // Two children under fo:root: the layout-master-set and the page-sequence.
  ASSERT_EQ(root->ChildNodes().GetLength(), 2);
  EXPECT_EQ(XpToUtf8(root->GetFirstChild()->GetFirstChild()->NodeName()), "fo:simple-page-master");
  xml::TXpNode* sequence = root->GetLastChild();
  EXPECT_EQ(XpToUtf8(sequence->GetFirstChild()->GetFirstChild()->NodeName()), "fo:block");
  EXPECT_EQ(filter.PageSequenceCount(), 1);
  ASSERT_NE(filter.CurrentPageMaster(), nullptr);
  EXPECT_EQ(XpToUtf8(filter.CurrentPageMaster()->GetAttribute(u"master-name")), "A4");
  EXPECT_EQ(filter.CurrentRegionDoc(), filter.RegionDoc(TXpRegion::Body));
  // Once every object is closed, no formatting-object parent remains.
  EXPECT_EQ(filter.CurrentFOParent(), nullptr);
  filter.ApplyStyleEnd(nullptr);  // the test objects validate
  // ApplyStyleStart clears the state of the last run, so the page-sequence count and the FO-result
  // flag start over.
  filter.ApplyStyleStart(nullptr);
  EXPECT_EQ(filter.PageSequenceCount(), 0);
  EXPECT_FALSE(filter.IsFOResult());
}

TEST_F(FOTree, StructureErrorsRaiseTheirMessages) {
  // Runs an action that must throw TXpXSLFOException and compares its message exactly.
  auto expectMessage = [](auto action, const char* expected) {
    try {
      action();
      ADD_FAILURE() << "no exception, expected " << expected;
    } catch (const TXpXSLFOException& e) {
      EXPECT_EQ(XpToUtf8(e.Message()), expected);
    }
  };
  // These steps depend on order: a block fails before any root, a second root fails while one is
  // open, and a block fails again after the root closes.
  expectMessage([&] { Open(foBlock, u"fo:block"); }, "Formatting objects must be children of fo:root.");
  Open(foRoot, u"fo:root", {{u"invalid", u"yes"}});
  expectMessage([&] { Open(foRoot, u"fo:root"); }, "Each stylesheet can only have one fo:root element.");
  // No layout-master-set yet: a page master has nowhere to go.
  expectMessage([&] { Open(foSimplePageMaster, u"fo:simple-page-master"); },
                "Formatting objects must be children of fo:root.");
  // An inline without a current result node.
  expectMessage([&] { Open(foInline, u"fo:inline"); }, "Formatting objects must be children of fo:root.");
  Close();
  expectMessage([&] { Open(foBlock, u"fo:block"); }, "Formatting objects must be children of fo:root.");
  // Ending the style run checks the finished tree and rejects a root without a layout-master-set.
  expectMessage([&] { filter.ApplyStyleEnd(nullptr); },
                "fo:root requires a fo:layout-master-set formatting object child.");
}

TEST_F(FOTree, BuildFOTreeLoadsKnownFormattingObjects) {
  TXpFOClassTable::Register(u"fo:root", [] { return xml::Ref<xml::TXpElement>(MakeFO(foRoot, u"fo:root")); });
  TXpFOClassTable::Register(u"fo:layout-master-set",
                            [] { return xml::Ref<xml::TXpElement>(MakeFO(foLayoutMaster, u"fo:layout-master-set")); });
  auto root = styleSheet.CreateElement(u"fo:root");
  styleSheet.AppendChild(root);
  root->CreateChildElement(u"fo:layout-master-set")->SetAttribute(u"id", u"m");
  // No factory is registered for this name, so BuildFOTree leaves it out; that is why only one
  // child is expected below.
  root->CreateChildElement(u"fo:unknown-thing");
  EXPECT_TRUE(filter.BuildFOTree(root.get()));
  TXpFOClassTable::Unregister(u"fo:root");
  TXpFOClassTable::Unregister(u"fo:layout-master-set");
  xml::TXpNode* built = filter.ResultDocument()->GetDocumentElement();
  ASSERT_TRUE(filter.IsFOResult());
  ASSERT_EQ(built->ChildNodes().GetLength(), 1);
  // The attribute set on the style-sheet element reaches the built object.
  EXPECT_EQ(XpToUtf8(static_cast<xml::TXpElement*>(built->GetFirstChild())->GetAttribute(u"id")), "m");
}

TEST_F(FOTree, RenderMemoryLoadsAnXslFoDocument) {
  TXpFOClassTable::Register(u"fo:root", [] { return xml::Ref<xml::TXpElement>(MakeFO(foRoot, u"fo:root")); });
  TXpFOClassTable::Register(u"fo:block", [] { return xml::Ref<xml::TXpElement>(MakeFO(foBlock, u"fo:block")); });
  const std::string document = "<fo:root xmlns:fo='http://www.w3.org/1999/XSL/Format'><fo:block>x</fo:block></fo:root>";
  const bool rendered = filter.RenderMemory(document.data(), document.size());
  const std::string broken = "<fo:root>";
  // Input that cannot be parsed makes RenderMemory answer false. The checks below expect the
  // result of the first, successful render to remain.
  const bool brokenRendered = filter.RenderMemory(broken.data(), broken.size());
  TXpFOClassTable::Unregister(u"fo:root");
  TXpFOClassTable::Unregister(u"fo:block");
  EXPECT_TRUE(rendered);
  EXPECT_FALSE(brokenRendered);
  ASSERT_TRUE(filter.IsFOResult());
  EXPECT_EQ(XpToUtf8(filter.ResultDocument()->GetDocumentElement()->GetFirstChild()->NodeName()), "fo:block");
}

// The break node sits inside section, after the text "two". Everything before it in document order
// moves into page: the text "one" and a copy of section holding "two". The copy keeps its class
// attribute and belongs to pageDocument. The break node and "four" stay in body.
TEST(FilterBase, SplitAtNodeMovesWhatPrecedesTheNode) {
  xml::TXpDocument document;
  auto body = document.CreateElement(u"body");
  document.AppendChild(body);
  body->CreateChildText(u"one");
  xml::TXpElement* section = body->CreateChildElement(u"section");
  section->SetAttribute(u"class", u"s");
  section->CreateChildText(u"two");
  xml::TXpElement* breakHere = section->CreateChildElement(u"p");
  breakHere->CreateChildText(u"three");
  body->CreateChildText(u"four");
  xml::TXpDocument pageDocument;
  auto page = pageDocument.CreateElement(u"page");
  pageDocument.AppendChild(page);

  TXpFilterBase filter;
  filter.SplitAtNode(page.get(), breakHere);
  EXPECT_EQ(XpToUtf8(page->GetText()), "onetwo");
  ASSERT_EQ(page->ChildNodes().GetLength(), 2);
  EXPECT_EQ(XpToUtf8(static_cast<xml::TXpElement*>(page->GetLastChild())->GetAttribute(u"class")), "s");
  EXPECT_EQ(page->GetLastChild()->GetOwnerDocument(), &pageDocument);
  EXPECT_EQ(XpToUtf8(body->GetText()), "threefour");
}

TEST(LayoutAreas, CurrentRowAndCellStopAtTheEnd) {
  TXpDrawArea area;
  // With no rows there is no current row.
  EXPECT_EQ(area.Table.GetCurrentRow(), nullptr);
  area.Table.Rows.push_back(std::make_unique<TXpTableRowArea>());
  area.Table.Rows[0]->Cells.push_back(std::make_unique<TXpTableCellArea>());
  ASSERT_NE(area.Table.GetCurrentRow(), nullptr);
  // A newly made cell spans one column.
  EXPECT_EQ(area.Table.GetCurrentRow()->GetCurrentCell()->ColumnSpan, 1);
  area.Table.GetCurrentRow()->CurrentIndex = 1;
  // An index past the last cell gives null instead of reading out of range.
  EXPECT_EQ(area.Table.GetCurrentRow()->GetCurrentCell(), nullptr);
}

}  // namespace
}  // namespace wendrel::xslt

namespace wendrel::xslt {
namespace {

// Builds four simple page masters and a page-sequence master named "book". Book holds a single
// reference to "first", then alternatives repeated at most 7 times that choose "odd" or "even".
// The page-sequence itself names "plain".
TEST_F(FOTree, SelectPageMasterFollowsThePageSequenceMaster) {
  Open(foRoot, u"fo:root");
  Open(foLayoutMaster, u"fo:layout-master-set");
  for (const char16_t* name : {u"first", u"odd", u"even", u"plain"}) {
    Open(foSimplePageMaster, u"fo:simple-page-master", {{u"master-name", name}});
    Close();
  }
  Open(foPageSeqMaster, u"fo:page-sequence-master", {{u"master-name", u"book"}});
  Open(foSinglePageRef, u"fo:single-page-master-reference", {{u"master-name", u"first"}});
  Close();
  Open(foAlternatingPageRef, u"fo:repeatable-page-master-alternatives", {{u"maximum-repeats", u"7"}});
  Open(foPageRefCondition, u"fo:conditional-page-master-reference",
       {{u"master-name", u"odd"}, {u"odd-or-even", u"odd"}, {u"page-position", u"rest"}});
  Close();
  Open(foPageRefCondition, u"fo:conditional-page-master-reference",
       {{u"master-name", u"even"}, {u"odd-or-even", u"even"}});
  Close();
  Close();
  Close();
  Close();
  Open(foPageSequence, u"fo:page-sequence", {{u"master-name", u"plain"}});
  Close();
  Close();

  auto masterName = [&] { return XpToUtf8(filter.CurrentPageMaster()->GetAttribute(u"master-name")); };
  // Without a page-sequence master, the sequence's own master is selected and -1 is returned.
  EXPECT_EQ(filter.SelectPageMaster(0, 1), -1);  // no page-sequence master: the sequence's own
  EXPECT_EQ(masterName(), "plain");
  auto* sequenceMaster =
      static_cast<xml::TXpElement*>(filter.ResultDocument()->GetDocumentElement()->GetFirstChild()->GetLastChild());
  filter.SetCurrentPageSequenceMaster(sequenceMaster);
  filter.SetPageCount(4);
  // First argument 0 picks the single reference, and its count of 1 is returned. First argument 1
  // picks the alternatives, returning their maximum-repeats of 7. Within them, second argument 3
  // picks the odd condition and 2 the even one.
  EXPECT_EQ(filter.SelectPageMaster(0, 1), 1);
  EXPECT_EQ(masterName(), "first");
  EXPECT_EQ(filter.SelectPageMaster(1, 3), 7);
  EXPECT_EQ(masterName(), "odd");
  EXPECT_EQ(filter.SelectPageMaster(1, 2), 7);
  EXPECT_EQ(masterName(), "even");
}

}  // namespace
}  // namespace wendrel::xslt
