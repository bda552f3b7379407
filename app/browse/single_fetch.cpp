/*
 * Runs one fetch from the address bar. FetchSingleFeed downloads the url and classifies the
 * decoded body. A feed is stored through the list the feedList callback returns at that moment,
 * and the outcome then points at the article file when one exists. FetchFailureText words a failed
 * status, ShownFeedTitle picks the title, and GoBtnClick records the address first.
 */
#include "app/browse/single_fetch.h"

#include "app/browse/feed_document.h"
#include "app/feed/feed_body_text.h"
#include "app/feed/feed_encoding.h"
#include "app/feed/local_file_names.h"
#include "app/feed/text_filters.h"
#include "app/store/article_file.h"
#include "app/store/content_children.h"
#include "app/store/feed_response.h"
#include "app/store/file_replace.h"
#include "app/store/local_address.h"
#include "xml/element.h"

namespace wendrel::app {

namespace {

struct FailureWords {
  FetchStatus status;
  std::string_view text;
};

constexpr FailureWords kFailureWords[] = {
    {FetchStatus::Failed, "The address could not be reached"},
    {FetchStatus::HttpError, "The server answered with an error"},
    {FetchStatus::TimedOut, "The server did not answer in time"},
    {FetchStatus::TooLarge, "The answer is too large"},
    {FetchStatus::Truncated, "The answer was cut short"},
    {FetchStatus::Encoded, "The answer came compressed or chunked, which was not asked for"},
    {FetchStatus::Aborted, "The request was stopped"},
};

}  // namespace

std::string ShownFeedTitle(const xml::TXpDocument& feedList, std::string_view requestUrl,
                           const std::filesystem::path& articleFile, const std::optional<std::string>& storedTitle) {
  // A feed the list holds for this url is named from its parent node, ahead of any stored or file
  // title.
  if (const xml::TXpElement* feed = FindFeedOfRequest(feedList, requestUrl))
    if (const xml::TXpNode* item = feed->ParentNode()) return ChildText(*item, 1);
  if (storedTitle) return *storedTitle;
  // The article file is read only when neither the list nor storedTitle names the feed; only
  // StoreError is caught.
  try {
    return ArticleChannelTitle(ReadFileBytes(articleFile));
  } catch (const StoreError&) {
    return {};  // a file that cannot be read names no title; its page says the rest
  }
}

std::string FetchFailureText(const FetchedBody& fetched) {
  for (const FailureWords& words : kFailureWords) {
    // Received has no entry, so a whole answer gives empty text.
    if (words.status != fetched.status) continue;
    std::string text(words.text);
    if (!fetched.message.empty()) text += ": " + fetched.message;
    return text;
  }
  return {};
}

SingleFetchOutcome FetchSingleFeed(std::string_view address, net::THttpCli& client, platform::MessageLoop& loop,
                                   const std::function<xml::TXpDocument&()>& feedList, const FeedDates& dates,
                                   const SingleFetchSettings& settings) {
  SingleFetchOutcome outcome;
  const std::string url = ConvertSpace(address);
  FetchedBody fetched = FetchDocument(client, url, loop, settings.limits, kSingleFetchRequest);
  outcome.fetch = fetched.status;
  // Set from the fetch first; a Received answer starts with no failure, and later steps overwrite
  // it.
  outcome.failure = FetchFailureText(fetched);
  std::optional<std::string> storedTitle;
  if (fetched.status == FetchStatus::Received) {
    FeedText body = DecodeFeedBody(std::move(fetched.body), fetched.charset, settings.limits.maxBytes);
    body.lengthDeclared = fetched.lengthDeclared;
    switch (ClassifyBody(FeedTextOfBody(body.text))) {
      case BodyKind::TooShort: outcome.failure = kTooShortAnswerText; break;
      // An HTML answer leaves at once, neither stored nor matched with an article file.
      case BodyKind::Html:
        outcome.navigate = url;
        outcome.webPage = true;
        return outcome;
      case BodyKind::Feed: {
        // In network-client mode nothing is stored, but an existing article file is still shown
        // below.
        if (settings.networkClientMode) break;
        // feedList() is called here, after the fetch, because the loop may have let another
        // command replace the list.
        const StoredFeedBody stored = StoreFeedBodyResponse(feedList(), url, std::move(body), fetched.finalUrl,
                                                            settings.newsFolder, settings.normalise, true, dates);
        if (stored.fault != FeedBodyFault::None) {
          outcome.failure = stored.message;
          break;
        }
        CountResponse(feedList(), url, stored.stored.itemCount);
        outcome.stored = true;
        storedTitle = stored.channelTitle;
        break;
      }
    }
  }
  // Reached for every outcome except an HTML answer, so a failed fetch still shows an earlier
  // article file.
  std::filesystem::path articleFile = settings.newsFolder / Strip(RevertSpace(url));
  std::error_code error;
  // The error_code overload makes a missing or unreachable path return false instead of throwing.
  if (!std::filesystem::is_regular_file(articleFile, error)) return outcome;
  outcome.navigate = LocalAddress(articleFile).Text();
  outcome.title = ShownFeedTitle(feedList(), url, articleFile, storedTitle);
  return outcome;
}

SingleFetchOutcome GoBtnClick(std::string_view address, HistoryList& history, net::THttpCli& client,
                              platform::MessageLoop& loop, const std::function<xml::TXpDocument&()>& feedList,
                              const FeedDates& dates, const SingleFetchSettings& settings) {
  // Saved before the fetch, so the address stays in the history even when the fetch fails.
  history.Add(address);
  history.Save();
  return FetchSingleFeed(address, client, loop, feedList, dates, settings);
}

}  // namespace wendrel::app
