/*
 * Runs a table of style sheets against small source documents and compares each result with the
 * expected output. Each case gets a fresh Transformation, loads its source, and runs its sheet
 * through Run, or through RunText when the expected result has no markup. A failed transformation
 * is compared by the text it returns, which starts with "ERROR: ". Two further tests push the
 * processor past its nesting and result-size limits, and then run a small sheet on the same
 * Transformation to show it still works.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "tests/xslt/transform_support.h"

namespace wendrel::xslt {
namespace {

using test::Sheet;
using test::Transformation;

// One table row. Name becomes the test's name, so it must be unique within kCases and usable as a
// gtest name. Style is a std::string because most rows build it with Sheet. Rows that need their
// own xsl:stylesheet attributes, such as extension-element-prefixes, write the whole element out
// instead.
struct Case {
  // Used both as the generated test name and as the printed parameter.
  const char* Name;
  // Source document text, loaded before the style sheet runs.
  const char* Source;
  std::string Style;
  // Serialized result, or the "ERROR: " message the run must return.
  const char* Expected;
};

// Tests are named and printed by their case, so that their names stay the same from build to build.
void PrintTo(const Case& c, std::ostream* out) { *out << c.Name; }

// The n attributes (2, 1, 3) run against document order, and so do the texts (b, a, c). Document
// order therefore gives "bac", while sorting by @n descending gives "cba", so a sort that did
// nothing would be caught.
const char* const kItems = "<list><item n='2'>b</item><item n='1'>a</item><item n='3'>c</item></list>";

// Some expected values traced: in CallTemplateWithParam, p is passed as 5 and q keeps its default
// 7, so 5 * 10 + 7 = 57. In XmlDeclarationIsNoNodeOfTheSource the root has two children, the pi
// and a, so they print as 1/2 and 2/2 and count(node()) is 2. In PriorityBeatsLaterDefault,
// priority 1 outranks the default 0 of the later template 'a'. In NumberFormats, 3 with format 'a'
// is the third letter, c.
const Case kCases[] = {
    {"ValueOfAndApplyTemplates", kItems,
     Sheet("<xsl:template match='/'><r><xsl:apply-templates select='list/item'/></r></xsl:template>"
           "<xsl:template match='item'><i><xsl:value-of select='.'/></i></xsl:template>"),
     "<r><i>b</i><i>a</i><i>c</i></r>"},
    {"BuiltInRulesCopyText", kItems, Sheet(""), "bac"},
    {"ForEachWithPosition", kItems,
     Sheet("<xsl:template match='/'><xsl:for-each select='//item'><xsl:value-of select='position()'/>/<xsl:value-of "
           "select='last()'/>;</xsl:for-each></xsl:template>"),
     "1/3;2/3;3/3;"},
    {"SortNumberDescending", kItems,
     Sheet("<xsl:template match='/'><xsl:for-each select='//item'><xsl:sort select='@n' data-type='number' "
           "order='descending'/><xsl:value-of select='.'/></xsl:for-each></xsl:template>"),
     "cba"},
    {"AttributeValueTemplates", "<a/>", Sheet("<xsl:template match='/'><e w='{1+1}px' b='a{{b}}c'/></xsl:template>"),
     "<e w=\"2px\" b=\"a{b}c\"/>"},
    {"ChooseTakesFirstTrueWhen", "<a/>",
     Sheet("<xsl:template match='/'><xsl:choose><xsl:when test='1'>one</xsl:when><xsl:when "
           "test='1'>two</xsl:when><xsl:otherwise>none</xsl:otherwise></xsl:choose></xsl:template>"),
     "one"},
    {"OtherwiseWhenNoWhenHolds", "<a/>",
     Sheet("<xsl:template match='/'><xsl:choose><xsl:when test='0'>one</xsl:when><xsl:otherwise>none</xsl:otherwise>"
           "</xsl:choose></xsl:template>"),
     "none"},
    {"CallTemplateWithParam", "<a/>",
     Sheet("<xsl:template match='/'><xsl:call-template name='t'><xsl:with-param name='p' select='5'/>"
           "</xsl:call-template></xsl:template><xsl:template name='t'><xsl:param name='p' select='1'/><xsl:param "
           "name='q' select='7'/><xsl:value-of select='$p * 10 + $q'/></xsl:template>"),
     "57"},
    {"TextOnlyVariableIsItsText", "<a/>",
     Sheet("<xsl:variable name='v'>abc</xsl:variable><xsl:template match='/'><xsl:value-of "
           "select='string-length($v)'/>:<xsl:copy-of select='$v'/></xsl:template>"),
     "3:abc"},
    {"FragmentKeepsEveryTopLevelNode", "<a/>",
     Sheet("<xsl:template match='/'><xsl:variable name='v'><x/>t<y/></xsl:variable><r><xsl:copy-of "
           "select='$v'/></r></xsl:template>"),
     "<r><x/>t<y/></r>"},
    {"EmptyVariableIsEmptyString", "<a/>",
     Sheet("<xsl:template match='/'><xsl:variable name='v'/>[<xsl:value-of select='$v'/>]</xsl:template>"), "[]"},
    {"GlobalsEvaluatedLazilyInAnyOrder", "<a>x</a>",
     Sheet("<xsl:variable name='b' select='concat($a, \"!\")'/><xsl:variable name='a' select='string(/a)'/>"
           "<xsl:template match='/'><xsl:value-of select='$b'/></xsl:template>"),
     "x!"},
    {"CircularGlobalsFail", "<a/>",
     Sheet("<xsl:variable name='a' select='$b'/><xsl:variable name='b' select='$a'/><xsl:template "
           "match='/'><xsl:value-of select='$a'/></xsl:template>"),
     "ERROR: The global variable or parameter 'a' is defined in terms of itself."},
    {"KeysDefinedThroughThemselvesFail", kItems,
     Sheet("<xsl:key name='a' match='item' use='key(\"b\", .)'/><xsl:key name='b' match='item[key(\"a\", 1)]' "
           "use='.'/><xsl:template match='/'><xsl:value-of select='count(key(\"a\", 1))'/></xsl:template>"),
     "ERROR: The key 'a' is defined in terms of itself."},
    {"ElementAndAttribute", "<a/>",
     Sheet("<xsl:template match='/'><xsl:element name='e{1}'><xsl:attribute "
           "name='k'>v<xsl:value-of select='2'/></xsl:attribute></xsl:element></xsl:template>"),
     "<e1 k=\"v2\"/>"},
    {"AttributeValueIgnoresNonTextNodesWithTheirContent", "<a>T1<b>BB</b>T2<!--c--></a>",
     Sheet("<xsl:template match='a'><r><xsl:attribute name='k'><xsl:copy-of select='node()'/><e>x</e>!"
           "</xsl:attribute></r></xsl:template>"),
     "<r k=\"T1T2!\"/>"},
    {"CopyAndCopyOf", "<a x='1'><b>t</b><!--c--></a>",
     Sheet("<xsl:template match='a'><xsl:copy><xsl:copy-of select='@*|node()'/></xsl:copy></xsl:template>"),
     "<a x=\"1\"><b>t</b><!--c--></a>"},
    {"CopiedNamespaceNodesDeclareTheirPrefixes", "<a xmlns:p='urn:p' xmlns='urn:d'><b/></a>",
     Sheet("<xsl:template match='/'><r><xsl:copy-of select='*/namespace::p'/><xsl:for-each "
           "select='*/*/namespace::*'><xsl:copy/></xsl:for-each></r></xsl:template>"),
     // The default namespace node would move r, which is in no namespace, into urn:d: it is not written.
     "<r xmlns:p=\"urn:p\"/>"},
    {"XmlDeclarationIsNoNodeOfTheSource", "<?xml version='1.0'?><?pi x?><a/>",
     Sheet("<xsl:template match='/'><xsl:apply-templates/>|<xsl:value-of select='count(node())'/></xsl:template>"
           "<xsl:template match='node()'><xsl:value-of select='name()'/><xsl:value-of select='position()'/>/"
           "<xsl:value-of select='last()'/>;</xsl:template>"),
     "pi1/2;a2/2;|2"},
    {"CommentAndProcessingInstruction", "<a/>",
     Sheet("<xsl:template match='/'><r><xsl:comment>c</xsl:comment><xsl:processing-instruction "
           "name='p'>d</xsl:processing-instruction></r></xsl:template>"),
     "<r><!--c--><?p d?></r>"},
    {"ModesPickTheirTemplates", "<a/>",
     Sheet("<xsl:template match='/'><xsl:apply-templates select='a' mode='m'/></xsl:template><xsl:template "
           "match='a'>plain</xsl:template><xsl:template match='a' mode='m'>moded</xsl:template>"),
     "moded"},
    {"PriorityBeatsLaterDefault", "<a/>",
     Sheet("<xsl:template match='a' priority='1'>high</xsl:template><xsl:template match='a'>low</xsl:template>"),
     "high"},
    {"LaterTemplateWinsEqualRank", "<a/>",
     Sheet("<xsl:template match='a'>first</xsl:template><xsl:template match='a'>second</xsl:template>"), "second"},
    {"NumberFormats", "<a/>",
     Sheet("<xsl:template match='/'><xsl:number value='3' format='a'/>,<xsl:number value='14' format='I'/>,"
           "<xsl:number value='7' format='001'/>,<xsl:number value='1234567' grouping-separator=',' "
           "grouping-size='3'/></xsl:template>"),
     "c,XIV,007,1,234,567"},
    {"NumberFormatsStayBoundedForHugeValuesAndOddGroupingSizes", "<a/>",
     Sheet("<xsl:template match='/'><xsl:number value='100000000000000000000'/>,<xsl:number value='4000' format='I'/>,"
           "<xsl:number value='2000000' format='i'/>,<xsl:number value='1234' grouping-separator=',' "
           "grouping-size='x'/>,<xsl:number value='1234' grouping-separator=',' grouping-size='10000000000'/>,"
           "<xsl:number value='1234' grouping-separator=',' grouping-size='-2'/></xsl:template>"),
     "100000000000000000000,MMMM,2000000,1234,1234,1234"},
    {"NumberFromBoundsTheCountedAncestors", "<d><a><t/><b><t/><c><t/></c></b><b><c/><c><t/></c></b></a></d>",
     Sheet("<xsl:template match='t'>[<xsl:number level='multiple' from='b' count='a|b|c'/>/<xsl:number "
           "level='single' from='b' count='b|c'/>/<xsl:number level='single' from='a' count='c'/>]</xsl:template>"),
     "[1//][/1/][1/1/1][2/2/2]"},
    {"NumberCountsSiblings", kItems, Sheet("<xsl:template match='item'><xsl:number/>.</xsl:template>"), "1.2.3."},
    {"FormatNumberPatterns", "<a/>",
     Sheet(
         "<xsl:template match='/'><xsl:value-of select='format-number(1234.5, \"#,##0.00\")'/>|<xsl:value-of "
         "select='format-number(0.25, \"#%\")'/>|<xsl:value-of select='format-number(-3, \"0;(0)\")'/></xsl:template>"),
     "1,234.50|25%|(3)"},
    {"FormatNumberInfinitiesAndRepeatedNegativeAffixes", "<a/>",
     Sheet("<xsl:decimal-format name='u' minus-sign='_'/><xsl:template match='/'><xsl:value-of "
           "select='format-number(1 div 0, \"#\")'/>|<xsl:value-of select='format-number(-1 div 0, \"#\")'/>|"
           "<xsl:value-of select='format-number(-26931.4, \"#,###.#;#,###.#\", \"u\")'/>|<xsl:value-of "
           "select='format-number(-2, \"x#;x#\")'/>|<xsl:value-of select='format-number(0.0125, \"#.#\u2030\")'/>"
           "</xsl:template>"),
     "Infinity|-Infinity|_26,931.4|-x2|12.5\u2030"},
    // A negative subpattern's prefix and suffix are written as they stand; every declared symbol is read in the
    // pattern and written in the result in place of its default, and the default characters become plain text.
    {"FormatNumberUsesTheDeclaredSymbolsExactly", "<a/>",
     Sheet("<xsl:decimal-format name='m' minus-sign='_'/><xsl:decimal-format name='eu' decimal-separator=',' "
           "grouping-separator='.'/><xsl:decimal-format name='p' percent='c' per-mille='m' pattern-separator='|'/>"
           "<xsl:decimal-format name='d' digit='!' zero-digit='a'/><xsl:template match='/'><r>"
           "<v><xsl:value-of select='format-number(-3, \"0;-0\", \"m\")'/></v>"
           "<v><xsl:value-of select='format-number(-3, \"0;0-\", \"m\")'/></v>"
           "<v><xsl:value-of select='format-number(-3, \"0\", \"m\")'/></v>"
           "<v><xsl:value-of select='format-number(3, \"-0\", \"m\")'/></v>"
           "<v><xsl:value-of select='format-number(-1234.5, \"#,##0.0;[#,##0.0]\")'/></v>"
           "<v><xsl:value-of select='format-number(-1234.5, \"#.##0,00\", \"eu\")'/></v>"
           "<v><xsl:value-of select='format-number(0.25, \"#c|(#c)\", \"p\")'/></v>"
           "<v><xsl:value-of select='format-number(-0.025, \"#m|(#m)\", \"p\")'/></v>"
           "<v><xsl:value-of select='format-number(0.25, \"#%\", \"p\")'/></v>"
           "<v><xsl:value-of select='format-number(1203, \"!,!!a#\", \"d\")'/></v>"
           "</r></xsl:template>"),
     "<r><v>-3</v><v>3-</v><v>_3</v><v>-3</v><v>[1,234.5]</v><v>-1.234,50</v><v>25c</v><v>(25m)</v><v>0%</v>"
     "<v>b,cad#</v></r>"},
    {"KeyLookup", "<l><i k='x'>1</i><i k='y'>2</i><i k='x'>3</i></l>",
     Sheet("<xsl:key name='k' match='i' use='@k'/><xsl:template match='/'><xsl:for-each select='key(\"k\",\"x\")'>"
           "<xsl:value-of select='.'/></xsl:for-each></xsl:template>"),
     "13"},
    {"StripSpace", "<a> <b>x</b> </a>",
     Sheet("<xsl:strip-space elements='a'/><xsl:template match='a'>[<xsl:value-of select='count(node())'/>]"
           "</xsl:template>"),
     "[1]"},
    {"MessageTerminates", "<a/>",
     Sheet("<xsl:template match='/'><xsl:message terminate='yes'>stop</xsl:message></xsl:template>"),
     "ERROR: XSL processor execution terminated by xsl:message element."},
    {"RecursionHasALimit", "<a/>",
     Sheet("<xsl:template match='/'><xsl:call-template name='r'/></xsl:template><xsl:template name='r'>"
           "<xsl:call-template name='r'/></xsl:template>"),
     "ERROR: Templates call each other too deeply (more than 1000 levels); the style sheet probably recurses "
     "without end."},
    // A template that doubles a string on each call stops with an error long before memory runs out.
    {"StringsHaveALimit", "<a/>",
     Sheet("<xsl:template match='/'><xsl:call-template name='d'><xsl:with-param name='s' select='\"x\"'/>"
           "</xsl:call-template></xsl:template><xsl:template name='d'><xsl:param name='s'/><xsl:call-template "
           "name='d'><xsl:with-param name='s' select='concat($s, $s)'/></xsl:call-template></xsl:template>"),
     "ERROR: A string is too large: an expression gave more than 16777216 characters."},
    // Text made of white space alone is stripped, however it was written.
    {"CDataJoinsTheTextBesideItBeforeStripping", "<a/>",
     Sheet("<xsl:template match='/'><r><out> <![CDATA[x<]]> </out><o2>\n  <![CDATA[]]>\n</o2><o3><xsl:text>a"
           "</xsl:text><![CDATA[ ]]><xsl:text>b</xsl:text></o3></r></xsl:template>"),
     "<r><out> x&lt; </out><o2/><o3>ab</o3></r>"},
    // Each namespace node has an identifier of its own, the same each time it is asked for.
    {"GenerateIdTellsNamespaceNodesApart", "<a xmlns:p='urn:p' x='1'><b xmlns:q='urn:q'/></a>",
     Sheet("<xsl:template match='/'><xsl:for-each select='//namespace::*|//@*|//*'><xsl:value-of "
           "select='generate-id()'/>,</xsl:for-each>|<xsl:value-of select='count(//b/namespace::*[generate-id() = "
           "generate-id(current()/a/b/namespace::p)])'/></xsl:template>"),
     "x1,x1n1,x1n2,x1a2,x1.1,x1.1n1,x1.1n2,x1.1n3,|1"},
    // Nodes of different trees (source, style sheet, a result tree fragment) never share an identifier.
    {"GenerateIdDiffersAcrossTrees", "<a/>",
     Sheet("<xsl:variable name='f'><a/></xsl:variable><xsl:template match='/'><xsl:value-of "
           "select='generate-id(/*)'/>|<xsl:value-of select='generate-id(/*) = generate-id(document(\"\")/*)'/>|"
           "<xsl:value-of select='generate-id(/*) = generate-id($f/*)'/>|<xsl:value-of "
           "select='generate-id(document(\"\")/*) = generate-id($f/*)'/>|<xsl:value-of "
           "select='generate-id($f/*) = generate-id($f/*)'/></xsl:template>"),
     "x1|false|false|false|true"},
    // No extension element is available: its xsl:fallback children run instead, and element-available() says so.
    {"ExtensionElementRunsItsFallback", "<a/>",
     "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform' xmlns:ext='urn:ext' "
     "extension-element-prefixes='ext'><xsl:template match='/'><r><ext:do><xsl:fallback><f1/></xsl:fallback>"
     "<ignored/><xsl:fallback><f2 a='{element-available(\"ext:do\")}'/></xsl:fallback></ext:do>"
     "<lit xmlns:y='urn:y' xsl:extension-element-prefixes='y'><y:do><xsl:fallback>y</xsl:fallback></y:do></lit>"
     "<other xmlns='urn:other'><xsl:fallback>never</xsl:fallback></other></r></xsl:template></xsl:stylesheet>",
     "<r><f1/><f2 a=\"false\"/><lit>y</lit><other xmlns=\"urn:other\"/></r>"},
    {"ExtensionElementWithoutFallbackFails", "<a/>",
     "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform' xmlns:ext='urn:ext' "
     "extension-element-prefixes='ext'><xsl:template match='/'><ext:do/></xsl:template></xsl:stylesheet>",
     "ERROR: The extension element 'ext:do' is not available and has no xsl:fallback."},
    {"AttributeSets", "<a/>",
     Sheet("<xsl:attribute-set name='s'><xsl:attribute name='k'>v</xsl:attribute></xsl:attribute-set>"
           "<xsl:template match='/'><e xsl:use-attribute-sets='s'/></xsl:template>"),
     "<e k=\"v\"/>"},
};

