#include <gtest/gtest.h>

#include <ostream>

#include <filesystem>
#include <fstream>

#include "tests/support/temp_folder.h"
#include "tests/xml/loopback_server.h"
#include "tests/xslt/transform_support.h"
#include "xml/character_data.h"
#include "xml/streams.h"
#include "xslt/fragment_filter_detail.h"
#include "xslt/xsl_exceptions_detail.h"

namespace wendrel::xslt {
namespace {

using test::Sheet;
using test::Transformation;

struct Case {
  const char* Name;
  std::string Style;
  const char* Expected;
};

// Tests are named and printed by their case, so that their names stay the same from build to build.
void PrintTo(const Case& c, std::ostream* out) { *out << c.Name; }

// Each style sheet breaks one rule; the transformation fails with the message.
const Case kValidation[] = {
    {"ValueOfNeedsSelect", Sheet("<xsl:template match='/'><xsl:value-of/></xsl:template>"),
     "ERROR: 'xsl:value-of' does not have a mandatory select attribute."},
    {"ForEachNeedsSelect", Sheet("<xsl:template match='/'><xsl:for-each/></xsl:template>"),
     "ERROR: The mandatory 'select' attribute is missing for element 'xsl:for-each'."},
    {"TemplateNeedsNameOrMatch", Sheet("<xsl:template/>"),
     "ERROR: The xsl:template element must have a name or match attribute."},
    {"ChooseNeedsWhen", Sheet("<xsl:template match='/'><xsl:choose><xsl:otherwise/></xsl:choose></xsl:template>"),
     "ERROR: An xsl:choose element must contain at least one xsl:when element."},
    {"WhenOutsideChoose", Sheet("<xsl:template match='/'><xsl:when test='1'/></xsl:template>"),
     "ERROR: Element 'xsl:when' must be contained within an xsl:choose element."},
    {"DisableOutputEscapingIsYesOrNo",
     Sheet("<xsl:template match='/'><xsl:value-of select='1' disable-output-escaping='maybe'/></xsl:template>"),
     "ERROR: The value 'maybe' may not be specified for attribute 'disable-output-escaping' of element "
     "'xsl:value-of'."},
    {"SortOrderValue",
     Sheet("<xsl:template match='/'><xsl:for-each select='*'><xsl:sort order='up'/></xsl:for-each></xsl:template>"),
     "ERROR: The 'order' attribute of xsl:sort has the value 'up'. It must have the value 'ascending' or "
     "'descending'."},
    {"VariableSelectAndBody", Sheet("<xsl:variable name='v' select='1'>x</xsl:variable>"),
     "ERROR: xsl:variable 'v' must have a select attribute or template body but not both."},
    {"ParamAfterOtherChildren", Sheet("<xsl:template match='/'><a/><xsl:param name='p'/></xsl:template>"),
     "ERROR: xsl:param 'p' must be positioned as either a top-level element or before all other sibling "
     "elements."},
    {"TopLevelOnly", Sheet("<xsl:template match='/'><xsl:key name='k' match='a' use='.'/></xsl:template>"),
     "ERROR: 'xsl:key' must be a top-level element."},
    {"UnknownXsltElement", Sheet("<xsl:template match='/'><xsl:frobnicate/></xsl:template>"),
     "ERROR: 'xsl:frobnicate' is not a supported XSLT element."},
    {"UnknownElementFallsBackUnderNewerVersion",
     Sheet("<xsl:template match='/'><r xsl:version='2.0'><xsl:frobnicate><xsl:fallback>fb</xsl:fallback>"
           "</xsl:frobnicate></r></xsl:template>"),
     "<r>fb</r>"},
    {"FallbackOfSupportedInstructionIsSkipped",
     Sheet("<xsl:template match='/'><r><xsl:if test='1'>x<xsl:fallback>fb</xsl:fallback></xsl:if></r></xsl:template>"),
     "<r>x</r>"},
    {"CommentsInStylesheetAreIgnored",
     Sheet("<!-- c --><?pi x?><xsl:template match='/'><xsl:choose><!-- c --><xsl:when test='1'><r/></xsl:when>"
           "</xsl:choose></xsl:template>"),
     "<r/>"},
    {"CommentWithDoubleHyphen", Sheet("<xsl:template match='/'><xsl:comment>a--b</xsl:comment></xsl:template>"),
     "ERROR: An xsl:comment element generates a comment that either contains the characters \"--\" or ends with "
     "\"-\"."},
    {"ProcessingInstructionNamedXml",
     Sheet("<xsl:template match='/'><xsl:processing-instruction name='XmL'/></xsl:template>"),
     "ERROR: An xsl:processing-instruction has a name attribute evaluating to the value \"xml\" or a variant "
     "thereof."},
    {"AttributeAfterChildren",
     Sheet("<xsl:template match='/'><r><c/><xsl:attribute name='a'>v</xsl:attribute></r></xsl:template>"),
     "ERROR: The current element in the result tree already has child nodes when trying to execute "
     "xsl:attribute with name 'a' and namespace ''."},
    {"CopiedAttributeAfterChildren",
     Sheet("<xsl:variable name='v'><e k='1'/></xsl:variable><xsl:template match='/'><r><c/>"
           "<xsl:copy-of select='$v//@k'/></r></xsl:template>"),
     "ERROR: The current element in the result tree already has child nodes when trying to execute "
     "xsl:copy-of on attribute 'k'."},
    {"CopiedAttributeAfterText",
     Sheet("<xsl:variable name='v'><e k='1'/></xsl:variable><xsl:template match='/'><r>t<xsl:for-each "
           "select='$v//e'><xsl:copy-of select='@*'/></xsl:for-each></r></xsl:template>"),
     "ERROR: The current element in the result tree already has child nodes when trying to execute "
     "xsl:copy-of on attribute 'k'."},
    {"UnknownNamedTemplate", Sheet("<xsl:template match='/'><xsl:call-template name='none'/></xsl:template>"),
     "ERROR: There is no template named 'none'."},
    {"UnionOfANumber", Sheet("<xsl:template match='/'><xsl:for-each select='1 | *'/></xsl:template>"),
     "ERROR: Node set expected "},
    {"UnionEvaluatesBothSidesBeforeItFails",
     Sheet("<xsl:template match='/'><xsl:for-each select='1 | $none'/></xsl:template>"),
     "ERROR: The variable or parameter 'none' is not defined."},
    {"ExpressionSyntaxErrorSaysWhatWasExpected",
     Sheet("<xsl:template match='/'><xsl:value-of select='count(1'/></xsl:template>"),
     "ERROR: Expression syntax error: ')' expected"},
};

class Validation : public ::testing::TestWithParam<Case> {};

TEST_P(Validation, ReportsTheRuleThatIsBroken) {
  Transformation t;
  t.LoadSource("<a/>");
  EXPECT_EQ(t.Run(GetParam().Style), GetParam().Expected) << GetParam().Style;
}

INSTANTIATE_TEST_SUITE_P(Table, Validation, ::testing::ValuesIn(kValidation),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.Name); });

