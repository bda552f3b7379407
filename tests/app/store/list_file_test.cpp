/*
 * Tests ListFile, the class that reads a feed or topic list from disk into a ListTree, writes it
 * back with a fixed header and keeps a .bak copy for undo. It also tests the ValidSource and
 * ValidTopicSource checks that tell the two kinds of list apart. The Shape helper flattens a tree
 * into one string so that each test can compare a whole tree in one expectation. Damaged and
 * full-disk cases check that a failed load or write never touches the file or its backup.
 */
#include "app/store/list_file.h"

#include <gtest/gtest.h>

#include "app/store/content_children.h"
#include "tests/app/store/full_disk.h"
#include "tests/app/store/list_samples.h"
#include "tests/support/temp_folder.h"
#include "xml/document.h"
#include "xml/element.h"
#include "xml/obj_model.h"

namespace wendrel::app {
namespace {

using testing::FullDisk;
using testsupport::TempFolder;

// Prints one dash per level, then the text, then C for a category or the node's data number, with
// ",open" when expanded. For example, "-Daily(0)" is a level-1 feed with data 0.
std::string Shape(const ListTree& tree) {
  std::string shape;
  for (const ListTreeNode& node : tree.nodes())
    shape += std::string(static_cast<std::size_t>(node.level), '-') + node.text + "(" +
             (node.IsCategory() ? "C" : std::to_string(node.data)) + (node.expanded ? ",open" : "") + ")";
  return shape;
}

// A file needs a category holding an item to be valid. An item with an xmlurl makes it a feed list
// even if it also holds a topic, as the mixed case shows. Empty, cut-off, category-less and
// item-less files fail both checks.
TEST(ListValidity, FeedAndTopicListsAreTellApart) {
  TempFolder folder;
  struct Case {
    const char* name;
    std::string_view text;
    bool validSource;
    bool validTopicSource;
  } cases[] = {
      {"feeds.xml", testing::kFeedList, true, false},
      {"topics.xml", testing::kTopicList, false, true},
      {"empty.xml", "", false, false},
      {"damaged.xml", testing::kFeedList.substr(0, 300), false, false},
      {"nocategory.xml", "<rss><channel><item><title>a</title><xmlurl>http://a/</xmlurl></item></channel></rss>", false,
       false},
      {"nofeed.xml", "<rss><channel><category><title>a</title></category></channel></rss>", false, false},
      {"mixed.xml", "<rss><category><item><topic case=\"True\">a</topic><xmlurl>u</xmlurl></item></category></rss>",
       true, false},
  };
  for (const Case& c : cases) {
    folder.Write(c.name, c.text);
    EXPECT_EQ(ValidSource(folder / c.name), c.validSource) << c.name;
    EXPECT_EQ(ValidTopicSource(folder / c.name), c.validTopicSource) << c.name;
  }
  // A missing file yields false rather than an exception.
  EXPECT_FALSE(ValidSource(folder / "absent.xml"));
}

// Evening is placed before the Sport category although it follows it in the file, and feeds are
// numbered 0 to 4 in tree order. Of the open indexes, 0 and 2 show open and 40 lies past the tree
// and is ignored. Selection 3 lands on Sport.
TEST(ListFile, FeedListLoadsIntoTreeWithOwnFeedsBeforeSubCategories) {
  TempFolder folder;
  folder.Write("wendrel.xml", testing::kFeedList);
  ListFile list(folder / "wendrel.xml");
  ListTree tree = list.LoadTree(3, {0, 2, 40});
  EXPECT_EQ(Shape(tree),
            "News(C,open)-Daily(0)-Evening(1,open)-Sport(C)--Scores(2)--World(C)---Cup(3)Tech(C)-Daily(4)");
  EXPECT_EQ(tree.selected(), 3);
  EXPECT_EQ(ListItemCount(list.dom().Document()), 5);
  EXPECT_EQ(tree.LeafCount(), 5);
}

TEST(ListFile, CategoryWithoutTitleIsNamedAfterItsFirstChild) {
  TempFolder folder;
  folder.Write("wendrel.xml",
               "<rss><channel><category><item><title>Only</title><xmlurl>http://o/</xmlurl></item></category>"
               "<item><title>Outside</title><xmlurl>http://x/</xmlurl></item></channel></rss>");
  ListFile list(folder / "wendrel.xml");
  EXPECT_EQ(Shape(list.LoadTree(0)), "Onlyhttp://o/(C)-Only(0)");
  EXPECT_EQ(ListItemCount(list.dom().Document()), 2);
}

// Both the empty text and a cut-off list load to an empty tree with no selection. Save then throws
// and Backup reports false. Both the list and the older wendrel.bak stay unchanged.
TEST(ListFile, EmptyOrDamagedListGivesEmptyTreeAndIsNeverSavedOrBackedUp) {
  TempFolder folder;
  folder.Write("wendrel.bak", testing::kFeedList);
  for (std::string_view damaged : {std::string_view(), testing::kFeedList.substr(0, 200)}) {
    folder.Write("wendrel.xml", damaged);
    ListFile list(folder / "wendrel.xml");
    ListTree tree = list.LoadTree(0);
    EXPECT_TRUE(tree.empty());
    EXPECT_FALSE(tree.selected());
    EXPECT_THROW(list.Save(), StoreError);
    EXPECT_FALSE(list.Backup());
    EXPECT_EQ(folder.Read("wendrel.xml"), damaged);
    EXPECT_EQ(folder.Read("wendrel.bak"), testing::kFeedList);
  }
}

// Saving rewrites the two header lines with CRLF endings and keeps each xmlurl's count, stale and
// period attributes, with the address in CDATA.
TEST(ListFile, SavedListReloadsToTheSameTreeWithTheFixedHeader) {
  TempFolder folder;
  folder.Write("wendrel.xml", testing::kFeedList);
  ListFile list(folder / "wendrel.xml");
  ListTree before = list.LoadTree(0);
  list.Save();
  std::string saved = folder.Read("wendrel.xml");
  EXPECT_EQ(saved.substr(0, saved.find("<rss")),
            "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n"
            "<?xml-stylesheet type=\"text/xsl\" href=\"wendrel.xsl\"?>\r\n");
  EXPECT_NE(
      saved.find(R"xml(<xmlurl count="(3)" stale="2" period="1"><![CDATA[http://daily.example/rss]]></xmlurl>)xml"),
      std::string::npos)
      << saved;
  EXPECT_EQ(Shape(list.LoadTree(0)), Shape(before));
}

// The backup name replaces .xml with .bak beside the list.
TEST(ListFile, BackupThenUndoRestoresTheListBeforeTheEdit) {
  TempFolder folder;
  folder.Write("wendrel.xml", testing::kFeedList);
  ListFile list(folder / "wendrel.xml");
  EXPECT_EQ(BackupFileName(list.fileName()), folder / "wendrel.bak");
  EXPECT_FALSE(list.RestoreBackup());  // no backup yet: nothing changes
  EXPECT_EQ(folder.Read("wendrel.xml"), testing::kFeedList);

  list.Load();
  ASSERT_TRUE(list.Backup());
  // The edit: the first category goes.
  xml::TXpNode* channel = ContentChild(*list.dom().GetDocumentElement(), 1);
  channel->RemoveChild(ContentChild(*channel, 1));
  list.Save();
  EXPECT_EQ(Shape(list.LoadTree(0)), "Tech(C)-Daily(0)");

  ASSERT_TRUE(list.RestoreBackup());
  EXPECT_EQ(ListItemCount(list.dom().Document()), 5);
  // After the restore News is back, this time collapsed because no open indexes are passed.
  EXPECT_EQ(Shape(list.LoadTree(0)).substr(0, 11), "News(C)-Dai");
  // A second undo restores the same state again.
  ASSERT_TRUE(list.RestoreBackup());
  EXPECT_EQ(ListItemCount(list.dom().Document()), 5);
}

// Save goes through the FullDisk writer, so the write fails part way. The original file survives
// and no other file is left behind in the folder.
TEST(ListFile, SaveOnAFullDiskKeepsTheOldList) {
  TempFolder folder;
  folder.Write("wendrel.xml", testing::kFeedList);
  FullDisk disk(400);
  ListFile list(folder / "wendrel.xml", disk);
  list.Load();
  xml::TXpNode* channel = ContentChild(*list.dom().GetDocumentElement(), 1);
  channel->RemoveChild(ContentChild(*channel, 2));
  EXPECT_THROW(list.Save(), StoreError);
  EXPECT_EQ(folder.Read("wendrel.xml"), testing::kFeedList);
  EXPECT_EQ(folder.Listing(), "wendrel.xml;");
}

}  // namespace
}  // namespace wendrel::app
