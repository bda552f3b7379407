#include "output/flow_words.h"

namespace wendrel::output {

std::vector<TXpWord> SplitWords(std::string_view text, bool& spaceCarried) {
  std::vector<TXpWord> words;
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
    words.push_back({text.substr(start, pos - start), space});
    space = false;
  }
  spaceCarried = space;
  return words;
}

std::vector<TXpLine> BreakLines(const std::vector<double>& wordWidths, double blankWidth, double firstLineWidth,
                                double lineWidth) {
  std::vector<TXpLine> lines;
  TXpLine line;
  double limit = firstLineWidth;
  for (std::size_t i = 0; i < wordWidths.size(); ++i) {
    const double gap = line.Count > 0 ? blankWidth : 0;
    if (WordStartsNewLine(line.Width, 0, gap, wordWidths[i], limit)) {
      lines.push_back(line);
      line = {i, 0, 0};
      limit = lineWidth;
    }
    line.Width += (line.Count > 0 ? blankWidth : 0) + wordWidths[i];
    ++line.Count;
  }
  if (line.Count > 0) lines.push_back(line);
  return lines;
}

}  // namespace wendrel::output
