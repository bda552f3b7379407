#include "app/browse/feed_search.h"

#include "app/browse/address_bar.h"
#include "app/feed/local_file_names.h"
#include "app/feed/text_filters.h"
#include "app/store/local_address.h"

namespace wendrel::app {

SingleFetchOutcome SearchFeedsOnTopic(std::string_view addressTemplate, std::string_view topic, net::THttpCli& client,
                                      platform::MessageLoop& loop, const std::function<xml::TXpDocument&()>& feedList,
                                      const FeedDates& dates, const SingleFetchSettings& settings) {
  const std::string address = FeedSearchAddress(addressTemplate, topic);
  // The article file is named as the fetch names it: by the address with its "%20"s as blanks.
  const std::filesystem::path stored = settings.newsFolder / Strip(RevertSpace(address));
  std::error_code error;
  if (std::filesystem::is_regular_file(stored, error)) {
    SingleFetchOutcome outcome;
    outcome.navigate = LocalAddress(stored).Text();
    return outcome;
  }
  return FetchSingleFeed(address, client, loop, feedList, dates, settings);
}

}  // namespace wendrel::app
