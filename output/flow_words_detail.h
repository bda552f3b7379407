#pragma once

#include <string_view>
#include <vector>

namespace wendrel::output {

// XML white space: blank, tab, carriage return and line feed. Any run of it separates words.
template <class Char>
constexpr bool IsXmlSpace(Char c) {
  return c == Char{' '} || c == Char{'\t'} || c == Char{'\r'} || c == Char{'\n'};
}

// One word of a text run and whether white space comes before it.
struct TXpWord {
  std::string_view Text;
  bool SpaceBefore = false;
};

// Splits a run of text into its words. White space is collapsed across runs: spaceCarried says whether
// the previous run ended in white space on entry, and whether this one does on return, so that
// "Click <inline>here</inline>" keeps its blank and "a\n" + " b" gets one.
std::vector<TXpWord> SplitWords(std::string_view text, bool& spaceCarried);

// The same walk without a list: visit(word, spaceBefore) for each word of text, in UTF-8 or UTF-16.
template <typename Char, typename Visit>
void ForEachWord(std::basic_string_view<Char> text, bool& spaceCarried, Visit&& visit) {
  bool space = spaceCarried;
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (IsXmlSpace(text[pos])) {
      space = true;
      ++pos;
      continue;
    }
    const auto start = pos;
    while (pos < text.size() && !IsXmlSpace(text[pos])) ++pos;
    visit(text.substr(start, pos - start), space);
    space = false;
  }
  spaceCarried = space;
}

// A line the breaker made: words [First, First + Count) and their width with the blanks between them.
struct TXpLine {
  std::size_t First = 0;
  std::size_t Count = 0;
  double Width = 0;
};

// Whether a word of wordWidth, preceded by gap (a blank's width, or 0), must go to a new line when the
// line so far reaches x and may reach right. A line always takes its first word, however wide, so a
// narrow column still shows every word.
constexpr bool WordStartsNewLine(double x, double lineStart, double gap, double wordWidth, double right) {
  return x > lineStart && x + gap + wordWidth > right;
}

// Breaks words of the given widths into lines of at most lineWidth (the first line may be narrower, by
// firstLineWidth); the blanks between words on a line are blankWidth each.
std::vector<TXpLine> BreakLines(const std::vector<double>& wordWidths, double blankWidth, double firstLineWidth,
                                double lineWidth);

}  // namespace wendrel::output
