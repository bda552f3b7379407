/*
 * Tests the commands that pick a feed or topic list file and save a loaded list under a new name.
 * They run through a RecordingOpmlUi. Its chosen path answers the file dialog, leaving it empty
 * cancels, and its asked and said fields record the dialog's filter or starting path and every
 * message shown. The checks cover four things: a list of the wrong kind is refused, network-client
 * mode refuses feeds but not topics, cancelling writes nothing, and a list that failed to load is
 * never written.
 */
#include "app/store/list_file_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/store/list_samples.h"
#include "tests/app/store/recording_opml_ui.h"
#include "tests/support/temp_folder.h"

namespace wendrel::app {
namespace {

using testsupport::TempFolder;

using Answers = testing::RecordingOpmlUi;

// Writes both sample lists into a fresh temporary folder and loads them, so each test starts with
// in-memory lists that match the files on disk.
class ListFileCommands : public ::testing::Test {
 protected:
  ListFileCommands() {
    folder.Write("wendrel.xml", testing::kFeedList);
    folder.Write("topics.xml", testing::kTopicList);
    feeds.Load();
    topics.Load();
  }

  // Must stay declared before feeds and topics, because their initialisers build paths from it.
  TempFolder folder;
  ListFile feeds{folder / "wendrel.xml"};
  ListFile topics{folder / "topics.xml"};
};

// Each case gives the list kind, the network-client flag and the file picked (nullopt for a
// cancelled dialog). It then gives whether a path comes back, the dialog filter and the single
// expected message. For example, a network client selecting feeds gets the refusal and no dialog
// at all, while one selecting topics is allowed through.
TEST_F(ListFileCommands, SelectingTakesOnlyAListOfItsOwnKind) {
  struct Case {
    ListKind kind;
    bool networkClient;
    std::optional<std::string> chosen;
    bool taken;
    std::string filter;  // "" when no dialog opens
    std::string said;
  } cases[] = {
      {ListKind::Feeds, false, "topics.xml", false, "Wendrel Source|*.xml", "Not a valid Wendrel source file!"},
      {ListKind::Feeds, false, "wendrel.xml", true, "Wendrel Source|*.xml", ""},
      {ListKind::Feeds, false, std::nullopt, false, "Wendrel Source|*.xml", ""},
      {ListKind::Feeds, true, "wendrel.xml", false, "", std::string(kNetworkClientSelectRefusal)},
      {ListKind::Topics, false, "wendrel.xml", false, "Wendrel Topic|*.xml", "Not a valid Wendrel Topic file!"},
      {ListKind::Topics, true, "topics.xml", true, "Wendrel Topic|*.xml", ""},
      {ListKind::Topics, false, "absent.xml", false, "Wendrel Topic|*.xml", "Not a valid Wendrel Topic file!"},
  };
  for (const Case& c : cases) {
    Answers answers;
    // With chosen left unset the recorded dialog returns nothing, which the third case treats as a
    // cancel.
    if (c.chosen) answers.chosen = folder / *c.chosen;
    const auto taken = SelectListFile(c.kind, c.networkClient, answers.Ui());
    // Labels failures with the picked file and the mode, because the same file name appears in
    // several cases.
    const std::string name = c.chosen.value_or("(cancelled)") + (c.networkClient ? " as network client" : "");
    EXPECT_EQ(taken.has_value(), c.taken) << name;
    if (taken) {
      EXPECT_EQ(*taken, folder / *c.chosen);
    }
    EXPECT_EQ(answers.asked, c.filter) << name;
    // An empty expected message means nothing at all may be said, not merely an empty message.
    EXPECT_EQ(answers.said, c.said.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.said}) << name;
  }
}

// The first call has no chosen path, so it acts as a cancelled dialog: it returns nullopt and
// leaves the list on disk byte for byte.
TEST_F(ListFileCommands, SavingAsWritesTheWholeListUnderTheChosenNameAndCancelWritesNothing) {
  Answers answers;
  EXPECT_EQ(SaveListFileAs(ListKind::Feeds, feeds, false, answers.Ui()), std::nullopt);
  EXPECT_EQ(answers.asked, (folder / "wendrel.xml").string()) << "the dialog starts at the list in use";
  EXPECT_EQ(folder.Read("wendrel.xml"), testing::kFeedList);

  answers.chosen = folder / "copy.xml";
  EXPECT_EQ(SaveListFileAs(ListKind::Feeds, feeds, false, answers.Ui()), folder / "copy.xml");
  EXPECT_EQ(folder.Read("copy.xml"), feeds.Text());
  EXPECT_TRUE(ValidSource(folder / "copy.xml"));
  EXPECT_EQ(folder.Read("wendrel.xml"), testing::kFeedList) << "the list in use stays as it was";

  // OK with no name writes the list over its own file.
  answers.chosen = std::filesystem::path();
  // The network-client flag is true here, so topics pass the refusal that feeds get in the next
  // test.
  EXPECT_EQ(SaveListFileAs(ListKind::Topics, topics, true, answers.Ui()), folder / "topics.xml");
  EXPECT_EQ(folder.Read("topics.xml"), topics.Text());
  EXPECT_TRUE(answers.said.empty()) << "a network client may save its topics";
}

// A network client is refused before any dialog opens, and a list that failed to load throws
// StoreError instead of producing a file.
TEST_F(ListFileCommands, SavingAsIsRefusedToANetworkClientAndAListThatDidNotLoadIsNotWritten) {
  Answers answers;
  answers.chosen = folder / "copy.xml";
  EXPECT_EQ(SaveListFileAs(ListKind::Feeds, feeds, true, answers.Ui()), std::nullopt);
  EXPECT_EQ(answers.said, std::vector<std::string>{std::string(kNetworkClientSaveRefusal)});
  EXPECT_EQ(answers.asked, "") << "no dialog opens";
  EXPECT_FALSE(std::filesystem::exists(folder / "copy.xml"));

  // Cut off after the channel tag, so this file cannot load as a list.
  folder.Write("broken.xml", "<rss><channel>");
  ListFile broken(folder / "broken.xml");
  broken.Load();
  EXPECT_THROW(SaveListFileAs(ListKind::Feeds, broken, false, answers.Ui()), StoreError);
  EXPECT_FALSE(std::filesystem::exists(folder / "copy.xml"));
}

}  // namespace
}  // namespace wendrel::app
