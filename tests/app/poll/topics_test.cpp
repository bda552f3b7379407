#include "app/poll/topics.h"

#include <gtest/gtest.h>

#include <ostream>

#include "xml/obj_model.h"

namespace wendrel::app {
namespace {

TEST(TopicListTest, TextIsLowerCasedOrMarkedByTheCaseAttribute) {
  const std::string list =
      "<rss><channel><category><title>T</title>"
      "<item><title>a</title><topic case=\"False\">Wendrel ÜBER</topic></item>"
      "<item><title>b</title><topic case=\"True\">NASA</topic></item>"
      "<item><title>c</title><topic case=\"yes\">Mixed Case</topic></item>"
      "</category></channel></rss>";
  xml::TXpObjModel model;
  ASSERT_TRUE(model.LoadMemory(list.data(), list.size()));
  EXPECT_EQ(CreateTopicList(model.Document()),
            (std::vector<Topic>{{"wendrel über", false}, {"NASA", true}, {"Mixed Case", false}}));
}

TEST(TopicListTest, TopicsThatIgnoreCaseHitCapitalsOfEveryScript) {
  const std::string list =
      "<rss><channel><category><title>T</title>"
      "<item><title>a</title><topic case=\"False\">ЁЛКИ</topic></item>"
      "<item><title>b</title><topic case=\"False\">ΟΔΌΣ</topic></item>"
      "<item><title>c</title><topic case=\"True\">ЁЛКИ</topic></item>"
      "</category></channel></rss>";
  xml::TXpObjModel model;
  ASSERT_TRUE(model.LoadMemory(list.data(), list.size()));
  TopicAlerts alerts;
  EXPECT_TRUE(CompareTopic(CreateTopicList(model.Document()), "Ёлки в парке", "Новая οδός", alerts));
  EXPECT_EQ(alerts.hintLines(), (std::vector<std::string>{"ёлки", "οδόσ"}));
}

struct MatchCase {
  const char* name;
  std::vector<Topic> topics;
  std::vector<std::pair<std::string, std::string>> headlines;  // title, description
  std::vector<std::string> hintLines;
  std::vector<LookUpEntry> lookUps;
};

void PrintTo(const MatchCase& c, std::ostream* out) { *out << c.name; }

class TopicMatchTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(TopicMatchTest, HitsAreAnnouncedOnceWithTheirLookUps) {
  const MatchCase& c = GetParam();
  TopicAlerts alerts;
  for (const auto& [title, description] : c.headlines) CompareTopic(c.topics, title, description, alerts);
  EXPECT_EQ(alerts.hintLines(), c.hintLines);
  EXPECT_EQ(alerts.lookUps(), c.lookUps);
  EXPECT_EQ(alerts.imageIndex(), c.hintLines.empty() ? -1 : kTopicHitImage);
}

const MatchCase kMatchCases[] = {
    {"TwoWordsInAnyOrderAndCaseAddNoLookUp", {{"rates bank", false}}, {{"Bank holds RATES", ""}}, {"rates bank"}, {}},
    {"TwoWordsNeedBoth", {{"rates bank", false}}, {{"Bank holiday", "nothing else"}}, {}, {}},
    {"ExactPhraseMatchesOnlyThePhrase",
     {{"\"central bank\"", false}},
     {{"Bank central", ""}, {"The central bank acts", ""}, {"central bank again", ""}},
     {"central bank"},
     {{"Look up : central bank", "central bank", 0}}},
    {"CaseSensitiveCapitalsMissLowerCase", {{"NASA", true}}, {{"nasa launch", ""}}, {}, {}},
    {"CaseSensitiveLookUpHasTag1",
     {{"NASA", true}},
     {{"A NASA launch", ""}},
     {"NASA"},
     {{"Look up : NASA", "NASA", 1}}},
    {"SeventhWordStaysWithTheSixth",
     {{"a b c d e f g", false}},
     {{"a b c d e g f", ""}, {"a b c d e f g", ""}},
     {"a b c d e f g"},
     {}},
    {"SameTopicTwiceAddsOneLineAndOneLookUp",
     {{"storm", false}},
     {{"Storm warning", ""}, {"Storm passes", ""}},
     {"storm"},
     {{"Look up : storm", "storm", 0}}},
    {"CaseInsensitiveAfterCaseSensitiveUsesTheLowerSubject",
     {{"Storm", true}, {"warning", false}},
     {{"STORM WARNING", ""}},
     {"warning"},
     {{"Look up : warning", "warning", 0}}},
    {"DescriptionCounts",
     {{"flood", false}},
     {{"Weather", "Flood expected"}},
     {"flood"},
     {{"Look up : flood", "flood", 0}}},
    {"TopicInsideAnAnnouncedOneIsAnnouncedToo",
     {{"smart", false}, {"art", false}},
     {{"Smart art", ""}},
     {"smart", "art"},
     {{"Look up : smart", "smart", 0}, {"Look up : art", "art", 0}}},
    {"TopicInsideTheProgramNameIsAnnounced",
     {{"end", false}},
     {{"Wendrel news", ""}},
     {"end"},
     {{"Look up : end", "end", 0}}},
    {"LatinCapitalsAreLowerCased", {{"über", false}}, {{"Über alles", ""}}, {"über"}, {{"Look up : über", "über", 0}}},
    {"EmptyTopicsMatchNothing", {{"", false}, {"\"", false}, {"\"\"", false}}, {{"Anything", ""}}, {}, {}},
};

INSTANTIATE_TEST_SUITE_P(Topics, TopicMatchTest, ::testing::ValuesIn(kMatchCases),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST(TopicAlertsTest, ResetAnnouncesTheSameTopicAfresh) {
  TopicAlerts alerts;
  const std::vector<Topic> topics{{"storm", false}};
  CompareTopic(topics, "Storm", "", alerts);
  alerts.Reset();
  EXPECT_TRUE(alerts.hintLines().empty());
  EXPECT_EQ(alerts.imageIndex(), -1);
  CompareTopic(topics, "Storm", "", alerts);
  EXPECT_EQ(alerts.hintLines(), std::vector<std::string>{"storm"});
  EXPECT_EQ(alerts.lookUps().size(), 1u);
}

}  // namespace
}  // namespace wendrel::app
