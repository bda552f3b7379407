/*
 * Splits text runs into words and packs word widths into lines greedily: each line takes words
 * until the next would pass its limit, which is firstLineWidth for the first line and lineWidth
 * after it.
 */
#include "output/flow_words_detail.h"

namespace wendrel::output {

std::vector<TXpWord> SplitWords(std::string_view text, bool& spaceCarried) {
  std::vector<TXpWord> words;
  ForEachWord(text, spaceCarried, [&words](std::string_view word, bool space) { words.push_back({word, space}); });
  return words;
}

std::vector<TXpLine> BreakLines(const std::vector<double>& wordWidths, double blankWidth, double firstLineWidth,
                                double lineWidth) {
  std::vector<TXpLine> lines;
  TXpLine line;
  double limit = firstLineWidth;
  for (std::size_t i = 0; i < wordWidths.size(); ++i) {
    const double gap = line.Count > 0 ? blankWidth : 0;
    // Widths 30 and 30 with a blank of 5 and a limit of 60 give 30 + 5 + 30 = 65, which passes 60,
    // so the second word opens line two.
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
