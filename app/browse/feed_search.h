#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "app/browse/single_fetch.h"

namespace wendrel::app {

inline constexpr std::string_view kFeedSearchFoundNothingMessage = "The feed search found no feeds.";

// A feed search: the selected service's address for the topic (FeedSearchAddress) is shown as one
// feed. Its article file, when already stored, is shown as it is; otherwise the address is fetched and
// stored as FetchSingleFeed does, and an HTML answer is shown as a web page.
SingleFetchOutcome SearchFeedsOnTopic(std::string_view addressTemplate, std::string_view topic, net::THttpCli& client,
                                      platform::MessageLoop& loop, const std::function<xml::TXpDocument&()>& feedList,
                                      const FeedDates& dates, const SingleFetchSettings& settings);

// What the user is told when a feed search shows nothing: kFeedSearchFoundNothingMessage and, on a line of
// its own, why (the service could not be reached, or answered no feed); empty when it shows a feed or a page.
std::string FeedSearchFailure(const SingleFetchOutcome& outcome);
// The error log's line for such a search: its address, then why it found nothing.
std::string FeedSearchLogLine(std::string_view address, const SingleFetchOutcome& outcome);

}  // namespace wendrel::app