TEST(Processor, ApplyStyleWithoutSourceAnswersFalseAndRaisesWhenAsked) {
  TXpXSLProcessor processor;
  processor.SetStyleText(u"<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'/>");
  EXPECT_FALSE(processor.ApplyStyle());
  ASSERT_EQ(processor.Errors().size(), 1u);
  EXPECT_EQ(processor.Errors()[0], u"No XML document was specified for processing.");
  processor.RaiseErrors = true;
  EXPECT_THROW(processor.ApplyStyle(), EXpXSLException);
}

TEST(Processor, ApplyStyleWithoutAnyStyleSheetFails) {
  Transformation t;
  t.LoadSource("<a/>");
  EXPECT_EQ(t.Apply(), "ERROR: No style sheet was specified for processing.");
}

TEST(Processor, SecondApplyStyleAfterAFailureWorksAndRestoresTheFilter) {
  Transformation t;
  t.LoadSource("<a>x</a>");
  const std::string failing = Sheet(
      "<xsl:template match='/'><r><xsl:variable name='v'><b><xsl:value-of select='$missing'/></b></xsl:variable>"
      "</r></xsl:template>");
  EXPECT_EQ(t.Run(failing), "ERROR: The variable or parameter 'missing' is not defined.");
  EXPECT_EQ(t.Processor.Filter(), &t.Filter);
  EXPECT_EQ(t.Source.Document().OnVariableLookup, nullptr);
  EXPECT_EQ(t.Run(Sheet("<xsl:template match='/'><r><xsl:value-of select='a'/></r></xsl:template>")), "<r>x</r>");
}

