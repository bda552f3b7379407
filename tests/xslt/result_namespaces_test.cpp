// Namespaces in the result of a transformation: which names and declarations literal result elements,
// xsl:element, xsl:attribute, xsl:copy and xsl:copy-of write, and how the style sheet's own namespaces
// (instructions, aliases, exclusions, attribute-set names, whitespace) are recognised.
#include <gtest/gtest.h>

#include <ostream>

#include "tests/xslt/transform_support.h"

namespace wendrel::xslt {
namespace {

using test::Transformation;

struct Case {
  const char* Name;
  const char* Source;
  const char* Declarations;  // on the xsl:stylesheet element
  const char* Body;          // inside it
  const char* Expected;
};

// Tests are named and printed by their case, so that their names stay the same from build to build.
void PrintTo(const Case& c, std::ostream* out) { *out << c.Name; }

std::string Style(const Case& c) {
  return std::string("<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform' ") +
         c.Declarations + ">" + c.Body + "</xsl:stylesheet>";
}

const Case kCases[] = {
    // Literal result elements.
    {"LiteralCarriesItsNamespaceNodesOnce", "<a/>", "xmlns:p='urn:p'",
     "<xsl:template match='/'><p:r><e><p:f/></e></p:r></xsl:template>", "<p:r xmlns:p=\"urn:p\"><e><p:f/></e></p:r>"},
    {"ExcludedPrefixesAreLeftOutUnlessUsed", "<a/>",
     "xmlns:p='urn:p' xmlns:q='urn:q' xmlns='urn:d' exclude-result-prefixes='p q #default'",
     "<xsl:template match='/'><r><q:e/></r></xsl:template>", "<r xmlns=\"urn:d\"><q:e xmlns:q=\"urn:q\"/></r>"},
    {"ExclusionByNamespaceOnTheLiteralAndAllForm", "<a/>", "xmlns:p='urn:p' xmlns:p2='urn:p'",
     "<xsl:template match='/'><r xsl:exclude-result-prefixes='p2'><e xmlns:z='urn:z' "
     "xsl:exclude-result-prefixes='#all'/></r></xsl:template>",
     "<r><e/></r>"},
    {"ExtensionPrefixesAreExcluded", "<a/>", "xmlns:ext='urn:ext' extension-element-prefixes='ext'",
     "<xsl:template match='/'><r/></xsl:template>", "<r/>"},
    {"UndeclaredDefaultNamespaceInsideADefaultOne", "<a/>", "xmlns='urn:d'",
     "<xsl:template match='/'><r><e xmlns=''/></r></xsl:template>", "<r xmlns=\"urn:d\"><e xmlns=\"\"/></r>"},
    {"PrefixedLiteralAttributeKeepsItsNamespace", "<a/>", "xmlns:p='urn:p' exclude-result-prefixes='p'",
     "<xsl:template match='/'><r p:x='1' y='{1+1}'/></xsl:template>", "<r xmlns:p=\"urn:p\" p:x=\"1\" y=\"2\"/>"},
    // Aliases work on the namespace: the alias prefix itself does not matter.
    {"AliasedLiteralElementsAndAttributes", "<a/>", "xmlns:a='urn:alias' xmlns:b='urn:alias' xmlns:o='urn:out'",
     "<xsl:namespace-alias stylesheet-prefix='a' result-prefix='o'/>"
     "<xsl:template match='/'><b:r a:x='1'/></xsl:template>",
     "<o:r xmlns:o=\"urn:out\" o:x=\"1\"/>"},
    {"AliasToTheXsltNamespace", "<a/>", "xmlns:axsl='urn:alias'",
     "<xsl:namespace-alias stylesheet-prefix='axsl' result-prefix='xsl'/>"
     "<xsl:template match='/'><axsl:template match='x'/></xsl:template>",
     "<xsl:template xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" match=\"x\"/>"},
    {"DefaultNamespaceAliasedToAPrefix", "<a/>", "xmlns='urn:d' xmlns:o='urn:out'",
     "<xsl:namespace-alias stylesheet-prefix='#default' result-prefix='o'/>"
     "<xsl:template match='/'><r/></xsl:template>",
     "<o:r xmlns:o=\"urn:out\"/>"},
    // xsl:element and xsl:attribute.
    {"ElementInNoNamespaceBelowADefaultOne", "<a/>", "xmlns='urn:d'",
     "<xsl:template match='/'><r><xsl:element name='e' namespace=''><f/></xsl:element></r></xsl:template>",
     "<r xmlns=\"urn:d\"><e xmlns=\"\"><f xmlns=\"urn:d\"/></e></r>"},
    {"ElementNameUsesTheDefaultNamespaceWhereItStands", "<a/>", "",
     "<xsl:template match='/'><xsl:element name='e' xmlns='urn:d'/></xsl:template>", "<e xmlns=\"urn:d\"/>"},
    {"ElementWithNamespaceAndNoPrefixGetsAGeneratedOne", "<a/>", "",
     "<xsl:template match='/'><xsl:element name='e' namespace='urn:n'/></xsl:template>",
     "<ns0:e xmlns:ns0=\"urn:n\"/>"},
    // The rebinding holds inside the element only.
    {"ElementPrefixRedeclaredForAnotherNamespace", "<a/>", "xmlns:p='urn:p'",
     "<xsl:template match='/'><p:r><xsl:element name='p:e' namespace='urn:other'><p:g/></xsl:element><p:f/>"
     "</p:r></xsl:template>",
     "<p:r xmlns:p=\"urn:p\"><p:e xmlns:p=\"urn:other\"><p:g xmlns:p=\"urn:p\"/></p:e><p:f/></p:r>"},
    {"AttributePrefixTakenByTheElementGetsAnother", "<a/>", "",
     "<xsl:template match='/'><xsl:element name='p:e' namespace='urn:p'><xsl:attribute name='p:x' "
     "namespace='urn:q'>1</xsl:attribute><xsl:attribute name='y' namespace='urn:p'>2</xsl:attribute>"
     "</xsl:element></xsl:template>",
     "<p:e xmlns:p=\"urn:p\" xmlns:ns0=\"urn:q\" ns0:x=\"1\" p:y=\"2\"/>"},
    {"AttributeWithEmptyNamespaceLosesItsPrefix", "<a/>", "xmlns:p='urn:p' exclude-result-prefixes='p'",
     "<xsl:template match='/'><r><xsl:attribute name='p:x' namespace=''>1</xsl:attribute><xsl:attribute "
     "name='p:y'>2</xsl:attribute></r></xsl:template>",
     "<r x=\"1\" xmlns:p=\"urn:p\" p:y=\"2\"/>"},
    {"ElementWithAnInvalidNameLeavesOnlyItsContent", "<a/>", "",
     "<xsl:template match='/'><r><xsl:element name='{\"\"}'><xsl:attribute name='x'>1</xsl:attribute>"
     "<c/></xsl:element></r></xsl:template>",
     "<r><c/></r>"},
    // Copies keep the namespaces of the source.
    {"CopiedElementsAndAttributesKeepTheirNamespaces", "<s:a xmlns:s='urn:s' xmlns:l='urn:l' l:x='1'><b/></s:a>", "",
     "<xsl:template match='/'><r><xsl:copy-of select='*'/><xsl:for-each select='*'><xsl:copy/></xsl:for-each>"
     "</r></xsl:template>",
     "<r><s:a xmlns:s=\"urn:s\" xmlns:l=\"urn:l\" l:x=\"1\"><b/></s:a><s:a xmlns:s=\"urn:s\"/></r>"},
    {"CopyOfSourceInNoNamespaceBelowADefaultResultNamespace", "<a><b/></a>", "xmlns='urn:d'",
     "<xsl:template match='/'><r><xsl:copy-of select='a'/></r></xsl:template>",
     "<r xmlns=\"urn:d\"><a xmlns=\"\"><b/></a></r>"},
    // The style sheet's own elements are known by namespace URI.
    {"XsltUnderAnotherPrefix", "<a>x</a>", "xmlns:t='http://www.w3.org/1999/XSL/Transform'",
     "<t:template match='/'><r><t:value-of select='a'/><t:text> </t:text></r></t:template>", "<r>x </r>"},
    {"ElementAvailableByNamespace", "<a/>",
     "xmlns:t='http://www.w3.org/1999/XSL/Transform' xmlns:n='urn:n' exclude-result-prefixes='t n'",
     "<xsl:template match='/'><r><xsl:value-of select='concat(element-available(\"t:copy-of\"), "
     "element-available(\"n:copy-of\"), element-available(\"t:nothing\"))'/></r></xsl:template>",
     "<r>truefalsefalse</r>"},
    {"XslPrefixBoundElsewhereIsLiteral", "<a/>", "",
     "<xsl:template match='/'><r><xsl:if xmlns:xsl='urn:not-xslt' test='x'/></r></xsl:template>",
     "<r><xsl:if xmlns:xsl=\"urn:not-xslt\" test=\"x\"/></r>"},
    // Attribute sets are named by expanded names and see only global variables.
    {"AttributeSetNamedThroughAnotherPrefix", "<a/>", "xmlns:p='urn:s' xmlns:q='urn:s' exclude-result-prefixes='p q'",
     "<xsl:variable name='v' select='\"global\"'/><xsl:attribute-set name='p:set'><xsl:attribute name='x'>"
     "<xsl:value-of select='$v'/></xsl:attribute></xsl:attribute-set><xsl:template match='/'><xsl:variable "
     "name='v' select='\"local\"'/><r xsl:use-attribute-sets='q:set'/></xsl:template>",
     "<r x=\"global\"/>"},
    {"CopyOfTheRootRunsOnlyItsContent", "<a/>", "",
     "<xsl:attribute-set name='s'><xsl:attribute name='x'>1</xsl:attribute></xsl:attribute-set>"
     "<xsl:template match='/'><r><xsl:copy use-attribute-sets='s'>c</xsl:copy></r></xsl:template>",
     "<r>c</r>"},
    // Names in expressions and patterns mean expanded names, whatever prefixes source and style sheet use.
    {"NameTestsMatchByNamespace",
     "<d xmlns='urn:d' xmlns:q='urn:q' a='1' q:b='2' xml:lang='en'><x/><q:y/><x xmlns=''/></d>",
     "xmlns:p='urn:d' xmlns:r='urn:q' exclude-result-prefixes='p r'",
     "<xsl:template match='/'><r><xsl:for-each select='p:d'><xsl:value-of select='concat(count(p:x), count(x), "
     "count(r:*), count(@a), count(@p:a), count(@r:b), count(@xml:lang), count(../d))'/></xsl:for-each>"
     "</r></xsl:template>",
     "<r>11110110</r>"},
    {"AttributeValueTemplatesSeeTheLiteralsOwnDeclarations", "<d xmlns='urn:d'/>", "",
     "<xsl:template match='/'><r xmlns:q='urn:d' n='{count(q:d)}'/></xsl:template>", "<r xmlns:q=\"urn:d\" n=\"1\"/>"},
    {"PatternPredicatesMatchAttributesByNamespace", "<d xmlns='urn:b' up='1'/>",
     "xmlns:b='urn:b' exclude-result-prefixes='b'",
     "<xsl:template match='*[@b:up]'><wrong/></xsl:template><xsl:template match='*[@up]'><right/></xsl:template>",
     "<right/>"},
    // Whitespace rules name elements by expanded name; a name outranks "prefix:*", which outranks "*".
    {"StripRulesByExpandedNameAndRank", "<d xmlns:s='urn:s'><s:a> <i/> </s:a><s:b> <i/> </s:b><c> <i/> </c></d>",
     "xmlns:p='urn:s' xmlns:q='urn:s' exclude-result-prefixes='p q'",
     "<xsl:strip-space elements='*'/><xsl:preserve-space elements='p:*'/><xsl:strip-space elements='q:b'/>"
     "<xsl:template match='/'><r><xsl:for-each select='d/*'>[<xsl:value-of select='count(node())'/>]"
     "</xsl:for-each></r></xsl:template>",
     "<r>[3][1][1]</r>"},
    // Comments in the style sheet do not split its text.
    {"TextAroundACommentIsOneNode", "<a/>", "",
     "<xsl:template match='/'><r>x<!-- c --> <!-- d --> <z><!-- e --> </z></r></xsl:template>", "<r>x  <z/></r>"},
};

class ResultNamespaces : public testing::TestWithParam<Case> {};

TEST_P(ResultNamespaces, TransformWritesTheExpectedMarkup) {
  const Case& c = GetParam();
  Transformation t;
  t.LoadSource(c.Source);
  EXPECT_EQ(t.Run(Style(c)), c.Expected) << Style(c);
}

INSTANTIATE_TEST_SUITE_P(Cases, ResultNamespaces, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& paramInfo) {
                           return std::string(paramInfo.param.Name);
                         });

TEST(ResultNamespaceErrors, EqualWhitespaceRulesForOneExpandedNameConflict) {
  Transformation t;
  t.LoadSource("<d xmlns:s='urn:s'><s:a> <i/> </s:a></d>");
  EXPECT_EQ(t.Run(Style(Case{"", "", "xmlns:p='urn:s' xmlns:q='urn:s'",
                             "<xsl:strip-space elements='p:a'/><xsl:preserve-space elements='q:a'/>"
                             "<xsl:template match='/'/>",
                             ""})),
            "ERROR: Found more than one xsl:strip-space or xsl:preserve-space element matching element 's:a'.");
}

TEST(ResultNamespaceErrors, UnboundPrefixesInComputedNamesRaise) {
  const struct {
    const char* Body;
    const char* Message;
  } cases[] = {
      {"<xsl:element name='none:foo'/>",
       "Could not resolve namespace prefix 'none' for name attribute having value 'none:foo' for xsl:element element."},
      {"<r><xsl:attribute name='none:x'/></r>",
       "Could not resolve namespace prefix 'none' for name attribute having value 'none:x' for xsl:attribute "
       "element."},
  };
  for (const auto& c : cases) {
    Transformation t;
    t.LoadSource("<a/>");
    const std::string body = std::string("<xsl:template match='/'>") + c.Body + "</xsl:template>";
    EXPECT_EQ(t.Run(Style(Case{"", "", "", body.c_str(), ""})), std::string("ERROR: ") + c.Message) << c.Body;
  }
}

}  // namespace
}  // namespace wendrel::xslt
