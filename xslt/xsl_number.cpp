// xsl:number: counting source nodes and formatting the numbers by a format string.
#include <algorithm>
#include <climits>
#include <cmath>

#include "xml/xpath_number.h"
#include "xslt/format_number_detail.h"
#include "xslt/xsl_exceptions_detail.h"
#include "xslt/xsl_instructions_detail.h"
#include "xslt/xsl_messages.h"
#include "xslt/xsl_runtime.h"

namespace wendrel::xslt {

using xml::TXpNode;

namespace {

// ASCII letters and digits count as alphanumeric, and so does every character above 0x7F. As a
// result, any non-ASCII character becomes part of a token rather than a separator.
bool IsAlphanumeric(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c > 0x7F;
}

// Writes n in base 26 with no zero digit, starting from letter a. Decrementing before each digit
// makes 1 give a, 26 give z and 27 give aa. Trace for 28: n becomes 27, the digit is 27 % 26 = 1,
// giving b, and n becomes 1; then n becomes 0, giving a; the result is ab. For n ≤ 0 the loop
// never runs and the text is empty.
std::u16string ToLetters(long long n, char16_t a) {
  std::u16string text;
  while (n > 0) {
    --n;
    text.insert(text.begin(), static_cast<char16_t>(a + n % 26));
    n /= 26;
  }
  return text;
}

// Above this, Roman numerals would be a run of thousands of "m": such numbers are written in decimal.
constexpr long long kMaxRoman = 999999;

// Numbers beyond this are written as they stand, never converted to a count.
constexpr double kMaxCount = 1e18;

// Works by greedy subtraction over the values from largest to smallest, with the subtractive pairs
// included, so 1994 gives mcmxciv. For n ≤ 0 the text is empty. Upper case shifts each lowercase
// ASCII letter to its capital.
std::u16string ToRoman(long long n, bool upper) {
  struct Numeral {
    int Value;
    const char16_t* Text;
  };
  static constexpr Numeral kNumerals[] = {{1000, u"m"}, {900, u"cm"}, {500, u"d"}, {400, u"cd"}, {100, u"c"},
                                          {90, u"xc"},  {50, u"l"},   {40, u"xl"}, {10, u"x"},   {9, u"ix"},
                                          {5, u"v"},    {4, u"iv"},   {1, u"i"}};
  std::u16string text;
  for (const Numeral& numeral : kNumerals)
    while (n >= numeral.Value) {
      text += numeral.Text;
      n -= numeral.Value;
    }
  if (upper)
    for (char16_t& c : text) c = static_cast<char16_t>(c - u'a' + u'A');
  return text;
}

// Zero-pads the digits to width, then puts separator between groups of groupSize counted from the
// right. Example: 1234567 with width 1, separator ',' and size 3 gives 1,234,567. An empty
// separator or a size of 0 or less means no grouping at all.
std::u16string ToDecimal(long long n, std::size_t width, const std::u16string& separator, int groupSize) {
  std::u16string digits;
  for (char c : std::to_string(n)) digits.push_back(static_cast<char16_t>(c));
  if (digits.size() < width) digits.insert(0, width - digits.size(), u'0');
  if (separator.empty() || groupSize <= 0) return digits;
  std::u16string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A separator goes in where the digits still to come fill whole groups. The i > 0 test keeps a
    // separator from standing first.
    if (i > 0 && (digits.size() - i) % static_cast<std::size_t>(groupSize) == 0) grouped += separator;
    grouped.push_back(digits[i]);
  }
  return grouped;
}

std::u16string FormatOne(long long n, const std::u16string& token, const std::u16string& separator, int groupSize) {
  if (token == u"a" || token == u"A") return n > 0 ? ToLetters(n, token[0]) : ToDecimal(n, 1, u"", 0);
  if (token == u"i" || token == u"I")
    return n > 0 && n <= kMaxRoman ? ToRoman(n, token[0] == u'I') : ToDecimal(n, 1, u"", 0);
  if (!token.empty() && token.back() == u'1') return ToDecimal(n, token.size(), separator, groupSize);
  return ToDecimal(n, 1, separator, groupSize);
}

// Splits a format into separator texts and format tokens (runs of letters and digits).
struct FormatParts {
  std::u16string Leading, Trailing;
  std::vector<std::u16string> Tokens;      // format tokens
  std::vector<std::u16string> Separators;  // Separators[i] stands before Tokens[i + 1]
};

// Example: "(1.a)" gives Leading "(", Tokens {1, a}, Separators {.} and Trailing ")". A format
// with no alphanumeric characters gets the single token 1.
FormatParts SplitFormat(const std::u16string& format) {
  FormatParts parts;
  std::size_t i = 0;
  while (i < format.size() && !IsAlphanumeric(format[i])) parts.Leading.push_back(format[i++]);
  std::u16string separator;
  while (i < format.size()) {
    std::u16string token;
    while (i < format.size() && IsAlphanumeric(format[i])) token.push_back(format[i++]);
    separator.clear();
    while (i < format.size() && !IsAlphanumeric(format[i])) separator.push_back(format[i++]);
    parts.Tokens.push_back(token);
    // A separator is kept only when another token follows it. The last separator becomes Trailing
    // instead.
    if (i < format.size()) parts.Separators.push_back(separator);
  }
  parts.Trailing = separator;
  // Tokens is therefore never empty, which XpFormatNumberList relies on when it reads Tokens[0]
  // and Tokens.back().
  if (parts.Tokens.empty()) parts.Tokens.push_back(u"1");
  return parts;
}

}  // namespace

