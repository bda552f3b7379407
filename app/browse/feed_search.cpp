/*
 * Runs a feed search on a topic and words what to say when it finds nothing. The search builds the
 * service's address and shows the article file already stored under that address when there is
 * one. Otherwise it hands the address to FetchSingleFeed. The two text helpers turn an outcome
 * that navigates nowhere into a message and a log line.
 */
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
  // A failed check counts the same as no file: the search fetches the address instead of throwing.
  if (std::filesystem::is_regular_file(stored, error)) {
    SingleFetchOutcome outcome;
    outcome.navigate = LocalAddress(stored).Text();
    outcome.title = ShownFeedTitle(feedList(), ConvertSpace(address), stored);
    return outcome;
  }
  return FetchSingleFeed(address, client, loop, feedList, dates, settings);
}

std::string FeedSearchFailure(const SingleFetchOutcome& outcome) {
  // An outcome that navigates, to a feed or to a web page, is not a failure, so the message is
  // empty.
  if (!outcome.navigate.empty()) return {};
  std::string message(kFeedSearchFoundNothingMessage);
  // The "\r" puts the reason on a line of its own below the fixed message.
  if (!outcome.failure.empty()) message += "\r" + outcome.failure;
  return message;
}

std::string FeedSearchLogLine(std::string_view address, const SingleFetchOutcome& outcome) {
  std::string line = "The feed search " + std::string(address) + " found no feeds";
  if (!outcome.failure.empty()) line += ": " + outcome.failure;
  return line;
}

}  // namespace wendrel::app
