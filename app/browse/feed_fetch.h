#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "app/store/feed_response.h"
#include "net/http_cli.h"
#include "platform/message_loop.h"

namespace wendrel::app {

// How long one fetch of the address bar or of subscribing may take.
inline constexpr std::chrono::milliseconds kFetchTimeout{5000};

enum class FetchStatus {
  Received,   // the whole answer of a successful request
  Failed,     // the request failed or could not start (refused connection, bad address, ...)
  HttpError,  // the server answered with a status other than 2xx
  TimedOut,   // the time-out ended the request
  TooLarge,   // the body passed the limit and the request was aborted
  Truncated,  // fewer or more body bytes arrived than the answer declared
  Encoded,    // the body came compressed or chunked, which is not asked for
};

struct FetchedBody {
  FetchStatus status = FetchStatus::Failed;
  std::string body;      // only for Received
  int error = 0;         // the request-done error of a failed request
  int statusCode = 0;    // the server's status, when it answered
  std::string finalUrl;  // only for Received: the address the body came from, after redirects
};

struct FetchLimits {
  std::chrono::milliseconds timeout = kFetchTimeout;
  std::size_t maxBytes = static_cast<std::size_t>(kMaxFeedBytes);
};

// Fetches an address with a synchronous GET of the client, which pumps the loop until the request is
// done. A request still running on the client is aborted, and its end awaited, first. The time-out is
// armed for this request only and stopped when it ends, so it can never cut a later request short.
// Only the body of a whole answer of a request that ended well (as the poll judges it) is answered.
FetchedBody FetchDocument(net::THttpCli& client, const std::string& url, platform::MessageLoop& loop,
                          const FetchLimits& limits = {});

}  // namespace wendrel::app
