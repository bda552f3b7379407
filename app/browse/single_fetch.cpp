#include "app/browse/single_fetch.h"

#include "app/browse/feed_document.h"
#include "app/feed/feed_body_text.h"
#include "app/feed/local_file_names.h"
#include "app/feed/text_filters.h"
#include "app/store/feed_response.h"
#include "app/store/local_address.h"

namespace wendrel::app {

SingleFetchOutcome FetchSingleFeed(std::string_view address, net::THttpCli& client, platform::MessageLoop& loop,
                                   const std::function<xml::TXpDocument&()>& feedList, const FeedDates& dates,
                                   const SingleFetchSettings& settings) {
  SingleFetchOutcome outcome;
  const std::string url = ConvertSpace(address);
  FetchedBody fetched = FetchDocument(client, url, loop, settings.limits, kSingleFetchRequest);
  outcome.fetch = fetched.status;
  if (fetched.status == FetchStatus::Received) {
    switch (ClassifyBody(FeedTextOfBody(fetched.body))) {
      case BodyKind::TooShort: break;
      case BodyKind::Html:
        outcome.navigate = url;
        outcome.webPage = true;
        return outcome;
      case BodyKind::Feed: {
        if (settings.networkClientMode) break;
        const StoredFeedBody stored = StoreFeedBodyResponse(feedList(), url, std::move(fetched.body), fetched.finalUrl,
                                                            settings.newsFolder, settings.normalise, false, dates);
        if (stored.fault != FeedBodyFault::None) break;
        CountResponse(feedList(), url, stored.stored.itemCount);
        outcome.stored = true;
        break;
      }
    }
  }
  std::filesystem::path articleFile = settings.newsFolder / Strip(RevertSpace(url));
  std::error_code error;
  if (std::filesystem::is_regular_file(articleFile, error)) outcome.navigate = LocalAddress(articleFile).Text();
  return outcome;
}

SingleFetchOutcome GoBtnClick(std::string_view address, HistoryList& history, net::THttpCli& client,
                              platform::MessageLoop& loop, const std::function<xml::TXpDocument&()>& feedList,
                              const FeedDates& dates, const SingleFetchSettings& settings) {
  history.Add(address);
  history.Save();
  return FetchSingleFeed(address, client, loop, feedList, dates, settings);
}

}  // namespace wendrel::app
