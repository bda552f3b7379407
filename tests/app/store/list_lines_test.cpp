/*
 * Tests the topic-list edits: AddTopic, EditTopic, NMRenamePublisherClick and NMUnsubscribeClick
 * on a topic node, and undo right after an add. Each edit gets a ListEdit that bundles the list
 * file, a freshly loaded tree, the list kind, the network-client flag and the UI callbacks. The
 * fixture's UI confirms every question. Its topic dialog records the caption, button and values it
 * was shown, then returns answer_ or cancels when answer_ is empty. Topics() reloads the file so
 * each check sees what was actually saved.
 */
#include "app/store/list_lines.h"

#include <gtest/gtest.h>

#include "app/store/content_children.h"
#include "app/store/list_undo.h"
#include "tests/app/store/list_samples.h"
#include "tests/support/temp_folder.h"
#include "xml/element.h"
#include "xml/obj_model.h"
#include "xml/utf8_text.h"

namespace wendrel::app {
namespace {

using testsupport::TempFolder;

// Topic tree of the sample: 0 Watch, 1 Linux, 2 Exact.
class TopicEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.Write("topics.xml", testing::kTopicList);
    ui_.confirm = [](std::string_view) { return true; };
    // Stores the caption and button as "caption/button" and copies the incoming values before
    // overwriting them, so tests can check what the dialog was opened with.
    ui_.editTopic = [this](TopicValues& values, std::string_view caption, std::string_view button) {
      dialog_ = std::string(caption) + "/" + std::string(button);
      shown_ = values;
      // An empty answer_ makes the dialog report a cancel and leaves values untouched.
      if (!answer_) return false;
      values = *answer_;
      return true;
    };
  }

  // Makes the dialog answer with the same topic and reloads the tree first, because each earlier
  // edit rewrote the file. The network-client flag is false.
  EditOutcome Add(std::optional<int> selected, TopicValues topic) {
    answer_ = topic;
    ListTree tree = list_.LoadTree(0);
    ListEdit edit{list_, tree, ListKind::Topics, false, ui_};
    return AddTopic(edit, selected, topic);
  }

  // The topic tree as "title~case:phrase" per topic, "[" and "]" around a category's entries.
  std::string Topics() {
    ListTree tree = list_.LoadTree(0);
    // Indexes these elements with the tree's node indexes, which relies on both following the same
    // order.
    std::vector<xml::TXpElement*> elements = ListTreeElements(list_.dom().Document());
    std::string topics;
    for (int i = 0; i < tree.size(); ++i) {
      const xml::TXpElement& entry = *elements[static_cast<std::size_t>(i)];
      if (tree.node(i).IsCategory()) {
        topics += tree.node(i).text + ":";
        continue;
      }
      // The second content child of an item is the topic element, after the title.
      auto* match = static_cast<xml::TXpElement*>(ContentChild(entry, 2));
      // The attribute name is a UTF-16 literal and the value is converted to UTF-8 for the string.
      topics += " " + tree.node(i).text + "~" + xml::XpToUtf8(match->GetAttribute(u"case")) + ":" + NodeText(*match);
    }
    return topics;
  }

  TempFolder folder_;
  ListFile list_{folder_ / "topics.xml"};
  ListEditUi ui_;
  std::optional<TopicValues> answer_;
  TopicValues shown_;
  std::string dialog_;
};

TEST_F(TopicEditTest, AddTopicGoesFirstUnderACategoryOrBeforeTheSelectedTopic) {
  // Selecting category 0 places the new topic first inside Watch.
  EXPECT_EQ(Add(0, {"first", true, false}).status, EditStatus::Saved);
  EXPECT_EQ(dialog_, "Add Topic/Add Topic");
  EXPECT_EQ(Topics(), "Watch: first~True:first Linux~False:linux kernel Exact~True:\"Free Software\"");
  // After the first add, index 3 is Exact, so the topic goes just before it. An exact phrase that
  // already carries quotes keeps a single pair.
  EXPECT_EQ(Add(3, {"\"two words\"", false, true}).status, EditStatus::Saved);
  EXPECT_EQ(Topics(),
            "Watch: first~True:first Linux~False:linux kernel \"two words\"~False:\"two words\" "
            "Exact~True:\"Free Software\"");
  // With no selection the topic goes first in the first category. A non-exact phrase keeps inner
  // quotes as typed and gets no outer ones.
  EXPECT_EQ(Add(std::nullopt, {"plain \"quoted\" inside", false, false}).status, EditStatus::Saved);
  EXPECT_EQ(Topics().rfind("Watch: plain \"quoted\" inside~False:plain \"quoted\" inside first~True:first", 0), 0u)
      << Topics();
}

// A category holding only its title gets the new topic after the title.
TEST_F(TopicEditTest, TopicForACategoryHoldingOnlyItsTitleIsAppended) {
  folder_.Write("topics.xml", "<rss><channel><category><title>Watch</title></category></channel></rss>");
  EXPECT_EQ(Add(0, {"solo", false, false}).status, EditStatus::Saved);
  EXPECT_EQ(Topics(), "Watch: solo~False:solo");
}

