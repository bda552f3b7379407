/*
 * Supplies the poll benchmarks with synthetic RSS bodies, HTTP/1.0 answers that carry them, and a
 * poll cycle set up in a temporary folder of its own. PollWork's constructor writes a feed list
 * naming each server URL, loads it and configures the cycle. Each Poll then pumps the current
 * message loop until the events' ended count rises, timing every dispatch.
 */
#include "bench/app/poll_work.h"

#include <unistd.h>

#include <fstream>

#include "platform/message_loop.h"

namespace wendrel::bench {

namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

std::string FeedBody(int feed, std::size_t bodyBytes) {
  std::string body =
      "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Bench " + std::to_string(feed) + "</title>";
  // Whole items are appended until the size reaches bodyBytes, so a body overshoots by up to one
  // item plus the closing tags; a bodyBytes of 0 still gives the channel head and close.
  for (int i = 0; body.size() < bodyBytes; ++i) {
    const std::string n = std::to_string(feed) + "-" + std::to_string(i);
    body += "<item><title>Headline " + n + "</title><link>http://example.com/" + n + "</link><description>Story " + n +
            " told at some length, as stories are told in feeds, with a few "
            "more words to make the item as long as real ones.</description>"
            "<pubDate>Sat, 12 Dec 2026 10:00:00 GMT</pubDate></item>";
  }
  body += "</channel></rss>";
  return body;
}

std::vector<std::string> FeedAnswers(int feeds, const std::function<std::size_t(int feed)>& bodyBytes) {
  std::vector<std::string> answers;
  for (int feed = 0; feed < feeds; ++feed) {
    const std::string body = FeedBody(feed, bodyBytes(feed));
    answers.push_back("HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " + std::to_string(body.size()) +
                      "\r\n\r\n" + body);
  }
  return answers;
}

// The folder is named by process id, so only one PollWork at a time in a process can use it.
PollWork::PollWork(const LocalServer& server, int feeds, CountingPollEvents& events, std::string_view stale)
    : folder_(fs::temp_directory_path() / ("wendrel-poll-bench-" + std::to_string(getpid()))),
      feedList_(std::make_unique<app::ListFile>(folder_ / "wendrel.xml")),
      topicList_(std::make_unique<app::ListFile>(folder_ / "topics.xml")),
      events_(events),
      cycle_(platform::MessageLoop::current(), events_, feedList_, topicList_, dates_) {
  // Removing first clears anything left in a folder of the same name before the list is written.
  fs::remove_all(folder_);
  fs::create_directories(folder_);
  std::string list =
      "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<rss version=\"2.0\"><channel><category><title>B</title>";
  for (int i = 0; i < feeds; ++i)
    list += "<item><title>F" + std::to_string(i) + "</title><xmlurl count=\"(0)\" stale=\"" + std::string(stale) +
            "\" period=\"1\"><![CDATA[" + server.Url(i) + "]]></xmlurl></item>";
  list += "</category></channel></rss>";
  // The temporary stream is flushed and closed at the end of this statement, before Load reads the
  // file.
  std::ofstream(folder_ / "wendrel.xml") << list;
  feedList_->Load();
  app::PollSettings settings;
  settings.newsFolder = folder_ / "Sites";
  settings.pollIntervalMs = 0;
  settings.responseTimeMs = 30000;
  cycle_.UpdateSetup(settings);
}

PollWork::~PollWork() {
  cycle_.Shutdown();
  fs::remove_all(folder_);
}

PollWork::Timing PollWork::Poll() {
  auto& loop = platform::MessageLoop::current();
  Timing timing;
  // Counting from the current value lets the same events object serve repeated polls.
  const int endedBefore = events_.ended;
  const auto start = Steady::now();
  cycle_.CrawlBtnClick();
  bool fetching = true;
  while (events_.ended == endedBefore) {
    loop.waitForWork(Steady::now() + std::chrono::milliseconds(50));
    const auto before = Steady::now();
    loop.processMessages();
    const auto after = Steady::now();
    timing.dispatches.push_back(std::chrono::duration<double>(after - before).count());
    // lastBody is taken at the end of the first dispatch after which nothing is in flight, so its
    // resolution is one dispatch.
    if (fetching && cycle_.inFlight() == 0) {
      fetching = false;
      timing.lastBody = std::chrono::duration<double>(after - start).count();
    }
  }
  timing.whole = std::chrono::duration<double>(Steady::now() - start).count();
  return timing;
}

}  // namespace wendrel::bench
