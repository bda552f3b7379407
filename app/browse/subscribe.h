#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/browse/single_fetch.h"
#include "app/store/list_edit.h"

namespace wendrel::app {

// How the subscribing client introduces itself; it always asks the server itself, never a cache on the way.
inline constexpr std::string_view kSubscribeAgent = "Mozilla/3.0 (compatible)";
inline constexpr RequestSetup kSubscribeRequest{kSubscribeAgent, true};
inline constexpr std::string_view kNetworkClientAddFeedRefusal =
    "ZaroZuvuraz set up in Enterprise configuration cannot add Feeds.\r"
    "Please contact your network administrator for more information.";
inline constexpr std::string_view kEnterAddressMessage = "Please enter RSS address into Address field.";
inline constexpr std::string_view kNotXmlSiteMessage = "This is not an XML based site.";
inline constexpr std::string_view kSubscribeQuestion = "Would you like to Subscribe to this Feed?";
// The input box of the tree menu's "Add Feed", preset with the address box.
inline constexpr std::string_view kAddFeedCaption = "Add Feed";
inline constexpr std::string_view kAddFeedPrompt = "Enter URL";
inline constexpr std::string_view kSelectTargetMessage = "Please select a Category or Feed for the new Feed.";
inline constexpr std::string_view kFeedNotFetchedMessage = "The feed could not be fetched; nothing was added.";
inline constexpr std::string_view kNoFeedMessage = "No feed was found at this address; nothing was added.";
// What a new subscription keeps, as the feed editor first shows it.
inline constexpr std::string_view kNewFeedStale = "2";
inline constexpr std::string_view kNewFeedPeriod = "1";

struct SubscribeUi {
  std::function<void(std::string_view message)> showMessage;
  // A line for the error log: why the feed could not be fetched.
  std::function<void(std::string_view line)> logError;
  // The feed editor, shown modally; whatever button closes it, the values it leaves are used.
  std::function<void(FeedEditValues& values)> editFeed;
};

struct SubscribeOutcome {
  EditStatus status = EditStatus::Refused;
  std::string webPage;  // an HTML answer: the page the first tab is to show
};

// Subscribes to the address (after the category picker, or with the address the "Add Feed" box gave):
// fetches the feed once, backs the feed list up, stores the feed's article file as the poll stores it,
// lets the user edit title and retention, and inserts the new entry beside the target node: first in a target
// category, before a target feed. A refusal, a failed fetch, an HTML page or an answer that is no feed
// says so and adds nothing; a failed fetch and an answer that is no feed say why on a line of their own,
// and a failed fetch is logged. When the outcome is Saved the caller remembers the open nodes, reloads the
// tree, selects the target again and refreshes the first tab.
SubscribeOutcome AddBtnClick(const ListSlot& feedList, const ListTree& tree, std::optional<int> target,
                             std::string_view address, net::THttpCli& client, platform::MessageLoop& loop,
                             const FeedDates& dates, const SingleFetchSettings& settings, const SubscribeUi& ui);

}  // namespace wendrel::app
