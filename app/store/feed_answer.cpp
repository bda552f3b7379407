#include "app/store/feed_answer.h"

#include <array>
#include <string_view>

#include "platform/text_kit.h"

namespace wendrel::app {

namespace {

constexpr std::array<std::string_view, 2> kEncodingFields = {"content-encoding", "transfer-encoding"};

// The lower-cased value of the header field (name in lower case); empty when the answer has none.
std::string HeaderValue(const std::vector<std::string>& header, std::string_view name) {
  for (const std::string& line : header) {
    std::size_t colon = line.find(':');
    if (colon != name.size()) continue;
    if (platform::LowerCase(line.substr(0, colon)) == name)
      return platform::LowerCase(
          platform::TrimEnd(platform::TrimStart(std::string_view(line).substr(colon + 1), " \t"), " \t\r"));
  }
  return {};
}

}  // namespace

AnswerVerdict JudgeAnswer(const FeedAnswer& answer) {
  if (answer.requestError != 0) return {AnswerFault::RequestFailed, {}};
  if (answer.statusCode < 200 || answer.statusCode > 299)
    return {AnswerFault::HttpStatus, std::to_string(answer.statusCode) + " " + answer.reasonPhrase};
  if (answer.declaredLength >= 0 && static_cast<long long>(answer.bodyBytes) != answer.declaredLength)
    return {AnswerFault::Truncated, std::to_string(answer.bodyBytes) + " of " + std::to_string(answer.declaredLength) +
                                        " declared bytes arrived"};
  for (std::string_view field : kEncodingFields) {
    std::string value = HeaderValue(answer.header, field);
    if (!value.empty() && value != "identity") return {AnswerFault::Encoded, std::string(field) + ": " + value};
  }
  return {};
}

}  // namespace wendrel::app
