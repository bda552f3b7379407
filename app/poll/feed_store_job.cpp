#include "app/poll/feed_store_job.h"

#include <array>
#include <exception>

#include "app/feed/style_sheets.h"
#include "app/feed/text_filters.h"
#include "app/store/article_file.h"
#include "app/store/feed_body.h"
#include "xml/obj_model.h"
#include "xslt/filter_xml.h"

namespace wendrel::app {

StoreJobResult RunStoreJob(StoreJob job, const FeedDates& dates, const Disk& disk) {
  StoreJobResult result;
  if (!HasFeedRoot(job.body)) {
    result.status = FeedStatus::NotAFeed;
    result.message = "The answer is no RSS or Atom feed";
    return result;
  }
  try {
    // The sheet's result goes to the store as the filter's tree: writing it out only to parse it again
    // would cost as much as storing it.
    xslt::TXpFilterXML document;
    bool parsed = false;
    {
      FeedNormaliser normaliser(dates, std::move(job.normalise));
      std::string normalised = normaliser.NormaliseFeedText(TrimDoubleSpace(job.body)).text();
      xml::TXpObjModel feed;
      parsed = LoadNormalisedFeed(feed, normalised);
      std::string().swap(normalised);
      if (parsed) NormaliseBySheetInto(feed, document);
    }
    // Items cut out of a body that is not well-formed are kept; a body that yields none must parse,
    // or its damage would replace the stored items with an empty channel.
    if (parsed && ArticleItems(*document.ResultDocument()).empty() && !WellFormed(job.body)) parsed = false;
    if (!parsed) {
      result.status = FeedStatus::NotAFeed;
      result.message = "The feed does not parse";
      return result;
    }
    result.stored = ArticleStore(dates, disk).Store(*document.ResultDocument(), job.articleFile, job.limit);
  } catch (const StoreError& error) {
    result.status = FeedStatus::StoreFailed;
    result.message = error.what();
  } catch (const std::exception& error) {
    // The normalising sheet refused the document.
    result.status = FeedStatus::NotAFeed;
    result.message = error.what();
  }
  return result;
}

}  // namespace wendrel::app
