#include "app/poll/topics.h"

#include "app/store/content_children.h"
#include "platform/text_kit.h"
#include "xml/document.h"
#include "xml/element.h"

namespace wendrel::app {

namespace {

// At most this many words are told apart; the last keeps whatever remains.
constexpr int kMaxTopicWords = 6;

// The words of a topic: each split off at its first blank, as long as that blank is not the first
// character of what remains.
std::vector<std::string_view> TopicWords(std::string_view topic) {
  std::vector<std::string_view> words;
  std::string_view rest = topic;
  while (static_cast<int>(words.size()) < kMaxTopicWords - 1) {
    std::size_t blank = rest.find(' ');
    if (blank == std::string_view::npos || blank == 0) break;
    words.push_back(rest.substr(0, blank));
    rest.remove_prefix(blank + 1);
  }
  words.push_back(rest);
  std::erase_if(words, [](std::string_view word) { return word.empty(); });
  return words;
}

}  // namespace

std::vector<Topic> CreateTopicList(const xml::TXpDocument& topicList) {
  std::vector<Topic> topics;
  auto items = topicList.GetElementsByTagName(u"item");
  for (const auto& node : *items) {
    xml::TXpNode* topicNode = ContentChild(*node, 2);
    if (!topicNode) continue;
    Topic topic{NodeText(*topicNode), false};
    if (topicNode->NodeType() == xml::ELEMENT_NODE) {
      std::u16string matchCase = static_cast<xml::TXpElement*>(topicNode)->GetAttribute(u"case");
      if (matchCase == u"False") topic.text = platform::FoldCase(topic.text);
      topic.caseSensitive = matchCase == u"True";
    }
    topics.push_back(std::move(topic));
  }
  return topics;
}

void TopicAlerts::Announce(const std::string& topic, bool caseSensitive, bool lookUp) {
  imageIndex_ = kTopicHitImage;
  // A set of the topics announced, not a search of the hint text: "art" is announced after "smart".
  if (!announced_.insert(topic).second) return;
  hintLines_.push_back(topic);
  if (lookUp) lookUps_.push_back({std::string(kLookUpCaption) + topic, topic, caseSensitive ? 1 : 0});
}

void TopicAlerts::Reset() { *this = TopicAlerts(); }

bool CompareTopic(const std::vector<Topic>& topics, std::string_view title, std::string_view description,
                  TopicAlerts& alerts) {
  const std::string subject = std::string(title) + " " + std::string(description);
  const std::string foldedSubject = platform::FoldCase(subject);
  bool hit = false;
  for (const Topic& topic : topics) {
    const std::string& searched = topic.caseSensitive ? subject : foldedSubject;
    std::string_view text = topic.text;
    std::vector<std::string_view> words = TopicWords(text);
    if (!text.empty() && text.front() == '"') {
      text = text.size() >= 2 ? text.substr(1, text.size() - 2) : std::string_view();
      words = {text};
    }
    // An empty topic would be found in every headline.
    if (words.empty() || words.front().empty()) continue;
    bool found = true;
    for (std::string_view word : words) found = found && searched.find(word) != std::string::npos;
    if (!found) continue;
    hit = true;
    alerts.Announce(std::string(text), topic.caseSensitive, words.size() == 1);
  }
  return hit;
}

}  // namespace wendrel::app
