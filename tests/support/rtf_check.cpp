#include "tests/support/rtf_check.h"

#include <array>
#include <cctype>

namespace wendrel::test {

namespace {

// Destinations whose content is not document text.
constexpr std::array<std::string_view, 8> kSkippedDestinations = {
    "fonttbl", "colortbl", "stylesheet", "shprslt", "sp", "pnseclvl", "info", "pict",
};

// A parameter may hold one character more than kMaxParameterDigits, for its minus sign.
constexpr std::size_t kMaxControlWordLetters = 32;
constexpr std::size_t kMaxParameterDigits = 10;

// Encodes one code point as UTF-8 bytes; for example U+20AC gives 0xE2, then 0x80|0x02, then
// 0x80|0x2C.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Words are letters only, with their digits parsed separately, so the prefix test makes pnseclvl
// also match longer letter runs that begin with it.
bool Skipped(std::string_view word) {
  for (std::string_view skipped : kSkippedDestinations)
    if (word == skipped || (skipped == "pnseclvl" && word.starts_with(skipped))) return true;
  return false;
}

}  // namespace

RtfReading ReadRtf(std::string_view rtf) {
  RtfReading reading;
  for (std::size_t i = 0; i < rtf.size(); ++i)
    if (static_cast<unsigned char>(rtf[i]) > 0x7F) {
      reading.Error = "byte above 0x7F at offset " + std::to_string(i);
      return reading;
    }
  // Per open group: whether its text is left out, and whether it is a text box, whose text ends a line.
  std::vector<bool> skipping{false};
  std::vector<bool> textBox{false};
  bool groupStart = false;  // the next control word is the first of its group
  bool starred = false;     // "\*" opened the group
  char16_t highSurrogate = 0;
  int skipAfterUnicode = 0;
  // Text is dropped while the innermost group is skipped.
  auto emit = [&](char32_t c) {
    if (!skipping.back()) AppendUtf8(reading.Text, c);
  };
  for (std::size_t i = 0; i < rtf.size(); ++i) {
    const char c = rtf[i];
    if (c == '{') {
      // A new group inherits its parent's skipping, so everything nested in a skipped group stays
      // skipped.
      skipping.push_back(skipping.back());
      textBox.push_back(false);
      groupStart = true;
      starred = false;
      continue;
    }
    if (c == '}') {
      if (skipping.size() == 1) {
        reading.Error = "unbalanced '}' at offset " + std::to_string(i);
        return reading;
      }
      skipping.pop_back();
      // A text box ends with a newline unless its surrounding content is skipped.
      if (textBox.back() && !skipping.back()) AppendUtf8(reading.Text, U'\n');
      textBox.pop_back();
      groupStart = false;
      continue;
    }
    // Raw line breaks in RTF source are not document text.
    if (c == '\r' || c == '\n') continue;
    if (c != '\\') {
      if (skipAfterUnicode > 0) {
        --skipAfterUnicode;
      } else {
        emit(static_cast<unsigned char>(c));
      }
      groupStart = false;
      continue;
    }
    if (++i >= rtf.size()) {
      reading.Error = "backslash at the end";
      return reading;
    }
    const char next = rtf[i];
    if (!std::isalpha(static_cast<unsigned char>(next))) {
      // Control symbols.
      if (next == '*') {
        // \* only marks the group, so groupStart stays set for the control word that follows it.
        starred = true;
        continue;
      }
      if (next == '\'') {
        if (i + 2 >= rtf.size() || !std::isxdigit(static_cast<unsigned char>(rtf[i + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(rtf[i + 2]))) {
          reading.Error = "malformed \\' at offset " + std::to_string(i);
          return reading;
        }
        // The two hex digits give a code point from 0 to 255 directly; \'e9 becomes U+00E9,
        // written as two UTF-8 bytes.
        emit(static_cast<char32_t>(std::stoi(std::string(rtf.substr(i + 1, 2)), nullptr, 16)));
        i += 2;
      } else if (next == '\\' || next == '{' || next == '}') {
        emit(static_cast<unsigned char>(next));
      } else if (next == '~') {
        emit(U' ');
      } else if (next != '-' && next != '_' && next != '\n' && next != '\r' && next != '|' && next != ':') {
        reading.Error = std::string("unknown control symbol \\") + next + " at offset " + std::to_string(i);
        return reading;
      }
      groupStart = false;
      continue;
    }
    const std::size_t start = i;
    while (i < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[i]))) ++i;
    const std::string word(rtf.substr(start, i - start));
    const std::size_t digitsStart = i;
    // An optional minus sign comes before the digits, so "-" alone is refused below.
    if (i < rtf.size() && rtf[i] == '-') ++i;
    while (i < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[i]))) ++i;
    const std::string parameter(rtf.substr(digitsStart, i - digitsStart));
    if (word.size() > kMaxControlWordLetters || parameter.size() > kMaxParameterDigits + 1 || parameter == "-") {
      reading.Error = "malformed control word \\" + word + parameter + " at offset " + std::to_string(start);
      return reading;
    }
    // One blank after the word is consumed. The step back makes up for the loop's ++i, so the loop
    // resumes at the right character.
    if (i < rtf.size() && rtf[i] == ' ') ++i;  // the delimiting blank belongs to the word
    --i;
    // Groups opened by \* are skipped unless their word is shpinst.
    if (groupStart && (Skipped(word) || (starred && word != "shpinst"))) skipping.back() = true;
    if (groupStart && word == "shptxt") textBox.back() = true;
    groupStart = false;
    if (word == "u") {
      int value = std::stoi(parameter);
      if (value < 0) value += 0x10000;
      const auto unit = static_cast<char16_t>(value);
      // A high surrogate is held until a low one follows. For example 0xD83D then 0xDE00 gives
      // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A low unit with no held high unit is emitted on
      // its own.
      if (unit >= 0xD800 && unit < 0xDC00) {
        highSurrogate = unit;
      } else if (unit >= 0xDC00 && unit < 0xE000 && highSurrogate) {
        emit(0x10000 + ((static_cast<char32_t>(highSurrogate) - 0xD800) << 10) + (unit - 0xDC00));
        highSurrogate = 0;
      } else {
        emit(unit);
      }
      skipAfterUnicode = 1;
    } else if (word == "page") {
      ++reading.PageBreaks;
      emit(U'\n');
    } else if (word == "par" || word == "line" || word == "cell" || word == "row" || word == "tab") {
      emit(U' ');
    }
  }
  // An unclosed group sets Error but keeps the text already read.
  if (skipping.size() != 1) reading.Error = "unclosed group";
  return reading;
}

// Each word is searched as a substring, starting after the end of the previous match. The first
// word not found that way is returned, or an empty string when all appear in order; for "b a b"
// with {"a", "b"}, "a" is at 2 and "b" is found again at 4.
std::string FirstWordOutOfOrder(std::string_view text, const std::vector<std::string>& words) {
  std::size_t from = 0;
  for (const std::string& word : words) {
    const std::size_t at = text.find(word, from);
    if (at == std::string_view::npos) return word;
    from = at + word.size();
  }
  return {};
}

// Counts whitespace-separated tokens equal to each word, so a word inside a longer token does not
// count. The first word with a count other than one is returned; "a b a" with {"a"} gives "a".
std::string FirstWordNotOnce(std::string_view text, const std::vector<std::string>& words) {
  for (const std::string& word : words) {
    int count = 0;
    std::size_t at = 0;
    while (at < text.size()) {
      while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
      std::size_t end = at;
      while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
      if (end > at && text.substr(at, end - at) == word) ++count;
      at = end;
    }
    if (count != 1) return word;
  }
  return {};
}

}  // namespace wendrel::test
