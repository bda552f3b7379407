/*
 * Tests FeedFailures, which turns each feed's poll outcome into at most one error-log line and
 * keeps a failure reason for each marked URL. The first test feeds one URL a run of outcomes and
 * checks, after each call, both the line Note returns and what Reason then reports. The second
 * test marks three URLs and checks that FailedNodes maps the feed list's nodes to their reasons,
 * only for URLs that the list holds.
 */
#include "app/poll/feed_failures.h"

#include <gtest/gtest.h>

#include "app/store/list_tree.h"
#include "tests/app/store/list_samples.h"
#include "xml/obj_model.h"

namespace wendrel::app {
namespace {

// Every step of the first test uses the default URL, so all its outcomes belong to one feed;
// message is the raw detail that Note wraps in a status-specific sentence.
FeedOutcome Outcome(FeedStatus status, std::string message = "", std::string url = "http://daily.example/rss") {
  FeedOutcome outcome;
  outcome.url = std::move(url);
  outcome.status = status;
  outcome.message = std::move(message);
  return outcome;
}

// One feed's outcomes poll after poll, and the error-log line each gives: one per change of state.
TEST(FeedFailures, AFailureIsLoggedOncePerChangeAndClearedByTheNextSuccess) {
  // logged is what Note returns for this outcome, with "" meaning no log line; reason is what
  // Reason reports afterwards.
  struct Step {
    FeedOutcome outcome;
    std::string logged;
    std::string reason;  // "" when the feed is not marked afterwards
  };
  const std::string notFound = "The server answered with an error: 404 Not Found";
  // Trace: a repeated 404 logs nothing. Skipped and Aborted keep the 404 mark without a line.
  // NotAFeed logs again because the reason text changed. The first Stored logs "works again" and
  // clears the mark, the second Stored logs nothing, and TimedOut starts a new mark.
  const Step steps[] = {
      {Outcome(FeedStatus::Stored), "", ""},
      {Outcome(FeedStatus::HttpError, "404 Not Found"), "The feed http://daily.example/rss fails: " + notFound,
       notFound},
      {Outcome(FeedStatus::HttpError, "404 Not Found"), "", notFound},
      {Outcome(FeedStatus::Skipped), "", notFound},
      {Outcome(FeedStatus::Aborted), "", notFound},
      {Outcome(FeedStatus::NotAFeed, "The feed does not parse"),
       "The feed http://daily.example/rss fails: The answer is no feed: The feed does not parse",
       "The answer is no feed: The feed does not parse"},
      {Outcome(FeedStatus::Stored), "The feed http://daily.example/rss works again", ""},
      {Outcome(FeedStatus::Stored), "", ""},
      {Outcome(FeedStatus::TimedOut), "The feed http://daily.example/rss fails: The server did not answer in time",
       "The server did not answer in time"},
  };
  FeedFailures failures;
  int i = 0;
  for (const Step& step : steps) {
    EXPECT_EQ(failures.Note(step.outcome), step.logged) << "step " << i;
    // Reason gives a null pointer for an unmarked URL, which the check turns into "" to compare
    // with the step.
    const std::string* reason = failures.Reason(step.outcome.url);
    EXPECT_EQ(reason ? *reason : "", step.reason) << "step " << i;
    ++i;
  }
}

TEST(FeedFailures, FailedFeedsAreFoundByTheirTreeNodes) {
  xml::TXpObjModel list;
  ASSERT_TRUE(list.LoadMemory(testing::kFeedList.data(), testing::kFeedList.size()));
  FeedFailures failures;
  // The elsewhere.example URL is not in the sample list, so it must be absent from the result even
  // though it is marked. Cup's URL is noted with %20 for its space and is still matched to the
  // node titled Cup.
  failures.Note(Outcome(FeedStatus::NetworkError, "Error 10061", "http://cup.example/my%20feed.xml"));
  failures.Note(Outcome(FeedStatus::HttpError, "500 Oops", "http://evening.example/rss"));
  failures.Note(Outcome(FeedStatus::HttpError, "500 Oops", "http://elsewhere.example/rss"));
  const ListTree tree = BuildListTree(list.Document());
  std::map<std::string, std::string> byTitle;
  // FailedNodes yields node ids; a ListTree built from the same document turns them into titles,
  // so the expected map can be keyed by title.
  for (const auto& [node, reason] : failures.FailedNodes(list.Document())) byTitle[tree.node(node).text] = reason;
  EXPECT_EQ(byTitle, (std::map<std::string, std::string>{
                         {"Cup", "The feed could not be reached: Error 10061"},
                         {"Evening", "The server answered with an error: 500 Oops"},
                     }));
}

}  // namespace
}  // namespace wendrel::app
