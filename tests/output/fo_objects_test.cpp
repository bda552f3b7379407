/*
 * Tests the formatting-object layer: loading XSL-FO text into an object model whose elements are
 * formatting objects, the name and kind tables with their class makers, structural validation,
 * master and region lookups, page-condition matching, property inheritance and initial values, and
 * the property-number registry. The FormattingObjects fixture registers the output classes before
 * each test, and its Load helper hands back the document element of the model it keeps. The last
 * tests run whole style sheets through the transformation support, so formatting objects pass
 * through as result elements.
 */
#include <gtest/gtest.h>

#include <typeinfo>

#include "../xslt/transform_support.h"
#include "output/fo_object_detail.h"
#include "output/register.h"
#include "xml/obj_model.h"
#include "xml/utf8_text.h"
#include "xslt/fo_object.h"

namespace wendrel::output {
namespace {

// Namespace declaration pasted into each root element built here, so the fo: prefix resolves when
// the text is loaded.
constexpr char kFoNamespace[] = "xmlns:fo='http://www.w3.org/1999/XSL/Format'";

class FormattingObjects : public ::testing::Test {
 protected:
  // Registration runs before every test, so lookups in the class table and XpMakeFormattingObject
  // find their classes.
  void SetUp() override { XpRegisterOutput(); }

  // The document element of an XSL-FO text, as formatting objects.
  TXpFormattingObject* Load(const std::string& xml) {
    // The text goes to the loader as UTF-16 behind a byte-order mark; the length is passed in
    // bytes, which is why the character count is multiplied by sizeof(char16_t).
    const std::u16string text = u"\uFEFF" + xml::XpFromUtf8(xml);
    model_.LoadMemory(text.data(), text.size() * sizeof(char16_t));
    // Callers check the result against null before using it as a formatting object.
    return XpAsFO(model_.GetDocumentElement());
  }

