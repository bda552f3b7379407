/*
 * Turns feed outcomes into readable failure reasons and remembers, by request address, the reason
 * of each feed whose last fetch failed. FeedFailureText looks the status up in a fixed table and
 * appends the outcome's message. Note adds, replaces or clears an entry and returns a log line
 * only when that changes something. FailedNodes walks the feed list's tree and its elements side
 * by side to pair each feed node with its reason. Addresses pass through ConvertSpace both when
 * stored and when looked up, so either spelling of blanks finds the same entry.
 */
#include "app/poll/feed_failures.h"

#include <utility>
#include <vector>

#include "app/feed/text_filters.h"
#include "app/store/content_children.h"
#include "app/store/list_tree.h"
#include "xml/element.h"

namespace wendrel::app {

namespace {

struct FailureWords {
  FeedStatus status;
  std::string_view text;
};

// A status missing from this table gets empty text, which Note takes as no failure and ignores.
constexpr FailureWords kFailureWords[] = {
    {FeedStatus::NetworkError, "The feed could not be reached"},
    {FeedStatus::HttpError, "The server answered with an error"},
    {FeedStatus::Truncated, "The answer was cut short"},
    {FeedStatus::Encoded, "The answer came compressed or chunked, which was not asked for"},
    {FeedStatus::TooLarge, "The feed is too large"},
    {FeedStatus::TimedOut, "The server did not answer in time"},
    {FeedStatus::NotAFeed, "The answer is no feed"},
    {FeedStatus::StoreFailed, "The feed could not be stored"},
};

// The second content child of a feed's item is its xmlurl.
constexpr int kItemAddress = 2;

}  // namespace

std::string FeedFailureText(const FeedOutcome& outcome) {
  for (const FailureWords& words : kFailureWords) {
    if (words.status != outcome.status) continue;
    std::string text(words.text);
    // For example, HttpError with message "404" gives "The server answered with an error: 404".
    if (!outcome.message.empty()) text += ": " + outcome.message;
    return text;
  }
  return {};
}

std::string FeedFailures::Note(const FeedOutcome& outcome) {
  const std::string url = ConvertSpace(outcome.url);
  if (outcome.status == FeedStatus::Stored) {
    // Only a feed that was marked as failing logs that it works again; clearing an unmarked feed
    // says nothing.
    if (failures_.erase(url) == 0) return {};
    return "The feed " + outcome.url + " works again";
  }
  std::string reason = FeedFailureText(outcome);
  if (reason.empty()) return {};
  auto [place, added] = failures_.try_emplace(url, reason);
  if (!added && place->second == reason) return {};
  place->second = reason;
  return "The feed " + outcome.url + " fails: " + reason;
}

const std::string* FeedFailures::Reason(std::string_view url) const {
  auto found = failures_.find(ConvertSpace(url));
  return found == failures_.end() ? nullptr : &found->second;
}

std::map<int, std::string> FeedFailures::FailedNodes(const xml::TXpDocument& feedList) const {
  std::map<int, std::string> nodes;
  // Skips building the tree when no feed has failed.
  if (failures_.empty()) return nodes;
  const ListTree tree = BuildListTree(feedList);
  const std::vector<xml::TXpElement*> elements = ListTreeElements(feedList);
  // Tree node i and element i are taken to be the same feed, and the loop stops at the shorter of
  // the two lists.
  for (int node = 0; node < tree.size() && node < static_cast<int>(elements.size()); ++node) {
    if (tree.node(node).IsCategory()) continue;
    if (const std::string* reason = Reason(ChildText(*elements[static_cast<std::size_t>(node)], kItemAddress)))
      nodes.emplace(node, *reason);
  }
  return nodes;
}

}  // namespace wendrel::app
