/*
 * Tests OPML import and export. ConvertOpml turns OPML text into categories of feeds. It also
 * counts addresses it skipped and feeds already listed, or it returns an error message; Summary
 * flattens that into one string that the parameterized cases compare. OpmlFileTest drives the
 * file-level entry points through an OpmlUi whose callbacks record messages, answer the open and
 * save dialogs, and pick a category. ImportOpmlNewFile, ImportOpmlMerge and ImportOpmlToCategory
 * are tested this way, as are ExportOpml and ExportOpmlCategory. The written lists are read back
 * with ListFile.
 */
#include <functional>

#include <gtest/gtest.h>

#include "app/store/list_file.h"
#include "app/store/opml_export.h"
#include "app/store/opml_import.h"
#include "tests/app/store/list_samples.h"
#include "tests/net/peers.h"
#include "tests/support/temp_folder.h"

namespace wendrel::app {
namespace {

using testsupport::TempFolder;

// The conversion as "name[title=address,...]" per category, then the count of skipped addresses and, when
// there are any, of feeds already listed.
std::string Summary(const OpmlConversion& conversion) {
  // An error replaces the whole summary. Otherwise every category is listed as
  // name[title=address,...] in conversion order.
  if (!conversion.error.empty()) return "error: " + conversion.error;
  std::string text;
  for (const OpmlCategory& category : conversion.categories) {
    text += category.name + "[";
    for (const OpmlFeed& feed : category.feeds) text += feed.title + "=" + feed.address + ",";
    text += "]";
  }
  text += " skipped " + std::to_string(conversion.skippedAddresses);
  // The listed count appears only when above zero, so most expectations end at the skipped count.
  if (conversion.alreadyListed > 0) text += " listed " + std::to_string(conversion.alreadyListed);
  return text;
}

// Wraps a body in an OPML document. The default head gives the title "My Feeds", which names a
// flat list; passing an empty head drops the title.
std::string Opml(std::string_view body, std::string_view head = "<head><title>My Feeds</title></head>") {
  return "<?xml version=\"1.0\"?>\n<opml version=\"1.0\">" + std::string(head) + "<body>" + std::string(body) +
         "</body></opml>";
}

struct ConversionCase {
  const char* name;
  std::string opml;
  const char* expected;
};

void PrintTo(const ConversionCase& c, std::ostream* os) { *os << c.name; }

// Each case converts its text with the default merge flag and compares the summary.
class OpmlConversionTest : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(OpmlConversionTest, ConvertsAsExpected) {
  EXPECT_EQ(Summary(ConvertOpml(GetParam().opml)), GetParam().expected) << GetParam().opml;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OpmlConversionTest,
    ::testing::Values(
        ConversionCase{"FlatListIsOneCategoryNamedByTheTitle",
                       Opml(R"(<outline text="A" xmlUrl="http://a/rss"/><outline title="B" xmlUrl="https://b/"/>)"),
                       "My Feeds[A=http://a/rss,B=https://b/,] skipped 0"},
        ConversionCase{"FlatListWithoutTitleIsImported", Opml(R"(<outline text="A" xmlUrl="http://a/"/>)", ""),
                       "Imported[A=http://a/,] skipped 0"},
        ConversionCase{"NestedFoldersComeOutFlatInDocumentOrder",
                       Opml(R"(<outline text="Top"><outline text="Mid"><outline text="M1" xmlUrl="http://m1/"/>)"
                            R"(<outline text="Deep"><outline text="D1" xmlUrl="http://d1/"/></outline>)"
                            R"(<outline text="M2" xmlUrl="http://m2/"/></outline></outline>)"),
                       "Mid[M1=http://m1/,M2=http://m2/,]Deep[D1=http://d1/,] skipped 0"},
        ConversionCase{"NamesMatchInAnyLetterCase",
                       Opml(R"(<OUTLINE TEXT="Folder"><Outline Title="A" XMLURL="http://a/"/></OUTLINE>)"),
                       "Folder[A=http://a/,] skipped 0"},
        ConversionCase{"LaterOfTextAndTitleWinsAndNamelessKeepsThePreviousName",
                       Opml(R"(<outline text="F"><outline text="t" title="T" xmlUrl="http://a/"/>)"
                            R"(<outline xmlUrl="http://b/"/></outline>)"),
                       "F[T=http://a/,T=http://b/,] skipped 0"},
        ConversionCase{
            "OnlyAbsoluteWebAddressesTrimmedOthersCounted",
            Opml(R"~(<outline text="F"><outline text="Js" xmlUrl="javascript:alert(1)"/>)~"
                 R"(<outline text="Rel" xmlUrl="feeds/rss.xml"/><outline text="File" xmlUrl="file:///etc/passwd"/>)"
                 R"(<outline text="Ok" xmlUrl="  http://ok/rss&#10;"/><outline text="Bare" xmlUrl="http://"/>)"
                 R"(<outline text="Empty" xmlUrl=""/></outline>)"),
            "F[Ok=http://ok/rss,] skipped 4"},
        ConversionCase{
            "SameAddressInTwoOutlinesIsOneFeed",
            Opml(R"(<outline text="F"><outline text="A" xmlUrl="http://a/rss"/>)"
                 R"(<outline text="A again" xmlUrl=" http://a/rss"/><outline text="B" xmlUrl="http://b/my feed"/>)"
                 R"(</outline><outline text="G"><outline text="B again" xmlUrl="http://b/my%20feed"/>)"
                 R"(<outline text="C" xmlUrl="http://a/rss2"/></outline>)"),
            "F[A=http://a/rss,B=http://b/my feed,]G[C=http://a/rss2,] skipped 0 listed 2"},
        ConversionCase{"FolderWhoseFirstChildIsAFolderIsNoCategory",
                       Opml(R"(<outline text="Outer"><outline text="Inner"><outline text="I" xmlUrl="http://i/"/>)"
                            R"(</outline><outline text="Lost" xmlUrl="http://lost/"/></outline>)"),
                       "Inner[I=http://i/,] skipped 0"},
        ConversionCase{
            "TitleKeepsMarkupCharacters",
            Opml(
                R"(<outline text="A &amp; B ]]&gt; &#233;"><outline text="&lt;b&gt;" xmlUrl="http://a/?x=1&amp;y=2"/></outline>)"),
            "A & B ]]> \xC3\xA9[<b>=http://a/?x=1&y=2,] skipped 0"}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

struct RefusalCase {
  const char* name;
  std::string opml;
  bool mergeImport;
  std::string_view message;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

// Builds depth nested folder outlines with no feeds, used to exceed the depth the importer
// accepts.
std::string NestedOutlines(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "<outline text=\"x\">";
  for (int i = 0; i < depth; ++i) text += "</outline>";
  return text;
}

// a0 is a run of x's, and each a1 to a12 holds ten references to the one before. Fully expanded,
// &a12; would be 10^12 copies of a0, so the conversion must refuse the document, not expand it.
std::string EntityBomb() {
  std::string doctype = "<!DOCTYPE opml [<!ENTITY a0 \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\">";
  for (int i = 1; i <= 12; ++i) {
    std::string previous = "&a" + std::to_string(i - 1) + ";";
    std::string ten;
    for (int k = 0; k < 10; ++k) ten += previous;
    doctype += "<!ENTITY a" + std::to_string(i) + " \"" + ten + "\">";
  }
  return "<?xml version=\"1.0\"?>" + doctype +
         "]><opml><body><outline text=\"&a12;\" xmlUrl=\"http://a/\"/></body></opml>";
}

class OpmlRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(OpmlRefusalTest, RefusesWithTheMessage) {
  EXPECT_EQ(Summary(ConvertOpml(GetParam().opml, GetParam().mergeImport)), "error: " + std::string(GetParam().message));
}

// Refusals fall into two kinds. Text that cannot be read as an allowed document gets the improper
// message: non-XML, empty text, the entity document, nesting 1001 deep, or kMaxOpmlBytes of blanks
// plus the wrapper Opml adds, which pushes it over the cap. A document without a usable feed gets
// the no-outline message; with mergeImport, even folders without any address count as no outline.
INSTANTIATE_TEST_SUITE_P(
    Cases, OpmlRefusalTest,
    ::testing::Values(RefusalCase{"NotXml", "this is no opml", false, kOpmlImproperMessage},
                      RefusalCase{"Empty", "", false, kOpmlImproperMessage},
                      RefusalCase{"EntityBomb", EntityBomb(), false, kOpmlImproperMessage},
                      RefusalCase{"Depth1001", Opml(NestedOutlines(1001)), false, kOpmlImproperMessage},
                      RefusalCase{"NoOutline", Opml(""), false, kOpmlNoOutlineMessage},
                      RefusalCase{"MergeWithoutAnyAddress", Opml(R"(<outline text="F"><outline text="G"/></outline>)"),
                                  true, kOpmlNoOutlineMessage},
                      RefusalCase{"NoUsableAddress", Opml(R"(<outline text="J" xmlUrl="javascript:x"/>)"), false,
                                  kOpmlNoOutlineMessage},
                      RefusalCase{"OverSizeCap", Opml(std::string(kMaxOpmlBytes, ' ')), false, kOpmlImproperMessage}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// A raw "&" is the common fault of real lists: the refusal names where the parser stopped and why.
TEST(OpmlImportTest, AFileThatIsNoXmlIsRefusedWithTheParsersLineColumnAndReason) {
  const OpmlConversion conversion = ConvertOpml(Opml("\n<outline text=\"World & Nation\" xmlUrl=\"http://a/\"/>"));
  EXPECT_EQ(conversion.error, kOpmlImproperMessage);
  EXPECT_EQ(conversion.parserError, "Line: 3 Col: 31 Error: Invalid character in attribute value: '&'");
}

TEST(OpmlImportTest, ExternalDtdAndEntitiesAreNeverFetched) {
  // The server answers every path with an entity declaration. The document names it both as an
  // external DTD and as the source of an external entity, so any fetch would put "pwned" into a
  // title. The test expects neither that text nor any request.
  net::testpeers::ScriptedHttpServer server;
  server.Route("*", net::testpeers::Script({net::testpeers::Send("HTTP/1.0 200 OK\r\n\r\n<!ENTITY ext \"pwned\">")}));
  std::string opml = "<?xml version=\"1.0\"?><!DOCTYPE opml SYSTEM \"" + server.Url("/opml.dtd") +
                     "\" [<!ENTITY ext SYSTEM \"" + server.Url("/secret") +
                     "\">]>"
                     "<opml><body><outline text=\"A\" xmlUrl=\"http://a/\"/><outline text=\"&ext;\" "
                     "xmlUrl=\"http://b/\"/></body></opml>";
  OpmlConversion conversion = ConvertOpml(opml);
  EXPECT_EQ(Summary(conversion).find("pwned"), std::string::npos) << Summary(conversion);
  EXPECT_TRUE(server.Requests().empty()) << server.Requests().front();
}

class OpmlFileTest : public ::testing::Test {
 protected:
  // feeds.opml holds one folder with two feeds; the escaped "]]>", "&#233;" and "&amp;" test that
  // the names and addresses are written out correctly. wendrel.xml is the sample list with the
  // categories News, Sport, World and Tech.
  void SetUp() override {
    folder_.Write("feeds.opml", Opml(R"(<outline text="Imported A ]]&gt; &#233;">)"
                                     R"(<outline text="One ]]&gt; &#233;" xmlUrl="http://one/rss?a=1&amp;b=2"/>)"
                                     R"(<outline text="Two" xmlUrl="http://two/"/></outline>)"));
    folder_.Write("wendrel.xml", testing::kFeedList);
    ui_.showMessage = [this](std::string_view message) { messages_ += std::string(message) + ";"; };
    // The open dialog must be asked for OPML files and always answers with the fixture's
    // feeds.opml.
    ui_.openFile = [this](std::string_view filter) {
      EXPECT_EQ(filter, "OPML|*.opml");
      return std::optional(folder_ / "feeds.opml");
    };
    // The save dialog records the suggested path and answers with saveAnswer_. Nothing means
    // cancelled, and an empty path means the suggestion is taken.
    ui_.saveFile = [this](const std::filesystem::path& preset) {
      preset_ = preset;
      return saveAnswer_;
    };
  }

  // The tree of a list file as "category:" and " feed" texts, in tree order.
  static std::string TreeText(const std::filesystem::path& file) {
    ListFile list(file);
    ListTree tree = list.LoadTree(0);
    std::string text;
    for (const ListTreeNode& node : tree.nodes()) text += node.IsCategory() ? node.text + ":" : " " + node.text;
    return text;
  }

  TempFolder folder_;
  OpmlUi ui_;
  // The folder for converted files and backups; networkClientMode starts off.
  OpmlImportSettings settings_{folder_.path(), false};
  std::string messages_;
  std::filesystem::path preset_;
  std::optional<std::filesystem::path> saveAnswer_;
};

// A cancelled save writes nothing, leaving the earlier converted.xml as it was; the suggestion is
// converted.xml in the settings folder.
TEST_F(OpmlFileTest, NewFileCancelledWritesNothingAndKeepsAnEarlierList) {
  folder_.Write("converted.xml", "earlier import");
  saveAnswer_ = std::nullopt;
  EXPECT_EQ(ImportOpmlNewFile(settings_, ui_), std::nullopt);
  EXPECT_EQ(preset_, folder_ / "converted.xml");
  EXPECT_EQ(folder_.Read("converted.xml"), "earlier import");
}

// An empty answer takes the suggested path. The written list passes ValidSource, carries the
// stored count, stale and period attributes, and holds the address with a plain '&'.
TEST_F(OpmlFileTest, NewFileWithoutANameIsThePresetAndReloadsExactly) {
  saveAnswer_ = std::filesystem::path();
  std::optional<std::filesystem::path> written = ImportOpmlNewFile(settings_, ui_);
  ASSERT_EQ(written, folder_ / "converted.xml");
  EXPECT_TRUE(ValidSource(*written));
  EXPECT_EQ(TreeText(*written), "Imported A ]]> \xC3\xA9: One ]]> \xC3\xA9 Two");
  EXPECT_NE(folder_.Read("converted.xml").find(R"~(count="(0)" stale="0" period="0")~"), std::string::npos);
  EXPECT_NE(folder_.Read("converted.xml").find("http://one/rss?a=1&b=2"), std::string::npos);
}

// In network client mode the import is refused before any dialog result is used. An empty body
// gives the no-outline message, and the messages arrive in that order.
TEST_F(OpmlFileTest, NetworkClientAndRefusedFilesWriteNothing) {
  settings_.networkClientMode = true;
  saveAnswer_ = folder_ / "new.xml";
  EXPECT_EQ(ImportOpmlNewFile(settings_, ui_), std::nullopt);
  settings_.networkClientMode = false;
  folder_.Write("feeds.opml", "<opml><body/></opml>");
  EXPECT_EQ(ImportOpmlNewFile(settings_, ui_), std::nullopt);
  EXPECT_EQ(messages_, std::string(kNetworkClientImportRefusal) + ";" + std::string(kOpmlNoOutlineMessage) + ";");

  // A file that is no XML: the box keeps its text and adds where and why; the log gets the same.
  messages_.clear();
  std::string logged;
  ui_.logError = [&](std::string_view line) { logged += std::string(line) + ";"; };
  folder_.Write("feeds.opml", "<opml><body><outline text=\"World & Nation\"/></body></opml>");
  EXPECT_EQ(ImportOpmlNewFile(settings_, ui_), std::nullopt);
  const std::string where = "Line: 1 Col: 43 Error: Invalid character in attribute value: '&'";
  // The message box joins the fixed message and the parser's position with a CR, while the log
  // joins them with a blank after the file path. The listing shows no new file.
  EXPECT_EQ(messages_, std::string(kOpmlImproperMessage) + "\r" + where + ";");
  EXPECT_EQ(logged, (folder_ / "feeds.opml").string() + ": " + std::string(kOpmlImproperMessage) + " " + where + ";");
  EXPECT_EQ(folder_.Listing(), "feeds.opml;wendrel.xml;");
}

TEST_F(OpmlFileTest, MergeAppendsAtTheChannelEndAfterABackupAndNeverTwice) {
  // The four category texts are joined without separators, exactly as TreeText writes them.
  const std::string before =
      "News: Daily Evening"
      "Sport: Scores"
      "World: Cup"
      "Tech: Daily";
  ListFile list(folder_ / "wendrel.xml");
  ASSERT_TRUE(list.Load());
  ASSERT_TRUE(ImportOpmlMerge(list, settings_, ui_));
  // The backup holds the list as it was before the merge, and the imported category is appended
  // after the last one.
  EXPECT_EQ(TreeText(folder_ / "wendrel.bak"), before);
  EXPECT_EQ(TreeText(folder_ / "wendrel.xml"), before + "Imported A ]]> \xC3\xA9: One ]]> \xC3\xA9 Two");
  EXPECT_EQ(messages_, "");

  // Merged again, every feed is listed already: the import says so and writes nothing, not even a backup.
  const std::string merged = folder_.Read("wendrel.xml");
  // The second merge finds both feeds listed. It returns false with a count, and leaves both the
  // list and the backup as they were.
  EXPECT_FALSE(ImportOpmlMerge(list, settings_, ui_));
  EXPECT_EQ(messages_, "2 feeds were left out: their addresses are already in the feed list.;");
  EXPECT_EQ(folder_.Read("wendrel.xml"), merged);
  EXPECT_EQ(TreeText(folder_ / "wendrel.bak"), before);
}

// A feed whose address the list has (a blank written as %20 too), or an earlier outline of the file, is one
// feed: each import adds it once and counts the others in its message, after the addresses it skipped.
TEST_F(OpmlFileTest, FeedsAlreadyListedAreCountedNotAddedAgain) {
  // The file lists Daily and Cup, which are already in the feed list, New twice, and a javascript:
  // address.
  folder_.Write("feeds.opml",
                Opml(R"(<outline text="F"><outline text="Daily again" xmlUrl="http://daily.example/rss"/>)"
                     R"(<outline text="Cup" xmlUrl="http://cup.example/my%20feed.xml"/>)"
                     R"(<outline text="New" xmlUrl="http://new.example/rss"/>)"
                     R"(<outline text="Js" xmlUrl="javascript:x"/>)"
                     R"(<outline text="New twice" xmlUrl="http://new.example/rss"/></outline>)"));
  const std::string skipped = "1 feed was left out: its address is not an http or https address.\r";
  saveAnswer_ = folder_ / "new.xml";
  ASSERT_TRUE(ImportOpmlNewFile(settings_, ui_));
  // A new-file import counts only repeats within the file. "Daily again" and "Cup" are kept, "New
  // twice" counts as listed, and Js is skipped.
  EXPECT_EQ(TreeText(folder_ / "new.xml"), "F: Daily again Cup New");
  EXPECT_EQ(messages_, skipped + "1 feed was left out: its address is already in the feed list.;");

  ListFile list(folder_ / "wendrel.xml");
  ASSERT_TRUE(list.Load());
  messages_.clear();
  ASSERT_TRUE(ImportOpmlMerge(list, settings_, ui_));
  // The merge also counts Daily and Cup, whose "%20" matches the blank in the list's address, so
  // three are listed and only New is added.
  EXPECT_EQ(TreeText(folder_ / "wendrel.xml"),
            "News: Daily Evening"
            "Sport: Scores"
            "World: Cup"
            "Tech: Daily"
            "F: New");
  EXPECT_EQ(messages_, skipped + "3 feeds were left out: their addresses are already in the feed list.;");

  messages_.clear();
  bool picked = false;
  ui_.pickCategory = [&picked] {
    picked = true;
    return std::optional(0);
  };
  const std::string merged = folder_.Read("wendrel.xml");
  // Now all four addresses are in the list, nothing remains, and the import refuses before asking
  // for a category.
  EXPECT_FALSE(ImportOpmlToCategory(list, settings_, ui_));
  EXPECT_FALSE(picked) << "nothing is left to put into a category";
  EXPECT_EQ(messages_, skipped + "4 feeds were left out: their addresses are already in the feed list.;");
  EXPECT_EQ(folder_.Read("wendrel.xml"), merged);
}

TEST_F(OpmlFileTest, IntoCategoryNeedsAPickedCategory) {
  ListFile list(folder_ / "wendrel.xml");
  ASSERT_TRUE(list.Load());
  // Until pickCategory answers, the import refuses with the selection message.
  EXPECT_FALSE(ImportOpmlToCategory(list, settings_, ui_));
  EXPECT_EQ(messages_, std::string(kCategoryMustBeSelectedMessage) + ";");
  // Index 3 is Tech, the fourth category in tree order.
  ui_.pickCategory = [] { return std::optional(3); };  // Tech
  ASSERT_TRUE(ImportOpmlToCategory(list, settings_, ui_));
  EXPECT_EQ(TreeText(folder_ / "wendrel.xml"),
            "News: Daily Evening"
            "Sport: Scores"
            "World: Cup"
            "Tech: Daily"
            "Imported A ]]> \xC3\xA9: One ]]> \xC3\xA9 Two");
}

// Outlines whose address is no web address (a feed:// or javascript: link) are left out, and every import
// says how many; when that leaves no feed, its refusal says it too.
TEST_F(OpmlFileTest, EachImportSaysHowManyFeedsItLeftOut) {
  folder_.Write("feeds.opml", Opml(R"(<outline text="F"><outline text="Web" xmlUrl="http://web/rss"/>)"
                                   R"(<outline text="A" xmlUrl="feed://a.example/rss"/>)"
                                   R"(<outline text="B" xmlUrl="feed:https://b.example/rss"/>)"
                                   R"~(<outline text="J" xmlUrl="javascript:alert(1)"/></outline>)~"));
  const std::string leftOut = "3 feeds were left out: their addresses are not http or https addresses.;";
  ListFile list(folder_ / "wendrel.xml");
  ASSERT_TRUE(list.Load());
  saveAnswer_ = folder_ / "new.xml";
  ui_.pickCategory = [] { return std::optional(3); };
  const std::function<bool()> imports[] = {
      [&] { return ImportOpmlNewFile(settings_, ui_).has_value(); },
      [&] { return ImportOpmlMerge(list, settings_, ui_); },
      [&] { return ImportOpmlToCategory(list, settings_, ui_); },
  };
  for (const auto& import : imports) {
    // Each merges into the list as it was: a feed merged before would be listed already.
    folder_.Write("wendrel.xml", testing::kFeedList);
    ASSERT_TRUE(list.Load());
    messages_.clear();
    EXPECT_TRUE(import());
    EXPECT_EQ(messages_, leftOut);
  }
  EXPECT_NE(folder_.Read("new.xml").find("http://web/rss"), std::string::npos);
  // After the loop, new.xml holds the web feed and the list never gained the skipped a.example
  // address.
  EXPECT_EQ(folder_.Read("wendrel.xml").find("a.example"), std::string::npos);

  folder_.Write("feeds.opml", Opml(R"(<outline text="A" xmlUrl="feed://a.example/rss"/>)"));
  messages_.clear();
  // With only a skipped outline left, the merge refuses. The refusal is followed, after a CR, by
  // the singular count.
  EXPECT_FALSE(ImportOpmlMerge(list, settings_, ui_));
  EXPECT_EQ(messages_, std::string(kOpmlNoOutlineMessage) +
                           "\r1 feed was left out: its address is not an http or https address.;");
}

TEST_F(OpmlFileTest, ExportThenImportGivesTheSameFeeds) {
  ListFile list(folder_ / "wendrel.xml");
  ASSERT_TRUE(list.Load());
  saveAnswer_ = folder_ / "out.opml";
  ASSERT_TRUE(ExportOpml(list, folder_.path(), ui_));
  // The whole-list export suggests Wendrel.opml, and reading it back gives each category's feeds
  // in order, the blank in Cup's address included.
  EXPECT_EQ(preset_, folder_ / "Wendrel.opml");
  EXPECT_EQ(Summary(ConvertOpmlFile(folder_ / "out.opml")),
            "News[Daily=http://daily.example/rss,Evening=http://evening.example/rss,]"
            "Sport[Scores=http://scores.example/feed,]World[Cup=http://cup.example/my feed.xml,]"
            "Tech[Daily=http://second-daily.example/rss,] skipped 0");

  // Index 1 is Sport; its export includes World as a category of its own, after Scores.
  ui_.pickCategory = [] { return std::optional(1); };  // Sport, with World inside it
  saveAnswer_ = folder_ / "sport.opml";
  ASSERT_TRUE(ExportOpmlCategory(list, folder_.path(), ui_));
  EXPECT_EQ(preset_, folder_ / "Sport.opml");
  EXPECT_EQ(Summary(ConvertOpmlFile(folder_ / "sport.opml")),
            "Sport[Scores=http://scores.example/feed,]World[Cup=http://cup.example/my feed.xml,] skipped 0");

  // Cancelling the save makes the export return false.
  saveAnswer_ = std::nullopt;
  EXPECT_FALSE(ExportOpml(list, folder_.path(), ui_));
}

}  // namespace
}  // namespace wendrel::app
