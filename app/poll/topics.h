#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace wendrel::xml {
class TXpDocument;
}

namespace wendrel::app {

// The tray image that signals a topic hit.
inline constexpr int kTopicHitImage = 6;
inline constexpr std::string_view kLookUpCaption = "Look up : ";

// One standing keyword search of the topic list: its text (case-folded when it ignores case) and
// whether it is matched against the headline as written.
struct Topic {
  std::string text;
  bool caseSensitive = false;

  friend bool operator==(const Topic&, const Topic&) = default;
};

// The topics of the topic list, in document order: the text of each item's topic element, case-folded
// (platform::FoldCase) when its case attribute is "False", matched as written when it is "True".
std::vector<Topic> CreateTopicList(const xml::TXpDocument& topicList);

// A "Look up" command of the tray menu: runs the local search for one topic.
struct LookUpEntry {
  std::string caption;  // "Look up : " + topic
  std::string hint;     // the topic
  int tag = 0;          // 1 for a case-sensitive topic

  friend bool operator==(const LookUpEntry&, const LookUpEntry&) = default;
};

// What the tray shows of the topic hits since the main window was last shown: one hint line per
// topic announced, "Look up" commands for the one-word and exact-phrase topics, the hit image.
class TopicAlerts {
 public:
  const std::vector<std::string>& hintLines() const { return hintLines_; }
  const std::vector<LookUpEntry>& lookUps() const { return lookUps_; }
  // kTopicHitImage after a hit; -1 while there was none.
  int imageIndex() const { return imageIndex_; }

  // Records one hit of a topic; a topic already announced adds no second line or command.
  void Announce(const std::string& topic, bool caseSensitive, bool lookUp);
  // Showing the main window clears the alerts, so that the next hit is announced afresh.
  void Reset();

 private:
  std::vector<std::string> hintLines_;
  std::vector<LookUpEntry> lookUps_;
  std::set<std::string> announced_;
  int imageIndex_ = -1;
};

// Matches one ticker headline against every topic; a topic that ignores case is matched against the
// headline case-folded. A topic of up to six blank-separated words hits when each word occurs in the
// title or description (in any order, also inside longer words); the sixth word keeps the rest of the
// topic; a topic in double quotes is one exact phrase. Answers whether any topic hit.
bool CompareTopic(const std::vector<Topic>& topics, std::string_view title, std::string_view description,
                  TopicAlerts& alerts);

}  // namespace wendrel::app