TEST(Processor, LiteralResultElementStyleSheetRunsOnceAtTheRoot) {
  Transformation t;
  t.LoadSource("<a><b>1</b><b>2</b></a>");
  EXPECT_EQ(t.Run("<out xsl:version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'><xsl:value-of "
                  "select='count(//b)'/></out>"),
            "<out>2</out>");
}

TEST(Processor, EmbeddedStyleSheetChosenByIdentifier) {
  Transformation t;
  t.LoadSource(
      "<?xml-stylesheet type='text/xsl' href='#two'?><doc><xsl:stylesheet id='one' version='1.0' "
      "xmlns:xsl='http://www.w3.org/1999/XSL/Transform'><xsl:template match='/'><one/></xsl:template>"
      "</xsl:stylesheet><xsl:stylesheet id='two' version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
      "<xsl:template match='/'><two/></xsl:template></xsl:stylesheet></doc>");
  EXPECT_EQ(t.Apply(), "<two/>");
}

// A style sheet embedded in its source belongs to that source: one processor after another can run it, each
// run's result reaches the processor that runs it, and a new source brings its own sheet.
TEST(Processor, EmbeddedStyleSheetServesEachProcessorInTurn) {
  Transformation first;
  first.LoadSource(
      "<?xml-stylesheet type='text/xsl' href='#s'?><doc><xsl:stylesheet id='s' version='1.0' "
      "xmlns:xsl='http://www.w3.org/1999/XSL/Transform'><xsl:template match='/'><r><xsl:apply-templates "
      "select='doc/n'/></r></xsl:template><xsl:template match='n'><m/></xsl:template></xsl:stylesheet><n/></doc>");
  Transformation second;
  second.Processor.XmlObjModel = &first.Source;
  EXPECT_EQ(first.Apply(), "<r><m/></r>");
  EXPECT_EQ(second.Apply(), "<r><m/></r>");
  EXPECT_EQ(first.Apply(), "<r><m/></r>");
  // A new source brings its own sheet; nothing of the old one's templates is left.
  first.LoadSource(
      "<?xml-stylesheet type='text/xsl' href='#s'?><doc><xsl:stylesheet id='s' version='1.0' "
      "xmlns:xsl='http://www.w3.org/1999/XSL/Transform'><xsl:template match='n'><o/></xsl:template>"
      "</xsl:stylesheet><n/></doc>");
  EXPECT_EQ(first.Apply(), "<o/>");
}

TEST(Processor, XsltElementsAreRecognisedByNamespaceWhateverTheirPrefix) {
  Transformation t;
  t.LoadSource("<a/>");
  EXPECT_EQ(t.Run("<t:stylesheet version='1.0' xmlns:t='http://www.w3.org/1999/XSL/Transform'><t:template "
                  "match='/'><r><t:value-of select='1+1'/><t:text> </t:text></r></t:template></t:stylesheet>"),
            "<r>2 </r>");
}

