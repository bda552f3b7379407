/*
 * Judges a finished request's answer and lists the codings its header names. JudgeAnswer tests in
 * a fixed order (request error, status, length, then codings), so the first fault found is the one
 * reported. AnswerCodings serves both that last test and the fetch that builds a decoder.
 */
#include "app/store/feed_answer.h"

#include <array>
#include <string_view>

#include "platform/text_kit.h"

namespace wendrel::app {

namespace {

// The header fields that name codings, in the order their codings are applied.
constexpr std::array<std::string_view, 2> kCodingFields = {"content-encoding", "transfer-encoding"};

// Appends the codings of a field's comma-separated value, lower-cased and without parameters.
void AppendCodings(std::string_view value, std::vector<std::string>& codings) {
  while (!value.empty()) {
    const std::size_t comma = value.find(',');
    const std::string_view item = value.substr(0, comma);
    // Parameters after ';' are cut before trimming, so " GZip;q=1" gives "gzip". Empty items, as
    // from ",,", are skipped.
    const std::string coding = platform::LowerCase(platform::Trim(item.substr(0, item.find(';')), " \t\r"));
    if (!coding.empty() && coding != "identity") codings.push_back(coding);
    // An item without a following comma is the last, which empties value and ends the loop.
    value = comma == std::string_view::npos ? std::string_view() : value.substr(comma + 1);
  }
}

std::string Joined(const std::vector<std::string>& codings) {
  std::string text;
  // Example: ["gzip", "chunked"] gives "gzip, chunked".
  for (const std::string& coding : codings) text += (text.empty() ? "" : ", ") + coding;
  return text;
}

}  // namespace

AnswerVerdict JudgeAnswer(const FeedAnswer& answer) {
  if (answer.requestError != 0) return {AnswerFault::RequestFailed, {}};
  if (answer.statusCode < 200 || answer.statusCode > 299)
    return {AnswerFault::HttpStatus, std::to_string(answer.statusCode) + " " + answer.reasonPhrase};
  // Too many bytes is reported as Truncated as well, such as "120 of 100 declared bytes arrived".
  if (answer.declaredLength >= 0 && static_cast<long long>(answer.bodyBytes) != answer.declaredLength)
    return {AnswerFault::Truncated, std::to_string(answer.bodyBytes) + " of " + std::to_string(answer.declaredLength) +
                                        " declared bytes arrived"};
  // When the fetch undid the codings, the codings its header names are no fault.
  if (!answer.codingsUndone) {
    if (const std::vector<std::string> codings = AnswerCodings(answer.header); !codings.empty())
      return {AnswerFault::Encoded, "coded " + Joined(codings)};
  }
  return {};
}

std::vector<std::string> AnswerCodings(const std::vector<std::string>& header) {
  std::vector<std::string> codings;
  // Fields form the outer loop, so all Content-Encoding lines come before any Transfer-Encoding
  // line, whatever order the header holds them in.
  for (std::string_view field : kCodingFields) {
    for (std::string_view line : header) {
      const std::size_t colon = line.find(':');
      // The colon must stand right after the name, so a line like "Content-Encoding :" with a
      // space before the colon is not matched.
      if (colon == field.size() && platform::LowerCase(line.substr(0, colon)) == field)
        AppendCodings(line.substr(colon + 1), codings);
    }
  }
  return codings;
}

}  // namespace wendrel::app