// Number i is written with Tokens[i], preceded by Separators[i - 1]. Once the tokens run out, the
// last token is reused; once the separators run out, the last separator is reused, or '.' if the
// format has no inner separator. Example: numbers {2, 3, 1} with format "1.a" give 2.c.a.
std::u16string XpFormatNumberList(const std::vector<long long>& numbers, const std::u16string& format,
                                  const std::u16string& separator, int groupSize) {
  if (numbers.empty()) return u"";
  const FormatParts parts = SplitFormat(format);
  // Letters and Roman numerals have no zero: such a number is written in decimal, alone.
  if (numbers.size() == 1 && numbers[0] < 1 && !parts.Tokens[0].empty() && parts.Tokens[0].back() != u'1')
    return ToDecimal(numbers[0], 1, u"", 0);
  std::u16string text = parts.Leading;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (i > 0)
      text += i - 1 < parts.Separators.size() ? parts.Separators[i - 1]
                                              : (parts.Separators.empty() ? u"." : parts.Separators.back());
    const std::u16string& token = i < parts.Tokens.size() ? parts.Tokens[i] : parts.Tokens.back();
    text += FormatOne(numbers[i], token, separator, groupSize);
  }
  return text + parts.Trailing;
}

// After the generic body and emptiness checks, level must be absent or one of single, multiple and
// any.
bool TXpXSLNumber::Validate(TXpXSLContext&, std::u16string& message) {
  if (!ValidateBodyRequired(message) || !ValidateEmpty(message)) return false;
  const std::u16string level = GetAttribute(u"level");
  if (level.empty() || level == u"single" || level == u"multiple" || level == u"any") return true;
  message = u"The value " + XslQuote(level) + u" may not be specified for attribute 'level' of element " +
            XslQuote(NodeName()) + u".";
  return false;
}

// Either rounds the value attribute, or counts nodes from the current node according to level. The
// resulting list is then formatted using the format, grouping-separator and grouping-size
// attribute value templates, and written out as text.
void TXpXSLNumber::Execute(TXpXSLContext& context) {
  TXpXSLRuntime& runtime = Runtime();
  std::vector<long long> numbers;
  if (HasAttribute(u"value")) {
    const double value = Evaluate(context, CompileOnce(GetAttribute(u"value")))->GetAsNumber();
    // NaN, and any magnitude of kMaxCount or more, is written as its number text and ignores the
    // format.
    if (std::isnan(value) || std::fabs(value) >= kMaxCount) {
      runtime.DoText(xml::XpFloatToText(value));
      return;
    }
    // Rounds half up: 2.5 becomes 3 and -2.5 becomes -2.
    numbers.push_back(static_cast<long long>(std::floor(value + 0.5)));
  } else {
    TXpNode* current = context.CurrentNode;
    std::unique_ptr<TXpPattern> count, from;
    if (HasAttribute(u"count")) count = runtime.PatternMaker().MakePattern(GetAttribute(u"count"), this);
    if (HasAttribute(u"from")) from = runtime.PatternMaker().MakePattern(GetAttribute(u"from"), this);
    // Without a count pattern, a node counts when its node type and name both equal those of the
    // current node.
    auto counts = [&](TXpNode* node) {
      if (count) return count->Matches(node);
      return node->NodeType() == current->NodeType() && node->NodeName() == current->NodeName();
    };
    // A node's position among its siblings: 1 plus the number of preceding siblings that count.
    auto siblingNumber = [&](TXpNode* node) {
      long long n = 1;
      for (TXpNode* s = node->GetPreviousSibling(); s; s = s->GetPreviousSibling())
        if (counts(s)) ++n;
      return n;
    };
    const std::u16string level = GetAttribute(u"level");
    // Counts every counted node before the current one in document order, the current node
    // included. The walk stops at the first node that from matches, and that node is not counted.
    // An attribute steps to its owner element first.
    if (level == u"any") {
      long long n = 0;
      for (TXpNode* node = current; node;
           node = node->NodeType() == xml::ATTRIBUTE_NODE ? node->ParentNode() : node->GetPreviousInDocument()) {
        if (from && from->Matches(node)) break;
        if (counts(node)) ++n;
      }
      numbers.push_back(n);
    } else {
      // "multiple" counts the current node and its ancestors below the nearest ancestor that from matches;
      // "single" may still take that ancestor itself.
      const bool multiple = level == u"multiple";
      // Walks up from the current node, stopping below the document node. Single stops at the
      // first counted node. Multiple collects a sibling number for each counted ancestor,
      // inserting at the front so the outermost number comes first.
      for (TXpNode* node = current; node && node->NodeType() != xml::DOCUMENT_NODE; node = node->ParentNode()) {
        const bool atFrom = from && from->Matches(node);
        if (atFrom && multiple && node != current) break;
        if (counts(node)) {
          numbers.insert(numbers.begin(), siblingNumber(node));
          if (!multiple) break;
        }
        // For single, a from match ends the walk only after that node's own count check, so the
        // matching ancestor can still supply the number.
        if (atFrom && !multiple) break;
      }
    }
  }
  const std::u16string format =
      HasAttribute(u"format") ? ExpandAttrValueTemplate(context, GetAttribute(u"format")) : u"1";
  const std::u16string separator = ExpandAttrValueTemplate(context, GetAttribute(u"grouping-separator"));
  const std::u16string size = ExpandAttrValueTemplate(context, GetAttribute(u"grouping-size"));
  // A grouping size that is no positive number groups nothing.
  const double sizeNumber = size.empty() ? -1 : xml::XpTextToFloat(size);
  const int groupSize = sizeNumber >= 1 ? static_cast<int>(std::min<double>(sizeNumber, INT_MAX)) : -1;
  // Only the first character of grouping-separator is used.
  runtime.DoText(XpFormatNumberList(numbers, format, separator.substr(0, 1), groupSize));
}

}  // namespace wendrel::xslt
