#pragma once

#include <string>
#include <string_view>

namespace wendrel::app {

inline constexpr std::string_view kSearchTopicPlaceholder = "|||";
inline constexpr std::string_view kFeedSearchCaption = "Feed Search";
inline constexpr std::string_view kFeedSearchPrompt = "Enter Search Topic";
inline constexpr std::string_view kNoFeedEngineMessage =
    "No Feed Search Engine is selected. Please choose one in Setup.";

// The subscribe button is enabled while the typed address looks like a feed: it ends in ".xml",
// ".rdf", ".rss" or "/rss", or holds ".xml/", ".rdf/" or ".rss/", in any letter case.
bool SiteLooksLikeFeed(std::string_view text);

// The address of a feed search: the service's template with the topic in place of its first "|||"
// (after the template when it has none). The topic is percent-encoded, so that "&", "#" or a blank in
// it stay part of the topic.
std::string FeedSearchAddress(std::string_view addressTemplate, std::string_view topic);

// A probed answer is a feed when it holds "<?xml" or "<rss" and no "<html", in any letter case.
bool ProbeAnswerIsFeed(std::string_view body);

}  // namespace wendrel::app
