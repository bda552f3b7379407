/*
 * Checks that the XSL element factory tags each instruction element with a TXpXSLKind, and that
 * the kind lookup and the two casts agree with that kind. A table pairs element names with
 * expected kinds, and one test runs every row through the factory. A second test covers text nodes
 * and null.
 */
#include <gtest/gtest.h>

#include <string>

#include "xml/character_data.h"
#include "xml/utf8_text.h"
#include "xslt/xsl_element.h"

namespace wendrel::xslt {
namespace {

// One row of the table: a qualified element name and the kind its element should report.
struct KindCase {
  const char* Name;
  TXpXSLKind Kind;
};

// Every element the factory makes an object for, with the kind callers test for instead of the class.
constexpr KindCase kKinds[] = {
    {"xsl:apply-imports", TXpXSLKind::ApplyImports},
    {"xsl:apply-templates", TXpXSLKind::ApplyTemplates},
    {"xsl:attribute", TXpXSLKind::Attribute},
    {"xsl:attribute-set", TXpXSLKind::AttributeSet},
    {"xsl:call-template", TXpXSLKind::CallTemplate},
    {"xsl:choose", TXpXSLKind::Choose},
    {"xsl:comment", TXpXSLKind::Comment},
    {"xsl:copy", TXpXSLKind::Copy},
    {"xsl:copy-of", TXpXSLKind::CopyOf},
    {"xsl:decimal-format", TXpXSLKind::DecimalFormat},
    {"xsl:element", TXpXSLKind::Element},
    {"xsl:fallback", TXpXSLKind::Fallback},
    {"xsl:for-each", TXpXSLKind::ForEach},
    {"xsl:if", TXpXSLKind::If},
    {"xsl:import", TXpXSLKind::Import},
    {"xsl:include", TXpXSLKind::Include},
    {"xsl:key", TXpXSLKind::Key},
    {"xsl:message", TXpXSLKind::Message},
    {"xsl:namespace-alias", TXpXSLKind::NamespaceAlias},
    {"xsl:number", TXpXSLKind::Number},
    {"xsl:otherwise", TXpXSLKind::Otherwise},
    {"xsl:output", TXpXSLKind::Output},
    {"xsl:param", TXpXSLKind::Param},
    {"xsl:preserve-space", TXpXSLKind::PreserveSpace},
    {"xsl:processing-instruction", TXpXSLKind::ProcessingInstruction},
    {"xsl:sort", TXpXSLKind::Sort},
    {"xsl:strip-space", TXpXSLKind::StripSpace},
    {"xsl:stylesheet", TXpXSLKind::Stylesheet},
    {"xsl:template", TXpXSLKind::Template},
    {"xsl:text", TXpXSLKind::Text},
    {"xsl:transform", TXpXSLKind::Stylesheet},
    {"xsl:value-of", TXpXSLKind::ValueOf},
    {"xsl:variable", TXpXSLKind::Variable},
    {"xsl:when", TXpXSLKind::When},
    {"xsl:with-param", TXpXSLKind::WithParam},
    // Elements the factory leaves plain are no objects.
    {"xsl:frobnicate", TXpXSLKind::None},
    {"when", TXpXSLKind::None},
};

// For each row, XpAsXslElement succeeds exactly for kinds other than None, and XpAsStylesheet only
// for Stylesheet, which both xsl:stylesheet and xsl:transform give. SCOPED_TRACE names the row in
// any failure.
TEST(XslKinds, EveryInstructionObjectTellsItsKind) {
  TXpXSLElementFactory factory;
  for (const KindCase& c : kKinds) {
    SCOPED_TRACE(c.Name);
    const xml::Ref<xml::TXpElement> element = factory.CreateElement(xml::XpFromUtf8(c.Name));
    EXPECT_EQ(XpXslKindOf(element.get()), c.Kind);
    EXPECT_EQ(XpAsXslElement(element.get()) != nullptr, c.Kind != TXpXSLKind::None);
    EXPECT_EQ(XpAsStylesheet(element.get()) != nullptr, c.Kind == TXpXSLKind::Stylesheet);
  }
}

// A text node whose data reads like an instruction name still has kind None. A null node gives
// None and a null stylesheet.
TEST(XslKinds, NodesThatAreNoElementsHaveNone) {
  const xml::Ref<xml::TXpText> text = xml::MakeRef<xml::TXpText>(u"xsl:when");
  EXPECT_EQ(XpXslKindOf(text.get()), TXpXSLKind::None);
  EXPECT_EQ(XpXslKindOf(nullptr), TXpXSLKind::None);
  EXPECT_EQ(XpAsStylesheet(static_cast<xml::TXpNode*>(nullptr)), nullptr);
}

}  // namespace
}  // namespace wendrel::xslt
