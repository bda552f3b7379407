// A feed's answer comes from a stranger: any bytes must go through the poll's store job (root check,
// normalising, the sheet, the store) into an article file without a crash, a hang or a leak, and
// leave either a file that parses or the file that was there. Topics are matched against any headline.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/poll/feed_store_job.h"
#include "app/poll/topics.h"
#include "platform/file_replace.h"
#include "xml/obj_model.h"

namespace {

// The folder the stored files go to, removed when the run ends.
struct ScratchFolder {
  ScratchFolder() : path(std::filesystem::temp_directory_path() / ("wendrel-poll-fuzz-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(path);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  const std::filesystem::path path;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace wendrel;
  using namespace wendrel::app;
  static const SystemClock clock;
  static const FixedTimeZone zone(std::chrono::hours{1});
  static const FeedDates dates(clock, zone);
  static const ScratchFolder scratch;
  const std::filesystem::path& folder = scratch.path;
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  // The first line is a topic list (topics split at "|"); the rest is a headline.
  const std::size_t lineEnd = input.find('\n');
  std::vector<Topic> topics;
  std::string_view topicText = input.substr(0, lineEnd == std::string_view::npos ? 0 : lineEnd);
  for (std::size_t bar; !topicText.empty();
       topicText.remove_prefix(bar == std::string_view::npos ? topicText.size() : bar + 1)) {
    bar = topicText.find('|');
    topics.push_back({std::string(topicText.substr(0, bar)), (topicText.size() % 2) == 0});
  }
  TopicAlerts alerts;
  CompareTopic(topics, input, input.substr(size / 2), alerts);

  StoreJob job;
  job.body = std::string(input);
  job.articleFile = folder / "feed.xml";
  job.limit = {size % 2 == 0, 24};
  job.normalise.podTypes = {".mp3"};
  StoreJobResult result = RunStoreJob(std::move(job), dates, platform::RealDisk());
  if (result.status == FeedStatus::Stored) {
    const std::string stored = platform::ReadFileBytes(folder / "feed.xml");
    xml::TXpObjModel model;
    model.SetLoadExternalEntities(false);
    if (!model.LoadMemory(stored.data(), stored.size())) __builtin_trap();
  }
  return 0;
}
