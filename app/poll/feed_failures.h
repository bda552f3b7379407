#pragma once

#include <map>
#include <string>
#include <string_view>

#include "app/poll/poll_events.h"

namespace wendrel::xml {
class TXpDocument;
}

namespace wendrel::app {

// Why a feed failed, in words for its tree node's hint and the error log; empty for an outcome that is
// no failure (stored, skipped, fetched once for another entry, or given up by the reader itself).
std::string FeedFailureText(const FeedOutcome& outcome);

// The feeds whose last fetch failed, by address, with the reason, so that a feed that keeps failing
// is marked where the user looks instead of showing its old count as if all were well.
class FeedFailures {
 public:
  // Takes a feed's outcome: a failure marks the feed, a stored answer clears its mark, anything else
  // changes nothing. Answers the line for the error log when the feed's state changed, else "".
  std::string Note(const FeedOutcome& outcome);
  // The reason the feed's last fetch failed; nullptr when it did not.
  const std::string* Reason(std::string_view url) const;

  // The reason of every failed feed of the feed list, by the absolute index of its tree node.
  std::map<int, std::string> FailedNodes(const xml::TXpDocument& feedList) const;

 private:
  std::map<std::string, std::string, std::less<>> failures_;  // by address, blanks as "%20"
};

}  // namespace wendrel::app