TEST(Processor, TopLevelVariableFilterHoldsTheFilterKind) {
  Transformation t;
  t.LoadSource("<a/>");
  EXPECT_EQ(t.Run(Sheet("<xsl:variable name='filter' select='\"none\"'/><xsl:template match='/'><r "
                        "k='{$filter}'/></xsl:template>")),
            "<r k=\"XML\"/>");
}

TEST(Processor, ResultTreeFragmentOutlivesItsTransformation) {
  // A fragment's nodes stay readable while a value holds them: the fragment keeps its document alive.
  xml::Ref<xml::TXpDocument> fragment;
  {
    TXpFragmentFilter filter;
    filter.Text(nullptr, u"t");
    filter.ElementStart(nullptr, u"e");
    filter.ElementEnd(nullptr, u"e");
    fragment = filter.Fragment();
  }
  ASSERT_EQ(fragment->ChildNodes().GetLength(), 2);
  EXPECT_EQ(fragment->GetFirstChild()->NodeValue(), u"t");
  EXPECT_EQ(fragment->GetLastChild()->NodeName(), u"e");
}

// A filter made from xsl:output saves its result in the encoding asked for: UTF-8 and UTF-16 (with its
// byte-order mark) with every character as it is, CDATA sections split only around "]]>"; an 8-bit encoding
// with characters outside ASCII as references in XML, CDATA sections split around them; an encoding it
// cannot write as UTF-8 that says so. The CDATA section elements of several xsl:output elements count
// together.
TEST(XslOutput, SavedResultTakesTheEncodingAskedFor) {
  auto utf16 = [](const std::string& ascii) {
    std::string bytes = "\xFF\xFE";
    for (char c : ascii) bytes += std::string{c, '\0'};
    return bytes;
  };
  struct EncodingCase {
    const char* output;
    const char* body;
    std::string bytes;
  } const cases[] = {
      {"encoding='UTF-16'", "<a>\xC3\xA9</a>", utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<a>\xE9</a>")},
      {"encoding='UTF-8' cdata-section-elements='c'",
       "<a b='\xC3\xA9'>\xE6\x97\xA5<c>\xC3\xA9]]&gt;\xF0\x9F\x98\x80</c></a>",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<a b=\"\xC3\xA9\">\xE6\x97\xA5<c><![CDATA[\xC3\xA9]]]]><![CDATA[>"
       "\xF0\x9F\x98\x80]]></c></a>"},
      {"encoding='ISO-8859-1' cdata-section-elements='c'", "<c>x\xC3\xA9y</c>",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<c><![CDATA[x]]>&#233;<![CDATA[y]]></c>"},
      {"encoding='ISO-8859-1'", "<a>\xC3\xA9\xE6\x97\xA5</a>",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<a>&#233;&#26085;</a>"},
      {"encoding='iso-8859-1'", "<a>\xC3\xA9\xE6\x97\xA5</a>",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<a>&#233;&#26085;</a>"},
      {"encoding='EBCDIC-CP-IT'", "<a>x</a>", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<a>x</a>"},
      {"method='text' encoding='ISO-8859-1'", "\xC3\xBF\xC2\xA9", "\xFF\xA9"},
      {"method='text' encoding='UTF-8'", "\xC3\xBF", "\xC3\xBF"},
      {"cdata-section-elements='e'/><xsl:output cdata-section-elements='f'", "<r><e>1</e><f>2</f><g>3</g></r>",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<r><e><![CDATA[1]]></e><f><![CDATA[2]]></f><g>3</g></r>"},
  };
  for (const EncodingCase& c : cases) {
    Transformation t;
    t.LoadSource("<doc/>");
    t.Processor.OverrideFilter = true;
    const std::string style = Sheet(std::string("<xsl:output indent='no' ") + c.output + "/><xsl:template match='/'>" +
                                    c.body + "</xsl:template>");
    ASSERT_EQ(t.Run(style).rfind("ERROR", 0), std::string::npos) << style;
    xml::TMemoryStream stream;
    ASSERT_TRUE(t.Processor.Filter()->SaveToStream(stream)) << style;
    EXPECT_EQ(std::string(stream.Memory(), stream.Memory() + stream.Size()), c.bytes) << style;
  }
}

// The XML filter the caller binds keeps its own settings whatever the sheet's xsl:output asks; only a filter
// the processor may replace (OverrideFilter) is made from xsl:output.
TEST(XslOutput, BoundXmlFilterKeepsItsOwnSettings) {
  const char* const outputs[] = {
      "",
      "<xsl:output indent='no' encoding='UTF-8'/>",
      "<xsl:output omit-xml-declaration='yes' indent='no'/>",
      "<xsl:output standalone='yes' doctype-public='-//W//X' doctype-system='a.dtd' indent='no'/>",
      "<xsl:output method='text'/>",
  };
  const std::string own = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<a>\r\n<b>&#233;</b>\r\n</a>";
  Transformation t;
  t.Filter.OmitXMLDeclaration = false;
  t.Filter.SetFormattedOutput(true);
  t.LoadSource("<doc/>");
  for (const char* output : outputs) {
    EXPECT_EQ(t.Run(Sheet(std::string(output) + "<xsl:template match='/'><a><b>\xC3\xA9</b></a></xsl:template>")), own)
        << output;
    EXPECT_EQ(t.Processor.Filter(), &t.Filter) << output;
  }
}

class Imports : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::string& text) {
    std::ofstream(folder / name) << text;
    return (folder / name).string();
  }
  std::string RunFile(const std::string& style) {
    Transformation t;
    t.LoadSource("<a/>");
    try {
      t.Processor.SetStyleURL(xml::XpFromUtf8(style));
    } catch (const std::exception& error) {
      return std::string("LOAD: ") + error.what();
    }
    return t.Apply();
  }
  testsupport::TempFolder folder;
};

// An imported sheet sees only its own namespace declarations; names of attribute sets match across sheets by
// namespace, whatever prefix each sheet uses.
TEST_F(Imports, ImportedSheetsKeepTheirOwnNamespaces) {
  Write("mod.xsl", Sheet("<xsl:attribute-set name='p:s' xmlns:p='urn:s'><xsl:attribute name='x'>1</xsl:attribute>"
                         "</xsl:attribute-set><xsl:template match='a' mode='m'><plain/></xsl:template>"));
  const std::string main = Write(
      "main.xsl",
      "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform' xmlns='urn:x' "
      "xmlns:q='urn:s' exclude-result-prefixes='q'><xsl:import href='mod.xsl'/><xsl:template match='/'><r "
      "xsl:use-attribute-sets='q:s'><xsl:apply-templates select='a' mode='m'/></r></xsl:template></xsl:stylesheet>");
  EXPECT_EQ(RunFile(main), "<r xmlns=\"urn:x\" x=\"1\"><plain xmlns=\"\"/></r>");
}

TEST_F(Imports, ImportingSheetRanksAboveWhatItImports) {
  Write("low.xsl", Sheet("<xsl:template match='a' priority='9'><low/></xsl:template>"
                         "<xsl:template match='a' mode='m'><imported/></xsl:template>"));
  const std::string main = Write(
      "main.xsl", Sheet("<xsl:import href='low.xsl'/><xsl:template match='a'><high><xsl:apply-templates select='.' "
                        "mode='m'/><xsl:apply-imports/></high></xsl:template>"));
  EXPECT_EQ(RunFile(main), "<high><imported/><low/></high>");
}

TEST_F(Imports, IncludedTemplatesShareThePrecedence) {
  Write("inc.xsl", Sheet("<xsl:template match='a'><included/></xsl:template>"));
  const std::string main =
      Write("main.xsl", Sheet("<xsl:template match='a'><own/></xsl:template><xsl:include href='inc.xsl'/>"));
  EXPECT_EQ(RunFile(main), "<included/>");
}

// Precedences are settled before anything registers: templates written before an xsl:include rank with the
// including sheet, and xsl:apply-imports looks only at what the current template's sheet imports, even when
// the import comes through an included sheet.
TEST_F(Imports, ApplyImportsLooksOnlyBelowTheCurrentSheet) {
  std::filesystem::create_directories(folder / "sub");
  Write("sub/deep.xsl", Sheet("<xsl:template match='a'><deep/></xsl:template>"));
  Write("sub/inc.xsl", Sheet("<xsl:import href='file:deep.xsl'/><xsl:template match='a' priority='5'><inc>"
                             "<xsl:apply-imports/></inc></xsl:template>"));
  Write("sibling.xsl", Sheet("<xsl:template match='a'><sibling><xsl:apply-imports/></sibling></xsl:template>"));
  const std::string main =
      Write("main.xsl", Sheet("<xsl:import href='sibling.xsl'/><xsl:template match='a'><own/></xsl:template>"
                              "<xsl:include href='file:sub/inc.xsl'/>"));
  EXPECT_EQ(RunFile(main), "<inc><deep/></inc>");
  const std::string later =
      Write("later.xsl", Sheet("<xsl:import href='sub/deep.xsl'/><xsl:import href='sibling.xsl'/><xsl:template "
                               "match='/'><xsl:apply-templates select='a'/></xsl:template>"));
  EXPECT_EQ(RunFile(later), "<sibling/>");
}

// A style sheet that the source names in its xml-stylesheet instruction is loaded for one transformation and
// freed after it: the next transformation reads it again, and a filter its xsl:output made gives way.
TEST_F(Imports, StyleSheetNamedByTheSourceServesOneTransformation) {
  Write("s.xsl", Sheet("<xsl:output method='text'/><xsl:template match='/'>one</xsl:template>"));
  const std::string source = Write("doc.xml", "<?xml-stylesheet type='text/xsl' href='s.xsl'?><doc/>");
  Transformation t;
  t.Processor.OverrideFilter = true;
  ASSERT_TRUE(t.Source.LoadDataSource(xml::XpFromUtf8(source)));
  ASSERT_TRUE(t.Processor.ApplyStyle()) << xml::XpToUtf8(t.Processor.Errors().front());
  auto* text = dynamic_cast<TXpFilterText*>(t.Processor.Filter());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(xml::XpToUtf8(text->GetText()), "one");
  EXPECT_FALSE(t.Processor.HasStyle());
  EXPECT_EQ(xml::XpToUtf8(t.Processor.StyleURL()), "");

  Write("s.xsl", Sheet("<xsl:template match='/'><two/></xsl:template>"));
  EXPECT_EQ(t.Apply(), "<two/>");
  EXPECT_EQ(t.Processor.Filter(), &t.Filter);
  EXPECT_FALSE(t.Processor.HasStyle());
}

// A sheet with an id attribute, for telling apart which module document('') gave.
std::string SheetWithId(const std::string& id, const std::string& body) {
  return "<xsl:stylesheet id='" + id + "' version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>" + body +
         "</xsl:stylesheet>";
}

// Runs in a folder of its own that holds a d.xml too, so a lookup in the current folder would show.
class InFolder {
 public:
  explicit InFolder(const std::filesystem::path& folder) : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~InFolder() { std::filesystem::current_path(saved_); }

 private:
  std::filesystem::path saved_;
};

// A relative document() address is resolved against the module whose expression names it, and document('')
// in an included or imported module is that module, never the main sheet or the current folder.
TEST_F(Imports, DocumentResolvesAgainstTheModuleThatNamesIt) {
  std::filesystem::create_directories(folder / "sub");
  std::filesystem::create_directories(folder / "cwd");
  Write("d.xml", "<d>main</d>");
  Write("sub/d.xml", "<d>sub</d>");
  Write("cwd/d.xml", "<d>cwd</d>");
  Write("sub/mod.xsl", SheetWithId("module",
                                   "<xsl:template name='m'><m from=\"{document('')/*/@id}\">"
                                   "<xsl:value-of select=\"document('d.xml')\"/>|"
                                   "<xsl:value-of select=\"document('')/*/@id\"/>|<xsl:value-of "
                                   "select=\"count(document('')//xsl:template)\"/></m></xsl:template>"));
  Write("sub/imp.xsl", SheetWithId("imported", "<xsl:variable name='i' select=\"document('')/*/@id\"/>"));
  const std::string main =
      Write("main.xsl", SheetWithId("main",
                                    "<xsl:import href='sub/imp.xsl'/><xsl:include href='sub/mod.xsl'/>"
                                    "<xsl:template match='/'><r><xsl:value-of select=\"document('d.xml')\"/>|"
                                    "<xsl:value-of select=\"document('')/*/@id\"/>|<xsl:value-of select='$i'/>"
                                    "<xsl:call-template name='m'/></r></xsl:template>"));
  InFolder inCwd(folder / "cwd");
  EXPECT_EQ(RunFile(main), "<r>main|main|imported<m from=\"module\">sub|module|1</m></r>");
}

// The cache holds a document once under its resolved address, however the address is spelt.
TEST_F(Imports, OneDocumentUnderManySpellingsIsLoadedOnce) {
  std::filesystem::create_directories(folder / "sub");
  Write("d.xml", "<d>main</d>");
  const std::string main =
      Write("main.xsl", Sheet("<xsl:template match='/'><xsl:value-of select=\"count(document('d.xml') | "
                              "document('./sub/../d.xml') | document('sub/..//./d.xml') | document('%64.xml'))\"/>"
                              "</xsl:template>"));
  EXPECT_EQ(RunFile(main), "<root>1</root>");
}

// A sheet loaded over HTTP reads its modules and documents from its own server: ".." stops at the server's
// root, and an address that leads to a local file is refused.
TEST_F(Imports, ASheetFromTheNetworkStaysOnTheNetwork) {
  std::filesystem::create_directories(folder / "site/sheets");
  Write("site/d.xml", "<d>server</d>");
  Write("secret.xml", "<d>secret</d>");
  Write("site/sheets/m.xsl", SheetWithId("m",
                                         "<xsl:template name='m'>|<xsl:value-of select=\"document('')/*/@id\"/>"
                                         "</xsl:template>"));
  Write("site/sheets/s.xsl",
        Sheet("<xsl:import href='m.xsl'/><xsl:template match='/'><r><xsl:value-of "
              "select=\"document('../../../d.xml')\"/>|<xsl:value-of select=\"document('/d.xml')\"/>"
              "<xsl:call-template name='m'/></r></xsl:template>"));
  Write("site/sheets/local.xsl", Sheet("<xsl:template match='/'><xsl:value-of select=\"document('file://" +
                                       (folder / "secret.xml").string() + "')\"/></xsl:template>"));
  xml::testing::LoopbackServer server(
      {WENDREL_TEST_SOURCE_DIR "/servers/folder_server.py", (folder / "site").string()});
  const std::string root = "http://127.0.0.1:" + std::to_string(server.port()) + "/";
  const std::string site = root + "sheets/";
  EXPECT_EQ(RunFile(site + "s.xsl"), "<r>server|server|m</r>");
  const std::string local = RunFile(site + "local.xsl");
  EXPECT_NE(local.find("may not read local files"), std::string::npos) << local;

  // A source document from the network may not name a local style sheet either.
  Write("local.xsl", Sheet("<xsl:template match='/'>local</xsl:template>"));
  Write("site/doc.xml",
        "<?xml-stylesheet type='text/xsl' href='file://" + (folder / "local.xsl").string() + "'?><doc/>");
  Transformation t;
  ASSERT_TRUE(t.Source.LoadDataSource(xml::XpFromUtf8(root + "doc.xml")));
  const std::string named = t.Apply();
  EXPECT_NE(named.find("may not read local files"), std::string::npos) << named;
}

// Neither a style sheet nor a document that document() reads may pull in local files through its DTD unless
// the caller turns external entities on.
TEST_F(Imports, ExternalEntitiesOfSheetsAndDocumentsAreReadOnlyWhenTurnedOn) {
  Write("secret.txt", "secret");
  Write("doc.xml", "<!DOCTYPE d [<!ENTITY s SYSTEM 'secret.txt'>]><d>&s;</d>");
  const std::string main =
      Write("main.xsl", "<!DOCTYPE xsl:stylesheet [<!ENTITY s SYSTEM 'secret.txt'>]>" +
                            Sheet("<xsl:template match='/'><r>&s;<xsl:value-of select=\"document('doc.xml')/d\"/></r>"
                                  "</xsl:template>"));
  for (const bool load : {false, true}) {
    Transformation t;
    EXPECT_FALSE(t.Processor.LoadExternalEntities());
    t.Processor.SetLoadExternalEntities(load);
    t.LoadSource("<a/>");
    t.Processor.SetStyleURL(xml::XpFromUtf8(main));
    EXPECT_EQ(t.Apply(), load ? "<r>secretsecret</r>" : "<r/>");
  }
}

// Expressions see no two text nodes side by side, whether the parser split a text (an external entity stands
// in it) or the tree was edited after loading.
TEST_F(Imports, AdjacentSourceTextsAreOneTextNode) {
  Write("middle.txt", "y");
  const struct {
    const char* Source;
    const char16_t* Appended;  // text appended to the document element after loading, if any
    const char* Expected;
  } cases[] = {
      {"<!DOCTYPE a [<!ENTITY e SYSTEM 'middle.txt'>]><a>x&e;z</a>", nullptr, "1:xyz"},
      {"<a>x</a>", u"!", "1:x!"},
  };
  const std::string sheet = Sheet(
      "<xsl:template match='/'><xsl:value-of select=\"count(a/text())\"/>:<xsl:value-of select='a'/>"
      "</xsl:template>");
  for (const auto& c : cases) {
    Transformation t;
    t.Source.SetLoadExternalEntities(true);
    ASSERT_TRUE(t.Source.LoadDataSource(xml::XpFromUtf8(Write("source.xml", c.Source))));
    if (c.Appended) t.Source.GetDocumentElement()->AppendChild(t.Source.Document().CreateTextNode(c.Appended));
    EXPECT_EQ(t.RunText(sheet), c.Expected) << c.Source;
  }
}

TEST_F(Imports, MissingCircularAndRunawayImportsFail) {
  const std::string missing = Write("missing.xsl", Sheet("<xsl:import href='nowhere.xsl'/>"));
  EXPECT_EQ(RunFile(missing).rfind("ERROR: ", 0), 0u) << RunFile(missing);
  Write("b.xsl", Sheet("<xsl:import href='a.xsl'/>"));
  const std::string a = Write("a.xsl", Sheet("<xsl:import href='b.xsl'/>"));
  EXPECT_NE(RunFile(a).find("imports or includes itself"), std::string::npos) << RunFile(a);

  // Each level loads the next twice: 2^30 loads unless the processor stops counting modules early.
  std::string top;
  for (int level = 30; level >= 0; --level) {
    const std::string next = "m" + std::to_string(level + 1) + ".xsl";
    top = Write("m" + std::to_string(level) + ".xsl",
                Sheet(level == 30 ? "" : "<xsl:import href='" + next + "'/><xsl:include href='" + next + "'/>"));
  }
  const std::string runaway = RunFile(top);
  EXPECT_NE(runaway.find("imports or includes too many modules"), std::string::npos) << runaway;
}

}  // namespace
}  // namespace wendrel::xslt
