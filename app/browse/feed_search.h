#pragma once

#include <functional>
#include <string_view>

#include "app/browse/single_fetch.h"

namespace wendrel::app {

// A feed search: the selected service's address for the topic (FeedSearchAddress) is shown as one
// feed. Its article file, when already stored, is shown as it is; otherwise the address is fetched and
// stored as FetchSingleFeed does, and an HTML answer is shown as a web page.
SingleFetchOutcome SearchFeedsOnTopic(std::string_view addressTemplate, std::string_view topic, net::THttpCli& client,
                                      platform::MessageLoop& loop, const std::function<xml::TXpDocument&()>& feedList,
                                      const FeedDates& dates, const SingleFetchSettings& settings);

}  // namespace wendrel::app
