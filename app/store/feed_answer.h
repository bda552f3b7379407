#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace wendrel::app {

// What a finished feed request brought, as the HTTP client reports it.
struct FeedAnswer {
  int requestError = 0;  // the request-done error; 0 when the request ended well
  int statusCode = 0;    // the final answer's status
  std::string reasonPhrase;
  long long declaredLength = -1;  // Content-Length; -1 when none was sent
  std::size_t bodyBytes = 0;      // body bytes that arrived
  std::vector<std::string> header;
  bool codingsUndone = false;  // the fetch undid the codings the header names
};

enum class AnswerFault {
  None,           // a whole answer of a successful request
  RequestFailed,  // the request ended with an error
  HttpStatus,     // the final answer was no 2xx status
  Truncated,      // fewer or more body bytes arrived than the answer declared
  Encoded,        // the body came compressed or chunked, which is not asked for
};

struct AnswerVerdict {
  AnswerFault fault = AnswerFault::None;
  std::string message;  // why, for every fault but a failed request (whose error the caller words)
};

// The one judgement of a request's answer for every road that fetches a body (the poll, the address bar,
// subscribing, enclosures): only a request that ended without error, with a final 2xx status, exactly the
// declared bytes and no coding left in its body has a body worth keeping.
AnswerVerdict JudgeAnswer(const FeedAnswer& answer);

// The codings an answer's header names for its body, lower-cased and in the order they were applied: the
// content codings (Content-Encoding), then the transfer codings (Transfer-Encoding). "identity" is none.
std::vector<std::string> AnswerCodings(const std::vector<std::string>& header);

}  // namespace wendrel::app