  // The model lives as long as the fixture, and the pointers Load returns point into it.
  xml::TXpObjModel model_;
};

TEST_F(FormattingObjects, EveryKindHasOneClassThatItsCopiesKeep) {
  // Walks every kind number in the range; for each, the name must start with "fo:", map back to
  // the same kind, and have a maker in the class table.
  for (int kind = foFirstKind; kind <= foLastKind; ++kind) {
    SCOPED_TRACE(kind);
    const std::u16string name(XpFOName(kind));
    ASSERT_EQ(name.rfind(u"fo:", 0), 0u);
    EXPECT_EQ(XpFOKindOf(name), kind);
    xslt::TXpFOClassTable::Maker maker = xslt::TXpFOClassTable::Find(name);
    ASSERT_TRUE(maker);
    // The maker builds a fresh element whose kind and node name must agree with the number and
    // name the loop started from.
    xml::Ref<xml::TXpElement> made = maker();
    TXpFormattingObject* object = XpAsFO(made.get());
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->FOKind(), kind);
    EXPECT_EQ(object->NodeName(), name);
    object->SetAttribute(u"id", u"x");
    // A shallow clone, made after an attribute is set, must have the same most-derived class and
    // carry the attribute, so cloning does not fall back to a plain element.
    xml::Ref<xml::TXpNode> copy = object->CloneNode(false);
    const xml::TXpNode& copied = *copy;
    const TXpFormattingObject& original = *object;
    EXPECT_EQ(typeid(copied), typeid(original));
    EXPECT_EQ(static_cast<xml::TXpElement&>(*copy).GetAttribute(u"id"), u"x");
  }
  // Kinds of their own class, not merely their own number.
  const xml::Ref<TXpFormattingObject> block = XpMakeFormattingObject(foBlock);
  const xml::Ref<TXpFormattingObject> inlineObject = XpMakeFormattingObject(foInline);
  const TXpFormattingObject& blockObject = *block;
  const TXpFormattingObject& inlineRef = *inlineObject;
  EXPECT_NE(typeid(blockObject), typeid(inlineRef));
  // A repeating page reference is built as a TXpFOSinglePageRef or a class derived from it, so the
  // cast succeeds.
  EXPECT_NE(dynamic_cast<TXpFOSinglePageRef*>(XpMakeFormattingObject(foRepeatingPageRef).get()), nullptr);
  EXPECT_EQ(XpFOName(foRegionBody), u"fo:region-body");
  // Names are checked as the table spells them; a number that is no kind, such as 99, gives an
  // empty name, and an unknown name gives kind 0.
  EXPECT_EQ(XpFOName(148), u"fo:footnoteBody");
  EXPECT_EQ(XpFOName(99), u"");
  EXPECT_EQ(XpFOKindOf(u"fo:nothing"), 0);
}

// One validation case: the fo:root content to load and the exact message the first failing rule
// must produce.
struct CheckCase {
  const char* name;
  const char* body;     // inside fo:root
  const char* message;  // "" when the document passes
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

// Minimal valid layout: one simple page master named A4 with a region body.
constexpr char kMasters[] =
    "<fo:layout-master-set><fo:simple-page-master master-name='A4'><fo:region-body/></fo:simple-page-master>"
    "</fo:layout-master-set>";
// "%s" marks where WithFlow puts the flow content; it is replaced by a string search, not by
// printf.
constexpr char kSequence[] =
    "<fo:page-sequence master-name='A4'><fo:flow flow-name='xsl-region-body'>%s</fo:flow>"
    "</fo:page-sequence>";

// Example: WithFlow("<fo:block/>") gives kMasters followed by a page-sequence on master A4 whose
// xsl-region-body flow holds that block.
std::string WithFlow(const std::string& content) {
  std::string sequence = kSequence;
  sequence.replace(sequence.find("%s"), 2, content);
  return kMasters + sequence;
}

// Takes Load from FormattingObjects and one CheckCase per generated test.
class FormattingObjectChecks : public FormattingObjects, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(FormattingObjectChecks, ReportTheFirstBrokenRule) {
  const CheckCase& c = GetParam();
  std::string body = c.body;
  // A body starting with "FLOW:" is wrapped into a full document around the rest, so "FLOW:" alone
  // yields a flow with no content; only a prefix at position 0 counts.
  if (const std::size_t at = body.find("FLOW:"); at == 0) body = WithFlow(body.substr(5));
  TXpFormattingObject* root = Load(std::string("<fo:root ") + kFoNamespace + ">" + body + "</fo:root>");
  ASSERT_NE(root, nullptr);
  std::u16string message;
  // ValidateFO must return true exactly when the case expects an empty message, and the message
  // must match in full, so only the first broken rule is reported.
  EXPECT_EQ(root->ValidateFO(message), std::string(c.message).empty());
  EXPECT_EQ(xml::XpToUtf8(message), c.message);
}

// Cases run from a valid document to single broken rules: a wrong child, a missing required child,
// a missing required property, or a page-sequence naming an undefined master; the lambda names
// each generated test after its case.
INSTANTIATE_TEST_SUITE_P(
    Structure, FormattingObjectChecks,
    ::testing::Values(
        CheckCase{"Valid", "FLOW:<fo:block>x</fo:block>", ""},
        CheckCase{"BlockUnderRoot", "<fo:block/>", "fo:block invalid child of fo:root."},
        CheckCase{"NoLayoutMasterSet",
                  "<fo:page-sequence master-name='A4'><fo:flow><fo:block/></fo:flow></fo:page-sequence>",
                  "Formatting object fo:root requires a fo:layout-master-set formatting object child."},
        CheckCase{"NoPageSequence", kMasters,
                  "Formatting object fo:root requires a fo:page-sequence formatting object child."},
        CheckCase{"EmptyLayoutMasterSet", "<fo:layout-master-set/>",
                  "Formatting object fo:layout-master-set requires a fo:simple-page-master or "
                  "fo:single-page-master-reference formatting object child."},
        CheckCase{"MasterWithoutName",
                  "<fo:layout-master-set><fo:simple-page-master><fo:region-body/></fo:simple-page-master>"
                  "</fo:layout-master-set>",
                  "Formatting object fo:simple-page-master requires a master-name formatting property."},
        CheckCase{"MasterWithoutBody",
                  "<fo:layout-master-set><fo:simple-page-master master-name='A4'><fo:region-before/>"
                  "</fo:simple-page-master></fo:layout-master-set>",
                  "Formatting object fo:simple-page-master requires a fo:region-body formatting object child."},
        CheckCase{"FlowWithoutBlocks", "FLOW:",
                  "Formatting object fo:flow requires a fo:block or fo:table or fo:list-block formatting object "
                  "child."},
        CheckCase{"LinkWithoutDestination", "FLOW:<fo:block><fo:basic-link>x</fo:basic-link></fo:block>",
                  "Formatting object fo:basic-link requires a external-destination or internal-destination "
                  "formatting property."},
        CheckCase{"GraphicWithoutSource", "FLOW:<fo:block><fo:external-graphic/></fo:block>",
                  "Formatting object fo:external-graphic requires a src formatting property."},
        CheckCase{"ListItemWithoutBody",
                  "FLOW:<fo:list-block><fo:list-item><fo:list-item-label><fo:block/></fo:list-item-label>"
                  "</fo:list-item></fo:list-block>",
                  "Formatting object fo:list-item requires a fo:list-item-body formatting object child."},
        CheckCase{"BlockInListItem", "FLOW:<fo:list-block><fo:list-item><fo:block/></fo:list-item></fo:list-block>",
                  "fo:block invalid child of fo:list-item."},
        CheckCase{"MasterNamedNowhere",
                  "<fo:layout-master-set><fo:simple-page-master master-name='A4'><fo:region-body/>"
                  "</fo:simple-page-master></fo:layout-master-set><fo:page-sequence master-name='Letter'>"
                  "<fo:flow><fo:block/></fo:flow></fo:page-sequence>",
                  "Formatting object fo:page-sequence names the master 'Letter', which no fo:layout-master-set "
                  "child defines."}),
    [](const ::testing::TestParamInfo<CheckCase>& paramInfo) { return std::string(paramInfo.param.name); });

// One simple page master and one page-sequence master that refers to it twice by name.
TEST_F(FormattingObjects, MasterLookupsFollowNamesAndConditions) {
  TXpFormattingObject* root = Load(std::string("<fo:root ") + kFoNamespace +
                                   "><fo:layout-master-set>"
                                   "<fo:simple-page-master master-name='first'><fo:region-before/><fo:region-body/>"
                                   "</fo:simple-page-master>"
                                   "<fo:page-sequence-master master-name='seq'>"
                                   "<fo:single-page-master-reference master-name='first'/>"
                                   "<fo:repeatable-page-master-reference master-name='first' maximum-repeats='4'/>"
                                   "</fo:page-sequence-master>"
                                   "</fo:layout-master-set></fo:root>");
  // The document element here is fo:root, which allows the static_cast; the test asserts the
  // layout-master-set is found.
  auto* masters = static_cast<TXpFORoot*>(root)->LayoutMasterSet();
  ASSERT_NE(masters, nullptr);
  auto* first = dynamic_cast<TXpFOSimplePageMaster*>(masters->FindMaster(u"first"));
  ASSERT_NE(first, nullptr);
  // Regions are looked up by region name in the xsl-region-* form, not by the short element name,
  // so "body" finds nothing.
  EXPECT_TRUE(first->HasRegion(u"xsl-region-before"));
  EXPECT_FALSE(first->HasRegion(u"xsl-region-after"));
  EXPECT_EQ(first->Region(u"xsl-region-body")->RegionName(), u"xsl-region-body");
  EXPECT_EQ(first->Region(u"body"), nullptr);
  auto* sequence = dynamic_cast<TXpFOPageSeqMaster*>(masters->FindPageSequenceMaster(u"seq"));
  ASSERT_NE(sequence, nullptr);
  // FindMaster also finds page-sequence masters, returning the same object as
  // FindPageSequenceMaster, and gives null for an unknown name.
  EXPECT_EQ(masters->FindMaster(u"seq"), sequence);
  EXPECT_EQ(masters->FindMaster(u"none"), nullptr);
  // Sub-references are indexed from 0 in document order: the single-page reference at 0 reports
  // -1, the repeatable one at 1 reports its maximum-repeats of 4 and resolves to the simple page
  // master named first.
  EXPECT_EQ(sequence->MaximumRepeats(0), -1);
  EXPECT_EQ(sequence->MaximumRepeats(1), 4);
  EXPECT_EQ(sequence->PageMaster(1), first);
}

TEST_F(FormattingObjects, PageConditionsMatchPositionBlanknessAndParity) {
  // position is the page-position string passed to Matches; blank and odd describe the page;
  // matches is the expected answer.
  struct Case {
    const char* attributes;
    const char16_t* position;
    bool blank, odd, matches;
  };
  // With no attributes a condition matches any page; a numeric position such as "7" counts as
  // rest, while last does not; each other row sets one attribute against a page that is not blank
  // and is odd.
  const Case cases[] = {
      {"", u"first", false, true, true},
      {"page-position='any'", u"last", true, false, true},
      {"page-position='first'", u"first", false, true, true},
      {"page-position='first'", u"rest", false, true, false},
      {"page-position='rest'", u"7", false, true, true},
      {"page-position='rest'", u"last", false, true, false},
      {"blank-or-not-blank='blank'", u"rest", false, true, false},
      {"blank-or-not-blank='not-blank'", u"rest", false, true, true},
      {"odd-or-even='even'", u"rest", false, true, false},
      {"odd-or-even='odd'", u"rest", false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attributes);
    // Each condition is loaded as its own document; the cast gives null if the element is not
    // built as a TXpFOPageRefCondition.
    auto* condition =
        dynamic_cast<TXpFOPageRefCondition*>(Load(std::string("<fo:conditional-page-master-reference ") + kFoNamespace +
                                                  " master-name='m' " + c.attributes + "/>"));
    ASSERT_NE(condition, nullptr);
    EXPECT_EQ(condition->Matches(c.position, c.blank, c.odd), c.matches);
  }
}

TEST(FormattingProperties, ChildrenInheritAllButTheBoxProperties) {
  // Box properties (margins, space-before) are not inherited, and color is set with inheritance
  // off through the third argument.
  TXpFoPropertyGroup parent, child;
  parent.Set(u"margin-left", u"1in");
  parent.Set(u"font-size", u"12pt");
  parent.Set(u"space-before", u"6pt");
  parent.Set(u"color", u"red", false);
  child.Set(u"font-size", u"9pt");
  // The inherited font-size replaces the value the child set before inheriting and is flagged
  // Inherited; it is the only property left, so Count is 1.
  child.InheritFrom(parent);
  EXPECT_EQ(child.Get(u"margin-left"), u"");
  EXPECT_EQ(child.Get(u"space-before"), u"");
  EXPECT_EQ(child.Get(u"color"), u"");  // set without inheritance
  EXPECT_EQ(child.Get(u"font-size"), u"12pt");
  EXPECT_TRUE(child.Find(u"font-size")->Inherited);
  EXPECT_EQ(child.Count(), 1);

  // Inheritability follows the name: font-size is inheritable, and renaming the property to a
  // space-after component clears the flag.
  TXpFoProperty property(u"font-size", u"1pt");
  EXPECT_TRUE(property.Inheritable);
  property.SetName(u"space-after.optimum");
  EXPECT_FALSE(property.Inheritable);
  // A text property group starts with Arial as its font family.
  EXPECT_EQ(TXpFoPropertyGroupText().Get(u"font-family"), u"Arial");
}

// Inherited values are shared between the groups that inherit them, so a later change in one place must not
// show through in another.
TEST(FormattingProperties, ChangesAfterInheritingReachOnlyLaterChildren) {
  // Three generations: first inherits from root and grandchild from first, so the value reaches
  // two levels down.
  TXpFoPropertyGroup root;
  root.Set(u"font-size", u"12pt");
  TXpFoPropertyGroup first, grandchild;
  first.InheritFrom(root);
  grandchild.InheritFrom(first);
  EXPECT_EQ(grandchild.Get(u"font-size"), u"12pt");
  EXPECT_TRUE(grandchild.Find(u"font-size")->Inherited);

  // Changing the root's property after first inherited it is seen by a group that inherits later,
  // but not by first.
  root.Find(u"font-size")->SetValue(u"14pt");
  TXpFoPropertyGroup second;
  second.InheritFrom(root);
  EXPECT_EQ(second.Get(u"font-size"), u"14pt");
  EXPECT_EQ(first.Get(u"font-size"), u"12pt");

  // Setting first's own value leaves both the grandchild's inherited value and the root untouched.
  first.Set(u"font-size", u"8pt");
  EXPECT_EQ(first.Get(u"font-size"), u"8pt");
  EXPECT_EQ(grandchild.Get(u"font-size"), u"12pt");
  EXPECT_EQ(root.Get(u"font-size"), u"14pt");

  // Renaming the root's property to a box property makes it non-inheritable, so a new child
  // inherits nothing.
  root.Find(u"font-size")->SetName(u"margin-left");
  TXpFoPropertyGroup third;
  third.InheritFrom(root);
  EXPECT_EQ(third.Count(), 0);
}

TEST_F(FormattingObjects, InitialValuesGiveWayToWhatTheSheetSets) {
  // The sheet sets margin-top on the master and background-color on the region body; region-after
  // sets nothing.
  TXpFormattingObject* master = Load(std::string("<fo:simple-page-master ") + kFoNamespace +
                                     " master-name='m' margin-top='1cm'><fo:region-body background-color='navy'/>"
                                     "<fo:region-after/></fo:simple-page-master>");
  auto& pageMaster = static_cast<TXpFOSimplePageMaster&>(*master);
  // Initial values fill only what is unset: margin-top keeps 1cm, while margin-left gets 0pt and
  // page-width gets auto.
  XpApplyPageMasterInitialValues(pageMaster);
  EXPECT_EQ(pageMaster.Properties().Get(u"margin-top"), u"1cm");
  EXPECT_EQ(pageMaster.Properties().Get(u"margin-left"), u"0pt");
  EXPECT_EQ(pageMaster.Properties().Get(u"page-width"), u"auto");
  TXpFORegion* body = pageMaster.Region(u"xsl-region-body");
  TXpFORegion* after = pageMaster.Region(u"xsl-region-after");
  // Each region needs its own call; the body keeps navy while region-after gets transparent, a
  // medium border width and its default region name, and only the body region gets a margin-left.
  XpApplyRegionInitialValues(*body);
  XpApplyRegionInitialValues(*after);
  EXPECT_EQ(body->Properties().Get(u"background-color"), u"navy");
  EXPECT_EQ(after->Properties().Get(u"background-color"), u"transparent");
  EXPECT_EQ(after->Properties().Get(u"border-start-width"), u"medium");
  EXPECT_EQ(after->Properties().Get(u"region-name"), u"xsl-region-after");
  EXPECT_EQ(body->Properties().Get(u"margin-left"), u"0pt");
  EXPECT_EQ(after->Properties().Get(u"margin-left"), u"");
}

TEST(FormattingProperties, RegistryNumbersFollowTheAlphabetWithThreeGaps) {
  // Numbers run alphabetically from alignment-adjust at 300 up to wrap-option at 400, then extent
  // and space-before.optimum follow past it; an unknown name gives 0, and each known number maps
  // back to its name.
  const std::pair<const char16_t*, int> cases[] = {
      {u"alignment-adjust", 300},     {u"border-after-color", 307}, {u"border-after-width", 309},
      {u"margin-left", 361},          {u"wrap-option", 400},        {u"extent", 401},
      {u"space-before.optimum", 406}, {u"no-such-property", 0},
  };
  for (const auto& [name, number] : cases) {
    EXPECT_EQ(XpFoPropertyNumber(name), number) << xml::XpToUtf8(name);
    if (number) {
      EXPECT_EQ(XpFoPropertyName(number), name);
    }
  }
  // 308, 350 and 391 lie inside the alphabetical range but belong to no property, so they give an
  // empty name.
  for (int gap : {308, 350, 391}) EXPECT_EQ(XpFoPropertyName(gap), u"");
}

// Formatting objects run as instructions: each hands its copy, templates expanded, to the filter.
TEST_F(FormattingObjects, StyleSheetObjectsReachTheFilterWithTemplatesExpanded) {
  // The source has a size attribute and one paragraph for the template to read.
  xslt::test::Transformation t;
  t.LoadSource("<doc size='12pt'><p>one</p></doc>");
  const std::string result = t.Run(xslt::test::Sheet(
      std::string("<xsl:template match='/' ") + kFoNamespace +
      "><fo:root><fo:layout-master-set><fo:simple-page-master master-name='m'><fo:region-body/>"
      "</fo:simple-page-master></fo:layout-master-set><fo:page-sequence master-name='m'>"
      "<fo:flow flow-name='xsl-region-body'><fo:block font-size='{doc/@size}'><xsl:value-of select='doc/p'/>"
      "</fo:block></fo:flow></fo:page-sequence></fo:root></xsl:template>"));
  // Both the attribute value template {doc/@size} and the value-of are expanded before the block
  // reaches the output.
  EXPECT_NE(result.find("<fo:block font-size=\"12pt\">one</fo:block>"), std::string::npos) << result;
  // Written as XML, the result binds the prefix of its formatting objects.
  EXPECT_EQ(result.rfind("<fo:root xmlns:fo=\"http://www.w3.org/1999/XSL/Format\">", 0), 0u) << result;
}

// A formatting object built inside a variable is copied out by copy-of and counts as one element
// child of the variable, so it is neither turned into text nor dropped.
TEST_F(FormattingObjects, AnObjectInAVariableStaysAnElement) {
  xslt::test::Transformation t;
  t.LoadSource("<doc/>");
  const std::string result =
      t.Run(xslt::test::Sheet(std::string("<xsl:template match='/' ") + kFoNamespace +
                              "><out><xsl:variable name='v'><fo:block color='red'>x</fo:block></xsl:variable>"
                              "<xsl:copy-of select='$v'/><xsl:value-of select='count($v/*)'/></out>"
                              "</xsl:template>"));
  // The out element carries the fo namespace declaration that is in scope in the template.
  EXPECT_EQ(result, "<out xmlns:fo=\"http://www.w3.org/1999/XSL/Format\"><fo:block color=\"red\">x</fo:block>1</out>");
}

}  // namespace
}  // namespace wendrel::output