// No fixture state: each test reads its row through GetParam and builds everything itself.
class Instructions : public ::testing::TestWithParam<Case> {};

// A new Transformation per case keeps the limit counters, globals and output of one case out of
// the next.
TEST_P(Instructions, GiveTheStandardResult) {
  const Case& c = GetParam();
  Transformation t;
  // The source must be loaded before Run or RunText, which transform it.
  t.LoadSource(c.Source);
  // Results without markup are compared as text.
  const bool text = std::string(c.Expected).find('<') == std::string::npos;
  // Error messages contain no '<', so they go through RunText too. On a mismatch the style and
  // source are printed, because the table row alone shows only the name.
  EXPECT_EQ(text ? t.RunText(c.Style) : t.Run(c.Style), c.Expected) << "style: " << c.Style << "\nsource: " << c.Source;
}

// The name generator returns Case::Name rather than an index, so adding or reordering rows does
// not rename the other tests.
INSTANTIATE_TEST_SUITE_P(Table, Instructions, ::testing::ValuesIn(kCases),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.Name); });

// Recursion within the template limit, each level nested a few hundred elements deep, would run the stack
// over; the transformation fails with an error instead, and the processor serves the next one.
TEST(InstructionNesting, NestingBeyondTheStackFailsCleanly) {
  // Each call of template t opens 300 literal elements before recursing, so nesting grows 300
  // levels per call.
  std::string opens, closes;
  for (int i = 0; i < 300; ++i) {
    opens += "<a>";
    closes += "</a>";
  }
  // n runs from 990 down to 0, so t is called 991 times. That stays under the 1000-level template
  // limit checked by RecursionHasALimit, while the literal elements add about 991 * 300 = 297,300
  // levels. The expected failure is therefore the instruction-nesting error, not the template one.
  const std::string style = Sheet(
      "<xsl:template match='/'><xsl:call-template name='t'><xsl:with-param name='n' select='990'/>"
      "</xsl:call-template></xsl:template><xsl:template name='t'><xsl:param name='n'/>" +
      opens +
      "<xsl:if test='$n &gt; 0'><xsl:call-template name='t'><xsl:with-param name='n' select='$n - 1'/>"
      "</xsl:call-template></xsl:if>" +
      closes + "</xsl:template>");
  // Both runs share this Transformation, so the second run checks that the failed one left nothing
  // behind.
  Transformation t;
  t.LoadSource("<a/>");
  // The depth check must fire before the stack runs out; otherwise the test process itself would
  // crash instead of returning this text.
  EXPECT_EQ(t.Run(style),
            "ERROR: Instructions nest too deeply; the style sheet probably nests or recurses without end.");
  // A trivial sheet on the same processor must give a whole result after the failure.
  EXPECT_EQ(t.Run(Sheet("<xsl:template match='/'><done/></xsl:template>")), "<done/>");
}

