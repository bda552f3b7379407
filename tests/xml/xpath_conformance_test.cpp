// Expressions from the XSLT/XPath conformance cases whose style sheet is one template writing one value,
// <xsl:template match="/ or a name"><out><xsl:value-of select="..."/></out></xsl:template>. Each is
// evaluated here on the case's source document, from the node the template matches, and compared with the
// case's expected output.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_data.h"
#include "xml/document.h"
#include "xml/obj_model.h"
#include "xml/utf8_text.h"
#include "xml/xpath_lexer.h"
#include "xml/xpath_select.h"

namespace wendrel::xml {
namespace {

namespace fs = std::filesystem;

// One collected case: match picks the context node, and expression and expected have already had
// their entity and character references replaced.
struct ConformanceCase {
  std::string name;
  fs::path source;
  std::string match;  // "/" or an element name
  std::string expression;
  std::string expected;
};

// Reads the file as raw bytes. A file that cannot be opened yields an empty string, which the gold
// pattern then fails to match.
std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Replaces the five predefined entities and character references.
std::string Unescape(const std::string& text) {
  // Only references that end in a semicolon match. Anything else, such as a lone ampersand, is
  // copied through unchanged.
  static const std::regex reference("&(lt|gt|amp|quot|apos|#[0-9]+|#x[0-9a-fA-F]+);");
  std::string result;
  auto last = text.cbegin();
  // The text between matches is appended from last, which each pass moves past the reference it
  // has just replaced. The tail after the final match is added after the loop.
  for (std::sregex_iterator it(text.begin(), text.end(), reference), end; it != end; ++it) {
    result.append(last, (*it)[0].first);
    const std::string name = (*it)[1];
    if (name == "lt")
      result += '<';
    else if (name == "gt")
      result += '>';
    else if (name == "amp")
      result += '&';
    else if (name == "quot")
      result += '"';
    else if (name == "apos")
      result += '\'';
    else {
      // A numeric reference is decimal unless its second character is x. For #x1F600 the
      // hexadecimal digits start at index 2, so c is 0x1F600.
      const char32_t c =
          static_cast<char32_t>(name[1] == 'x' ? std::stoul(name.substr(2), nullptr, 16) : std::stoul(name.substr(1)));
      std::u16string wide;
      if (c < 0x10000) {
        wide += static_cast<char16_t>(c);
      } else {
        // Code points above the BMP become a surrogate pair before conversion to UTF-8. For
        // 0x1F600, subtracting 0x10000 gives 0xF600, so the high unit is 0xD800 + 0x3D = 0xD83D
        // and the low unit is 0xDC00 + 0x200 = 0xDE00.
        wide += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        wide += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
      }
      result += XpToUtf8(wide);
    }
    last = (*it)[0].second;
  }
  result.append(last, text.cend());
  return result;
}

// True when the expression needs nothing that only a style-sheet processor supplies: variables, keys,
// documents, the current node, number formats, properties and extension functions.
bool NeedsNoProcessor(const std::string& expression) {
  // Tokenizing is enough here, because the lexer gives each of these functions, unknown functions
  // and variables their own token kind.
  for (const TXpXqlToken& token : TXpXPathParser().Tokenize(XpFromUtf8(expression))) {
    switch (token.Kind) {
      case tkVariable:
      case tkFnUnknown:
      case tkFnKey:
      case tkFnDocument:
      case tkFnCurrent:
      case tkFnFormatNumber:
      case tkFnSystemProperty:
      case tkFnUnparsedEntityUri:
      case tkFnElementAvailable:
      case tkFnFunctionAvailable: return false;
      default: break;
    }
  }
  return true;
}

// Walks eight categories of the suite and keeps a sheet only when it holds the single value-of
// template and none of the other instructions. It also needs a source document beside it, a gold
// file of one text-only out element, and an expression that passes NeedsNoProcessor. Missing
// folders or files are skipped without error.
std::vector<ConformanceCase> CollectCases() {
  static const std::regex body(
      R"re(<xsl:template match="([A-Za-z_][\w.-]*|/)"\s*>\s*<out>\s*<xsl:value-of select="([^"]*)"\s*/>\s*</out>\s*</xsl:template>)re");
  // Instructions that would change what the single template sees or does.
  static const std::regex other(
      R"re(<xsl:template[\s\S]*<xsl:template|xsl:(strip-space|preserve-space|variable|param|key|decimal-format|include|import))re");
  // Gold output must be an XML declaration followed by one out element that holds only text;
  // output with child markup does not match and is skipped.
  static const std::regex gold(R"re(^<\?xml[^>]*\?>\s*<out>([^<]*)</out>\s*$)re");
  const fs::path root = fs::path(WENDREL_TESTDATA) / "xslt-conf";
  std::vector<ConformanceCase> cases;
  for (const char* category : {"select", "axes", "predicate", "position", "boolean", "math", "string", "node"}) {
    const fs::path folder = root / "conf" / category;
    if (!fs::is_directory(folder)) continue;
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.path().extension() != ".xsl") continue;
      const std::string sheet = ReadFile(entry.path());
      std::smatch select;
      if (!std::regex_search(sheet, select, body) || std::regex_search(sheet, other)) continue;
      const fs::path source = fs::path(entry.path()).replace_extension(".xml");
      if (!fs::exists(source)) continue;
      // Gold files live under gold/<category>, parallel to conf/<category>, with the sheet's stem
      // and an .out extension.
      const fs::path expected = root / "gold" / category / entry.path().filename().replace_extension(".out");
      const std::string output = ReadFile(expected);
      std::smatch value;
      if (!std::regex_match(output, value, gold)) continue;
      // Unescaping comes before the token check, so the lexer sees the expression as the sheet's
      // parser would deliver it, with &lt; already turned into <.
      const std::string expression = Unescape(select[2]);
      if (!NeedsNoProcessor(expression)) continue;
      cases.push_back({std::string(category) + "/" + entry.path().stem().string(), source, select[1], expression,
                       Unescape(value[1])});
    }
  }
  return cases;
}

TEST(XPathConformance, ValueOfExpressionsGiveTheExpectedText) {
  // The test is skipped when the data folder is absent. If the folder exists but no case survives
  // the filters, the assertion fails with a note about missing data.
  WENDREL_NEED_TEST_DATA(fs::path(WENDREL_TESTDATA) / "xslt-conf");
  const std::vector<ConformanceCase> cases = CollectCases();
  ASSERT_FALSE(cases.empty()) << testsupport::MissingTestData(fs::path(WENDREL_TESTDATA) / "xslt-conf");
  for (const ConformanceCase& c : cases) {
    TXpObjModel model;
    model.NormalizeData = false;  // a style sheet sees every white-space text node
    ASSERT_TRUE(model.LoadDataSource(XpFromUtf8(c.source.string()))) << c.name;
    TXpNode* context = &model.Document();
    // A named match is approximated by the first element of that name in document order, found
    // with //name.
    if (c.match != "/") {
      std::unique_ptr<TXpNodeList> matched = SelectNodes(model.Document(), XpFromUtf8("//" + c.match));
      ASSERT_GT(matched->GetLength(), 0) << c.name << ": nothing matches " << c.match;
      context = matched->Item(0);
    }
    // SelectString applies XPath string conversion, the same conversion value-of uses to write its
    // text.
    EXPECT_EQ(XpToUtf8(SelectString(*context, XpFromUtf8(c.expression))), c.expected) << c.name << ": " << c.expression;
  }
}

}  // namespace
}  // namespace wendrel::xml