TEST_F(TopicEditTest, EmptyOrCancelledTopicWritesNothing) {
  // An empty phrase returns Unchanged rather than Cancelled.
  EXPECT_EQ(Add(1, {"", false, false}).status, EditStatus::Unchanged);
  answer_.reset();
  ListTree tree = list_.LoadTree(0);
  ListEdit edit{list_, tree, ListKind::Topics, false, ui_};
  TopicValues topic{"kept from last time", false, false};
  EXPECT_EQ(AddTopic(edit, 1, topic).status, EditStatus::Cancelled);
  EXPECT_EQ(folder_.Read("topics.xml"), testing::kTopicList);
  // The listing shows that neither the empty nor the cancelled add left a backup file.
  EXPECT_EQ(folder_.Listing(), "topics.xml;");
}

TEST_F(TopicEditTest, UndoRightAfterAddTopicTakesBackOnlyThatTopic) {
  ListTree tree = list_.LoadTree(0);
  ListEdit edit{list_, tree, ListKind::Topics, false, ui_};
  // Deletes Linux and saves, so that undo can be checked to go back only as far as this state.
  ASSERT_EQ(NMUnsubscribeClick(edit, 1).status, EditStatus::Saved);
  std::string afterDelete = Topics();
  ASSERT_EQ(Add(1, {"new", false, false}).status, EditStatus::Saved);

  // The " : Topics : " caption sends the undo to the topic list. The feed file is never written in
  // this fixture.
  UndoRequest undo{" : Topics : ", false, nullptr, [](std::string_view) { return true; }};
  ListFile feeds(folder_ / "wendrel.xml");
  EXPECT_EQ(MUndoClick(undo, feeds, list_), UndoOutcome::Restored);
  EXPECT_EQ(Topics(), afterDelete) << "the deleted topic stays deleted";
}

// Covers the CDATA terminator, split and repeated, and non-ASCII text. Every byte written must be
// below 0x80 and the phrase must read back unchanged.
TEST_F(TopicEditTest, PhrasesWithCDataEndAndAccentsSurviveARoundTrip) {
  const std::string phrases[] = {"a]]>b", "Zürich", "]]>", "日本 ]]]]> €"};
  for (const std::string& phrase : phrases) {
    folder_.Write("topics.xml", testing::kTopicList);
    ASSERT_EQ(Add(0, {phrase, true, false}).status, EditStatus::Saved) << phrase;
    std::string text = folder_.Read("topics.xml");
    for (const char c : text)
      ASSERT_LT(static_cast<unsigned char>(c), 0x80) << phrase << " written as ASCII:\n" << text;
    EXPECT_TRUE(ValidTopicSource(folder_ / "topics.xml")) << text;
    // Compares 7 characters of "Watch: ", then the phrase twice, "~True:" and one space, which is
    // 14 plus twice the byte length. For "]]>" that is 20 characters.
    EXPECT_EQ(Topics().substr(0, 8 + 2 * phrase.size() + 6), "Watch: " + phrase + "~True:" + phrase + " ") << text;
  }
}

TEST_F(TopicEditTest, EditTopicShowsTheStoredTopicAndReplacesItInPlace) {
  ASSERT_EQ(Add(0, {"Free Software", true, true}).status, EditStatus::Saved);
  answer_ = TopicValues{"Open Source", false, true};
  ListTree tree = list_.LoadTree(0);
  ListEdit edit{list_, tree, ListKind::Topics, false, ui_};
  TopicValues topic{"left over", false, false};
  // On a topic node this opens the Edit Topic dialog with a Save Edit button. The dialog shows the
  // stored phrase without its quotes and with the exact mark set.
  EXPECT_EQ(NMRenamePublisherClick(edit, 1, "/nonexistent", topic).status, EditStatus::Saved);
  EXPECT_EQ(dialog_, "Edit Topic/Save Edit");
  EXPECT_EQ(shown_.phrase, "Free Software");
  EXPECT_TRUE(shown_.caseSensitive);
  EXPECT_TRUE(shown_.exactPhrase);
  EXPECT_EQ(Topics(),
            "Watch: \"Open Source\"~False:\"Open Source\" Linux~False:linux kernel Exact~True:\"Free Software\"");

  // A phrase emptied in the dialog keeps the topic as it was.
  answer_ = TopicValues{"", false, false};
  tree = list_.LoadTree(0);
  ListEdit emptied{list_, tree, ListKind::Topics, false, ui_};
  EXPECT_EQ(EditTopic(emptied, 1, topic).status, EditStatus::Unchanged);
  EXPECT_EQ(Topics(),
            "Watch: \"Open Source\"~False:\"Open Source\" Linux~False:linux kernel Exact~True:\"Free Software\"");

  // An unquoted topic opens without the exact mark, whatever the last dialog held.
  answer_.reset();
  tree = list_.LoadTree(0);
  ListEdit again{list_, tree, ListKind::Topics, false, ui_};
  // Node 2 is Linux. The dialog shows "Linux" and no exact mark even though the topic passed in
  // still holds older values.
  EXPECT_EQ(EditTopic(again, 2, topic).status, EditStatus::Cancelled);
  EXPECT_EQ(shown_.phrase, "Linux");
  EXPECT_FALSE(shown_.exactPhrase);
}

}  // namespace
}  // namespace wendrel::app