// Writing has a limit too, over the result and every variable's fragment together; a filter that keeps
// nothing shows that the count, not the memory of the test, ends the run.
TEST(ResultSize, WritingMoreThanTheLimitFailsCleanly) {
  // A filter whose callbacks do nothing, so the run keeps no output. With it, the only way the run
  // can fail is the processor's count of what it wrote.
  struct Discard : TXpFilterBase {
    void ElementStart(xml::TXpComponent*, const std::u16string&) override {}
    void ElementEnd(xml::TXpComponent*, const std::u16string&) override {}
    void Text(xml::TXpComponent*, const std::u16string&) override {}
  } discard;
  // 2^20 = 1,048,576 characters of text in /a/t, written once per i element.
  constexpr std::size_t kText = std::size_t{1} << 20;
  // 2^29 / 2^20 + 1 = 513 copies, and 513 * 1,048,576 = 537,919,488 characters, just past the
  // limit of 536,870,912 (2^29) in the expected message.
  constexpr std::size_t kCopies = (std::size_t{1} << 29) / kText + 1;  // one copy beyond the limit
  // The source holds the text once; the size comes from the for-each writing it again for every
  // empty <i/>.
  std::string source = "<a><t>" + std::string(kText, 'x') + "</t>";
  for (std::size_t i = 0; i < kCopies; ++i) source += "<i/>";
  source += "</a>";
  Transformation t;
  t.LoadSource(source);
  // The discarding filter replaces the Transformation's own for this run only.
  t.Processor.SetFilter(&discard);
  // Each value-of writes 2^20 characters, so the count passes 2^29 during the 513th iteration, and
  // the run stops with the size error instead of finishing.
  EXPECT_EQ(t.Run(Sheet("<xsl:template match='/'><xsl:for-each select='//i'><xsl:value-of select='/a/t'/>"
                        "</xsl:for-each></xsl:template>")),
            "ERROR: The result is too large: the transformation wrote more than 536870912 characters (a node "
            "counting as 64).");
  // The test's own filter must be put back before the next run, whose output is compared.
  t.Processor.SetFilter(&t.Filter);
  // The written-character count starts again for the next run; if it carried over, even <done/>
  // would fail.
  EXPECT_EQ(t.Run(Sheet("<xsl:template match='/'><done/></xsl:template>")), "<done/>") << "the next run is whole";
}

}  // namespace
}  // namespace wendrel::xslt
