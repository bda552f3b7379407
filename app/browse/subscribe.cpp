#include "app/browse/subscribe.h"

#include "app/browse/feed_document.h"
#include "app/feed/feed_body_text.h"
#include "app/feed/feed_encoding.h"
#include "app/feed/text_filters.h"
#include "app/store/feed_response.h"
#include "app/store/file_replace.h"
#include "app/store/list_lines.h"
#include "xml/element.h"
#include "xml/obj_model.h"

namespace wendrel::app {

namespace {

std::string ParentTitle(const ListTree& tree, int node) {
  if (tree.node(node).IsCategory()) return tree.node(node).text;
  int parent = tree.node(node).parent;
  return parent < 0 ? std::string(kTopLevelParentTitle) : tree.node(parent).text;
}

// The feed list in use now, checked against the tree the target was picked in. The fetch and the feed
// editor let other commands run, which may replace the list or rebuild the tree, so it is reached
// again after each; raises when the list is gone or no longer matches.
ListFile& TargetList(const ListSlot& feedList, const ListTree& tree, int target) {
  if (!feedList) throw StoreError("The feed list is not loaded; nothing was added");
  NodeElement(feedList->dom().Document(), tree, target);  // raises when the tree no longer matches the list
  return *feedList;
}

}  // namespace

SubscribeOutcome AddBtnClick(const ListSlot& feedList, const ListTree& tree, std::optional<int> target,
                             std::string_view address, net::THttpCli& client, platform::MessageLoop& loop,
                             const FeedDates& dates, const SingleFetchSettings& settings, const SubscribeUi& ui) {
  auto refuse = [&ui](std::string_view message) {
    if (ui.showMessage) ui.showMessage(message);
    return SubscribeOutcome{EditStatus::Refused, {}};
  };
  if (settings.networkClientMode) return refuse(kNetworkClientAddFeedRefusal);
  if (address.empty()) return refuse(kEnterAddressMessage);
  if (!target || *target < 0 || *target >= tree.size()) return refuse(kSelectTargetMessage);
  TargetList(feedList, tree, *target);

  auto refuseWithReason = [&refuse](std::string_view message, std::string_view reason) {
    return refuse(std::string(message) + "\r" + std::string(reason));
  };
  const std::string url = ConvertSpace(address);
  FetchedBody fetched = FetchDocument(client, url, loop, settings.limits, kSubscribeRequest);
  if (fetched.status != FetchStatus::Received) {
    const std::string reason = FetchFailureText(fetched);
    if (ui.logError) ui.logError("Subscribing to " + url + " failed: " + reason);
    return refuseWithReason(kFeedNotFetchedMessage, reason);
  }
  FeedText body = DecodeFeedBody(std::move(fetched.body), fetched.charset, settings.limits.maxBytes);
  body.lengthDeclared = fetched.lengthDeclared;
  const BodyKind kind = ClassifyBody(FeedTextOfBody(body.text));
  if (kind == BodyKind::Html) {
    SubscribeOutcome outcome = refuse(kNotXmlSiteMessage);
    outcome.webPage = url;
    return outcome;
  }
  if (kind != BodyKind::Feed) return refuseWithReason(kNoFeedMessage, kTooShortAnswerText);
  // The feed list in use now gives the feed's archive setting: the fetch may have replaced it.
  const StoredFeedBody stored =
      StoreFeedBodyResponse(TargetList(feedList, tree, *target).dom().Document(), url, std::move(body),
                            fetched.finalUrl, settings.newsFolder, settings.normalise, true, dates);
  if (stored.fault != FeedBodyFault::None) return refuseWithReason(kNoFeedMessage, stored.message);

  // The backup is taken only now that the list will change: a failed fetch keeps the undo of the
  // previous edit.
  ListFile& list = TargetList(feedList, tree, *target);
  list.Backup();
  CountResponse(list.dom().Document(), url, stored.stored.itemCount);
  FeedEditValues values{stored.channelTitle, std::string(kNewFeedStale), std::string(kNewFeedPeriod),
                        std::string(address), ParentTitle(tree, *target)};
  if (ui.editFeed) ui.editFeed(values);
  FeedEntryValues entry{values.title, stored.stored.itemCount, values.stale, values.period, std::string(address)};
  ListFile& edited = TargetList(feedList, tree, *target);
  xml::TXpDocument& document = edited.dom().Document();
  edited.SaveChange([&] { InsertEntry(document, tree, *target, NewFeedEntry(document, entry)); });
  return {EditStatus::Saved, {}};
}

}  // namespace wendrel::app
