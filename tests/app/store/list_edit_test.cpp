/*
 * Tests the list-edit commands (delete, add category, rename or edit, and drag and drop) on a feed
 * list whose titles repeat. Each run loads the list file into a ListFile and a ListTree, connects
 * a ScriptedUser's canned answers through a ListEditUi, builds a ListEdit and calls one command.
 * The saved file and its .bak backup are then read back as compact outlines. Further tests cover
 * refusals and cancellations, network-client limits, the feed dialog and its article file, a save
 * on a full disk, and a tree that no longer matches its list file.
 */
#include "app/store/list_edit.h"

#include <deque>

#include <gtest/gtest.h>

#include "app/store/content_children.h"
#include "app/store/list_undo.h"
#include "tests/app/store/full_disk.h"
#include "tests/app/store/list_samples.h"
#include "tests/support/temp_folder.h"
#include "xml/document.h"
#include "xml/element.h"
#include "xml/obj_model.h"
#include "xml/utf8_text.h"

namespace wendrel::app {
namespace {

using testing::FullDisk;
using testsupport::TempFolder;

// Two categories titled News, each with a feed titled Daily; the first also holds Sport.
// Tree: 0 News, 1 Daily (a), 2 Sport, 3 Scores, 4 News, 5 Daily (b).
constexpr std::string_view kTwinList = R"xml(<?xml version="1.0" encoding="iso-8859-1"?>
<rss version="2.0">
<channel>
 <category>
  <title><![CDATA[News]]></title>
  <item>
   <title><![CDATA[Daily]]></title>
   <xmlurl count="(0)" stale="2" period="1"><![CDATA[http://a/]]></xmlurl>
  </item>
  <category>
   <title><![CDATA[Sport]]></title>
   <item>
    <title><![CDATA[Scores]]></title>
    <xmlurl count="(0)" stale="2" period="1"><![CDATA[http://s/]]></xmlurl>
   </item>
  </category>
 </category>
 <category>
  <title><![CDATA[News]]></title>
  <item>
   <title><![CDATA[Daily]]></title>
   <xmlurl count="(0)" stale="5" period="2"><![CDATA[http://b/]]></xmlurl>
  </item>
 </category>
</channel>
</rss>
)xml";
// This is what EntriesOutline yields for kTwinList; untouched files and backups are compared
// against it.
constexpr std::string_view kTwinOutline = "News[Daily=a,Sport[Scores=s]],News[Daily=b]";

// The list as nested titles: a category as Title[entries], a feed as Title=host, a topic as Title~case.
std::string EntriesOutline(const xml::TXpNode& parent) {
  std::string outline;
  for (const auto& child : parent.ChildNodes()) {
    // Text and other non-element nodes are skipped. Among elements, only category and item add to
    // the outline.
    if (child->NodeType() != xml::ELEMENT_NODE) continue;
    std::string entry;
    if (child->NodeName() == u"category") {
      // Index 1 picks the title in this list's layout, and the category's own children are
      // outlined recursively inside brackets.
      entry = ChildText(*child, 1) + "[" + EntriesOutline(*child) + "]";
    } else if (child->NodeName() == u"item") {
      entry = ChildText(*child, 1);
      if (auto* url = static_cast<xml::TXpElement*>(ContentChild(*child, 2)); url && url->NodeName() == u"xmlurl") {
        std::string address = NodeText(*url);
        entry += "=" + address.substr(7, address.size() - 8);
      } else if (url) {
        // A second child that is not xmlurl is treated as a topic and shown with its case
        // attribute and its text.
        entry += "~" + xml::XpToUtf8(url->GetAttribute(u"case")) + ":" + NodeText(*url);
      }
    } else {
      continue;
    }
    // Entries are joined with commas, with no leading comma.
    outline += (outline.empty() ? "" : ",") + entry;
  }
  return outline;
}

std::string FileOutline(const std::filesystem::path& file) {
  xml::TXpObjModel model;
  std::string text = ReadFileBytes(file);
  // A file that does not parse, or has no root element, yields a marker string, so the comparison
  // fails with a readable value rather than dereferencing null.
  if (!model.LoadMemory(text.data(), text.size()) || !model.GetDocumentElement()) return "(does not parse)";
  return EntriesOutline(*model.GetDocumentElement()->FindElement(u"channel"));
}

// Scripted answers and the messages shown.
struct ScriptedUser {
  // Every confirm question gets this answer.
  bool yes = true;
  // Every input box returns this value; nullopt acts as a cancelled box.
  std::optional<std::string> input;
  // This is the answer to where a dropped category goes.
  CategoryLevel level = CategoryLevel::Sub;
  // When set, this may change the feed dialog's values; when empty, the dialog returns them
  // untouched.
  std::function<void(FeedEditValues&)> feedEdit;
  std::optional<TopicValues> topicAnswer;  // none: the topic dialog is closed without accepting
  // Every message and question is recorded here in order, and presets records the preset text of
  // each input box.
  std::vector<std::string> shown;
  std::vector<std::string> presets;
  // This keeps the values the topic dialog was opened with.
  TopicValues topicShown;

  // The lambdas capture this, so the ScriptedUser must outlive the returned ListEditUi.
  ListEditUi Ui() {
    ListEditUi ui;
    ui.showMessage = [this](std::string_view message) { shown.emplace_back(message); };
    ui.confirm = [this](std::string_view question) {
      shown.emplace_back(question);
      return yes;
    };
    ui.inputBox = [this](std::string_view, std::string_view, std::string_view preset) {
      presets.emplace_back(preset);
      return input;
    };
    ui.chooseCategoryLevel = [this] { return level; };
    ui.editFeed = [this](FeedEditValues& values) {
      if (feedEdit) feedEdit(values);
    };
    ui.editTopic = [this](TopicValues& values, std::string_view caption, std::string_view button) {
      shown.push_back(std::string(caption) + "/" + std::string(button));
      topicShown = values;
      if (!topicAnswer) return false;
      values = *topicAnswer;
      return true;
    };
    return ui;
  }
};

class ListEditTest : public ::testing::Test {
 protected:
  void SetUp() override { folder_.Write("wendrel.xml", kTwinList); }

  EditOutcome Run(const std::function<EditOutcome(const ListEdit&)>& command, bool networkClient = false,
                  ListKind kind = ListKind::Feeds) {
    // Each run loads the file afresh, so a command sees whatever the previous run saved.
    ListFile list(folder_ / "wendrel.xml");
    ListTree tree = list.LoadTree(0);
    ListEditUi ui = user_.Ui();
    ListEdit edit{list, tree, kind, networkClient, ui};
    return command(edit);
  }
  std::string Outline() const { return FileOutline(folder_ / "wendrel.xml"); }
  std::string BackupOutline() const { return FileOutline(folder_ / "wendrel.bak"); }

  TempFolder folder_;
  ScriptedUser user_;
};

// One table row: answers sets up the user, command runs on kTwinList, and outline, selectIndex and
// collectOpenNodes are the expected file and outcome.
struct CommandCase {
  const char* name;
  std::function<void(ScriptedUser&)> answers;
  std::function<EditOutcome(const ListEdit&)> command;
  std::string outline;
  int selectIndex;
  bool collectOpenNodes;
};

TEST_F(ListEditTest, EachCommandActsOnItsOwnEntryWhenTitlesRepeat) {
  // say, level and drop build the answer and command parts of a row. drop takes node indices of
  // the tree listed above kTwinList.
  auto say = [](std::optional<std::string> input) { return [input](ScriptedUser& user) { user.input = input; }; };
  auto level = [](CategoryLevel chosen) { return [chosen](ScriptedUser& user) { user.level = chosen; }; };
  auto drop = [](int dragged, int target) {
    return [=](const ListEdit& edit) { return SourceViewDragDrop(edit, dragged, target); };
  };
  auto none = [](ScriptedUser&) {};
  // Indices follow that tree order, so 1 is Daily (a) and 5 is Daily (b). Every row checks that
  // the entry at the given index is changed, not the first one with the same title. The expected
  // selection follows the change: deleting feed 5 selects its category 4, and deleting feed 1
  // selects 0.
  const CommandCase cases[] = {
      {"delete first feed", none, [](const ListEdit& e) { return NMUnsubscribeClick(e, 1); },
       "News[Sport[Scores=s]],News[Daily=b]", 0, true},
      {"delete second feed", none, [](const ListEdit& e) { return NMUnsubscribeClick(e, 5); },
       "News[Daily=a,Sport[Scores=s]],News[]", 4, true},
      {"delete second category", none, [](const ListEdit& e) { return NMUnsubscribeClick(e, 4); },
       "News[Daily=a,Sport[Scores=s]]", 3, false},
      {"add category before second", say("World"), [](const ListEdit& e) { return NMAddCategoryClick(e, 4); },
       "News[Daily=a,Sport[Scores=s]],World[],News[Daily=b]", 4, true},
      {"add category beside second feed", say("World"), [](const ListEdit& e) { return NMAddCategoryClick(e, 5); },
       "News[Daily=a,Sport[Scores=s]],News[Daily=b,World[]]", 5, true},
      {"add category at top level", say("World"), [](const ListEdit& e) { return NMAddCategoryClick(e, std::nullopt); },
       "News[Daily=a,Sport[Scores=s]],News[Daily=b],World[]", -1, true},
      {"rename second category", say("Later"),
       [](const ListEdit& e) {
         TopicValues unused;
         return NMRenamePublisherClick(e, 4, "/nonexistent", unused);
       },
       "News[Daily=a,Sport[Scores=s]],Later[Daily=b]", 4, true},
      {"drop first feed on second category", none, drop(1, 4), "News[Sport[Scores=s]],News[Daily=a,Daily=b]", 3, true},
      {"drop second feed on first feed", none, drop(5, 1), "News[Daily=b,Daily=a,Sport[Scores=s]],News[]", 1, true},
      {"drop feed on category puts it first", none, drop(3, 4), "News[Daily=a,Sport[]],News[Scores=s,Daily=b]", 3,
       true},
      {"drop first category into later feed of same title", level(CategoryLevel::Sub), drop(0, 5),
       "News[News[Daily=a,Sport[Scores=s]],Daily=b]", 4, true},
      {"drop first category under second", level(CategoryLevel::Sub), drop(2, 4),
       "News[Daily=a],News[Daily=b,Sport[Scores=s]]", 3, true},
      {"drop category beside the other", level(CategoryLevel::Same), drop(4, 0),
       "News[Daily=b],News[Daily=a,Sport[Scores=s]]", 0, true},
  };
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Rewriting the file and removing the backup gives each row kTwinList as its start, and
    // ensures the backup check sees only this row's backup.
    folder_.Write("wendrel.xml", kTwinList);
    std::filesystem::remove(folder_ / "wendrel.bak");
    // Assigning a fresh ScriptedUser keeps the same object, so lambdas that captured this still
    // point at it.
    user_ = ScriptedUser();
    c.answers(user_);
    EditOutcome outcome = Run(c.command);
    EXPECT_EQ(outcome.status, EditStatus::Saved);
    EXPECT_EQ(Outline(), c.outline);
    // A backup equal to the original outline shows that the list was copied before the change was
    // written.
    EXPECT_EQ(BackupOutline(), kTwinOutline) << "backed up before the change";
    EXPECT_EQ(outcome.selectIndex, c.selectIndex);
    EXPECT_EQ(outcome.collectOpenNodes, c.collectOpenNodes);
  }
}

TEST_F(ListEditTest, TitleBoxesArePresetWithTheEntrysOwnTitle) {
  // With input nullopt every box is cancelled, so only the presets are recorded.
  user_.input.reset();
  TopicValues unused;
  Run([](const ListEdit& e) { return NMAddCategoryClick(e, 5); });
  Run([](const ListEdit& e) { return NMAddCategoryClick(e, std::nullopt); });
  Run([&](const ListEdit& e) { return NMRenamePublisherClick(e, 2, "/nonexistent", unused); });
  // Adding beside feed 5 presets its own title "Daily", adding at top level presets nothing, and
  // renaming node 2 presets "Sport".
  EXPECT_EQ(user_.presets, (std::vector<std::string>{"Daily", "", "Sport"}));
}

TEST_F(ListEditTest, DeleteAsksWithTheKindOfEntry) {
  // Every confirmation is refused, so each delete ends Cancelled and the file stays as kTwinList.
  user_.yes = false;
  EXPECT_EQ(Run([](const ListEdit& e) { return NMUnsubscribeClick(e, 4); }).status, EditStatus::Cancelled);
  EXPECT_EQ(Run([](const ListEdit& e) { return NMUnsubscribeClick(e, 5); }).status, EditStatus::Cancelled);
  // The same node 5 under ListKind::Topics changes the word in the question from Feed to Topic.
  EXPECT_EQ(Run([](const ListEdit& e) { return NMUnsubscribeClick(e, 5); }, false, ListKind::Topics).status,
            EditStatus::Cancelled);
  EXPECT_EQ(user_.shown, (std::vector<std::string>{"Are you sure you want to Delete this Category?",
                                                   "Are you sure you want to Delete this Feed?",
                                                   "Are you sure you want to Delete this Topic?"}));
  EXPECT_EQ(Outline(), kTwinOutline);
}

TEST_F(ListEditTest, RefusedOrFruitlessEditsLeaveTheListAsItWas) {
  struct Case {
    const char* name;
    std::function<void(ScriptedUser&)> answers;
    std::function<EditOutcome(const ListEdit&)> command;
    EditStatus status;
    std::string message;
  } cases[] = {
      {"category into its own sub-category", [](ScriptedUser&) {},
       [](const ListEdit& e) { return SourceViewDragDrop(e, 0, 3); }, EditStatus::Refused,
       "You cannot drag a Catagory into itself."},
      {"same level onto a feed", [](ScriptedUser& u) { u.level = CategoryLevel::Same; },
       [](const ListEdit& e) { return SourceViewDragDrop(e, 4, 1); }, EditStatus::Refused,
       "Category must have at least one Item."},
      {"same level level cancelled", [](ScriptedUser& u) { u.level = CategoryLevel::Cancel; },
       [](const ListEdit& e) { return SourceViewDragDrop(e, 4, 0); }, EditStatus::Cancelled, ""},
      {"dropped on itself", [](ScriptedUser&) {}, [](const ListEdit& e) { return SourceViewDragDrop(e, 1, 1); },
       EditStatus::Cancelled, ""},
      {"dropped on no node", [](ScriptedUser&) {},
       [](const ListEdit& e) { return SourceViewDragDrop(e, 1, std::nullopt); }, EditStatus::Cancelled, ""},
      {"rename to the same title", [](ScriptedUser& u) { u.input = "News"; },
       [](const ListEdit& e) {
         TopicValues unused;
         return NMRenamePublisherClick(e, 4, "/nonexistent", unused);
       },
       EditStatus::Unchanged, ""},
      {"rename to nothing", [](ScriptedUser& u) { u.input = ""; },
       [](const ListEdit& e) {
         TopicValues unused;
         return NMRenamePublisherClick(e, 4, "/nonexistent", unused);
       },
       EditStatus::Unchanged, ""},
      {"add category cancelled", [](ScriptedUser& u) { u.input.reset(); },
       [](const ListEdit& e) { return NMAddCategoryClick(e, 0); }, EditStatus::Cancelled, ""},
  };
  // Each case must leave the file byte for byte as written, and its last message shown ("" if
  // none) must match.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    user_ = ScriptedUser();
    c.answers(user_);
    EXPECT_EQ(Run(c.command).status, c.status);
    EXPECT_EQ(folder_.Read("wendrel.xml"), kTwinList);
    EXPECT_EQ(user_.shown.empty() ? "" : user_.shown.back(), c.message);
  }
}

TEST_F(ListEditTest, NetworkClientMayNotEditTheFeedList) {
  TopicValues topic;
  struct Case {
    std::function<EditOutcome(const ListEdit&)> command;
    std::string_view refusal;
  } cases[] = {
      {[](const ListEdit& e) { return NMUnsubscribeClick(e, 1); }, kNetworkClientDeleteRefusal},
      {[](const ListEdit& e) { return NMAddCategoryClick(e, 0); }, kNetworkClientAddRefusal},
      {[&](const ListEdit& e) { return NMRenamePublisherClick(e, 0, "/nonexistent", topic); },
       kNetworkClientRenameRefusal},
      {[&](const ListEdit& e) { return NMRenamePublisherClick(e, 1, "/nonexistent", topic); },
       kNetworkClientRenameRefusal},
      {[](const ListEdit& e) { return SourceViewDragDrop(e, 1, 4); }, kNetworkClientDragRefusal},
  };
  // "World" answers the add and rename boxes, so each refusal comes only from the network-client
  // flag.
  user_.input = "World";
  for (const Case& c : cases) {
    user_.shown.clear();
    // Run's second argument true marks the network client.
    EXPECT_EQ(Run(c.command, true).status, EditStatus::Refused) << c.refusal;
    EXPECT_EQ(user_.shown, std::vector<std::string>{std::string(c.refusal)});
  }
  EXPECT_EQ(folder_.Read("wendrel.xml"), kTwinList);
  // A refused edit must not even create the .bak backup.
  EXPECT_EQ(folder_.Listing(), "wendrel.xml;") << "not even a backup";
  EXPECT_EQ(std::string(kNetworkClientDeleteRefusal),
            "ZaroZuvuraz set up in Enterprise configuration cannot Delete.\r"
            "Please contact your network administrator for more information.");

  // The topic list stays the client's own.
  EXPECT_EQ(Run([](const ListEdit& e) { return NMUnsubscribeClick(e, 1); }, true, ListKind::Topics).status,
            EditStatus::Saved);
}

TEST_F(ListEditTest, EditFeedChangesOnlyItsOwnEntryAndRewritesOnlyALoadedArticleFile) {
  std::filesystem::create_directory(folder_ / "Sites");
  const std::string stored =
      "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<rss version=\"2.0\"><channel><title>B</title>"
      "<item><title>one</title></item></channel></rss>";
  ReplaceFile(folder_ / "Sites" / "b_.xml", stored);
  ReplaceFile(folder_ / "Sites" / "a_.xml", "<rss><channel>damaged");
  FeedEditValues seen;
  // The callback records the values the dialog was opened with, then changes the title and the
  // stale count.
  user_.feedEdit = [&seen](FeedEditValues& values) {
    seen = values;
    values.title = "Second";
    values.stale = "0";
  };
  TopicValues unused;
  EditOutcome outcome = Run([&](const ListEdit& e) { return NMRenamePublisherClick(e, 5, folder_ / "Sites", unused); });
  EXPECT_EQ(outcome.status, EditStatus::Saved);
  // The dialog values come from feed 5 alone: its title, its category's title, its address, and
  // the stale and period attributes of its xmlurl.
  EXPECT_EQ(seen.title, "Daily");
  EXPECT_EQ(seen.parentTitle, "News");
  EXPECT_EQ(seen.address, "http://b/");
  EXPECT_EQ(seen.stale, "5");
  EXPECT_EQ(seen.period, "2");
  EXPECT_EQ(Outline(), "News[Daily=a,Sport[Scores=s]],News[Second=b]");
  std::string list = folder_.Read("wendrel.xml");
  // Only feed b's stale becomes 0. Feed a keeps stale 2 and period 1, although both feeds are
  // titled Daily under News.
  EXPECT_NE(list.find(R"(stale="0" period="2"><![CDATA[http://b/]]>)"), std::string::npos) << list;
  EXPECT_NE(list.find(R"(stale="2" period="1"><![CDATA[http://a/]]>)"), std::string::npos) << list;
  // The loaded article file is rewritten, but its items remain.
  EXPECT_NE(ReadFileBytes(folder_ / "Sites" / "b_.xml").find("<title>one</title>"), std::string::npos);

  // The first feed's article file does not parse, the third has none: neither is written.
  user_.feedEdit = [](FeedEditValues& values) { values.period = "3"; };
  // Node 1's a_.xml does not parse and node 3 has no file. Both edits still save the list but
  // leave the article files untouched.
  EXPECT_EQ(Run([&](const ListEdit& e) { return NMRenamePublisherClick(e, 1, folder_ / "Sites", unused); }).status,
            EditStatus::Saved);
  EXPECT_EQ(Run([&](const ListEdit& e) { return NMRenamePublisherClick(e, 3, folder_ / "Sites", unused); }).status,
            EditStatus::Saved);
  EXPECT_EQ(ReadFileBytes(folder_ / "Sites" / "a_.xml"), "<rss><channel>damaged");
  EXPECT_FALSE(std::filesystem::exists(folder_ / "Sites" / "s_.xml"));

  // With no callback the dialog returns its values untouched, and the edit reports Unchanged.
  user_.feedEdit = nullptr;
  EXPECT_EQ(Run([&](const ListEdit& e) { return NMRenamePublisherClick(e, 1, folder_ / "Sites", unused); }).status,
            EditStatus::Unchanged);
}

TEST_F(ListEditTest, FailedSaveKeepsTheFileAndReloadsTheDocument) {
  ListFile list(folder_ / "wendrel.xml");
  ListTree tree = list.LoadTree(0);
  ListEditUi ui = user_.Ui();
  // A 100-byte disk fails long before the whole list is written.
  FullDisk disk(100);
  // Only the ListFile that saves uses the full disk; the tree comes from an ordinary load.
  ListFile full(folder_ / "wendrel.xml", disk);
  full.Load();
  ListEdit edit{full, tree, ListKind::Feeds, false, ui};
  // Deleting node 5 throws StoreError. The file on disk stays as written, and the document in
  // memory is restored to match the tree.
  EXPECT_THROW(NMUnsubscribeClick(edit, 5), StoreError);
  EXPECT_EQ(folder_.Read("wendrel.xml"), kTwinList);
  EXPECT_EQ(EntriesOutline(*full.dom().GetDocumentElement()->FindElement(u"channel")), kTwinOutline)
      << "the document in memory still matches the tree";
}

TEST_F(ListEditTest, TreeThatNoLongerMatchesItsListIsRefused) {
  ListFile list(folder_ / "wendrel.xml");
  // The tree is taken from kTwinList before the file is replaced by kFeedList and reloaded.
  ListTree stale = list.LoadTree(0);
  folder_.Write("wendrel.xml", testing::kFeedList);
  list.Load();
  ListEditUi ui = user_.Ui();
  ListEdit edit{list, stale, ListKind::Feeds, false, ui};
  // The delete throws because the tree no longer matches the reloaded list, and nothing is
  // written.
  EXPECT_THROW(NMUnsubscribeClick(edit, 5), StoreError);
  EXPECT_EQ(folder_.Read("wendrel.xml"), testing::kFeedList);
}

}  // namespace
}  // namespace wendrel::app
