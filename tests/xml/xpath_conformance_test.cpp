// Expressions from the XSLT/XPath conformance cases whose style sheet writes one value that needs no
// source document: <out><xsl:value-of select="..."/></out>. Each is evaluated here and compared with the
// case's expected output.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "xml/document.h"
#include "xml/utf8_text.h"
#include "xml/xpath_lexer.h"
#include "xml/xpath_select.h"

namespace wendrel::xml {
namespace {

namespace fs = std::filesystem;

struct ConformanceCase {
  std::string name;
  std::string expression;
  std::string expected;
};

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Replaces the five predefined entities and character references.
std::string Unescape(const std::string& text) {
  static const std::regex reference("&(lt|gt|amp|quot|apos|#[0-9]+|#x[0-9a-fA-F]+);");
  std::string result;
  auto last = text.cbegin();
  for (std::sregex_iterator it(text.begin(), text.end(), reference), end; it != end; ++it) {
    result.append(last, (*it)[0].first);
    const std::string name = (*it)[1];
    if (name == "lt") result += '<';
    else if (name == "gt") result += '>';
    else if (name == "amp") result += '&';
    else if (name == "quot") result += '"';
    else if (name == "apos") result += '\'';
    else {
      const char32_t c = static_cast<char32_t>(name[1] == 'x' ? std::stoul(name.substr(2), nullptr, 16)
                                                             : std::stoul(name.substr(1)));
      std::u16string wide;
      if (c < 0x10000) {
        wide += static_cast<char16_t>(c);
      } else {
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

// True when the expression reads nothing from a document: no paths, no variables, no functions that
// look at the context or need a host.
bool NeedsNoDocument(const std::string& expression) {
  const TXpTokenList tokens = TXpXPathParser().Tokenize(XpFromUtf8(expression));
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const int kind = tokens[i].Kind;
    switch (kind) {
      case tkName: case tkAt: case tkStar: case tkDot: case tkDotDot: case tkSlash: case tkDoubleSlash:
      case tkVariable: case tkFnUnknown: case tkFnLast: case tkFnPosition: case tkFnId: case tkFnLang:
      case tkFnName: case tkFnLocalName: case tkFnNamespaceUri: case tkFnGenerateId: case tkFnKey:
      case tkFnDocument: case tkFnCurrent: case tkFnFormatNumber: case tkFnSystemProperty:
      case tkFnUnparsedEntityUri: case tkFnElementAvailable: case tkFnFunctionAvailable: case tkFnCount:
      case tkFnSum:
        return false;
      default:
        break;
    }
    if (IsAxisKind(kind) || IsNodeTypeTestKind(kind)) return false;
    // string(), number() and the like without an argument read the context node.
    const bool emptyCall = i + 2 < tokens.size() && tokens[i + 1].Kind == tkOpenParen &&
                           tokens[i + 2].Kind == tkCloseParen;
    if (emptyCall && (kind == tkFnString || kind == tkFnNumber || kind == tkFnStringLength ||
                      kind == tkFnNormalizeSpace)) {
      return false;
    }
  }
  return true;
}

std::vector<ConformanceCase> CollectCases() {
  static const std::regex body(
      R"re(<xsl:template match="[^"]*"\s*>\s*<out>\s*<xsl:value-of select="([^"]*)"\s*/>\s*</out>\s*</xsl:template>)re");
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
      if (!std::regex_search(sheet, select, body)) continue;
      const fs::path expected = root / "gold" / category / entry.path().filename().replace_extension(".out");
      const std::string output = ReadFile(expected);
      std::smatch value;
      if (!std::regex_match(output, value, gold)) continue;
      const std::string expression = Unescape(select[1]);
      if (!NeedsNoDocument(expression)) continue;
      cases.push_back({std::string(category) + "/" + entry.path().stem().string(), expression, Unescape(value[1])});
    }
  }
  return cases;
}

TEST(XPathConformance, ExpressionsWithoutADocumentGiveTheExpectedText) {
  const std::vector<ConformanceCase> cases = CollectCases();
  ASSERT_FALSE(cases.empty()) << "no conformance cases found under " << WENDREL_TESTDATA;
  Ref<TXpDocument> doc = MakeRef<TXpDocument>();
  for (const ConformanceCase& c : cases) {
    EXPECT_EQ(XpToUtf8(SelectString(*doc, XpFromUtf8(c.expression))), c.expected)
        << c.name << ": " << c.expression;
  }
}

}  // namespace
}  // namespace wendrel::xml
