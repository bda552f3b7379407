/*
 * Checks the link rules. Web1BeforeNavigate2 is given a LinkContext that ContextFor builds for one
 * of several browser states, and its LinkDecision is turned into text by Describe so that each
 * case compares one string. Further tests cover the remaining rules: TabNavigationAllowed decides
 * which addresses a tab may load, InsideAnyFolder decides whether a path leads into given folders
 * once symbolic links are followed, and LinkTitle picks a tab caption from a feed file for a link.
 */
#include "app/browse/link_rules.h"

#include <gtest/gtest.h>

#include "tests/app/feed/direction_names.h"
#include "tests/support/temp_folder.h"

namespace wendrel::app {
namespace {

// Turns each LinkAction into its enumerator's name, so an expected string reads like the decision
// it describes.
std::string ActionName(LinkAction action) {
  switch (action) {
    case LinkAction::Pass: return "Pass";
    case LinkAction::Refuse: return "Refuse";
    case LinkAction::Probe: return "Probe";
    case LinkAction::ShowFeedList: return "ShowFeedList";
    case LinkAction::SelectTreeNode: return "SelectTreeNode";
    case LinkAction::Enclosure: return "Enclosure";
    case LinkAction::OpenInNewTab: return "OpenInNewTab";
    case LinkAction::OpenInLastTab: return "OpenInLastTab";
    case LinkAction::Mail: return "Mail";
  }
  // Reached only by a value that none of the listed enumerators matches.
  return "?";
}

// The decision as "Action url" or "SelectTreeNode Feeds:name".
std::string Describe(const LinkDecision& decision) {
  // A tree link carries a tree and a node name rather than a url, so it is described by those. For
  // example, Topics with "Linux" gives "SelectTreeNode Topics:Linux".
  if (decision.action == LinkAction::SelectTreeNode)
    return "SelectTreeNode " + std::string(decision.tree == LinkTree::Topics ? "Topics:" : "Feeds:") + decision.name;
  // Decisions without a url, such as Refuse or ShowFeedList, are written as the bare action name
  // with no trailing blank.
  return ActionName(decision.action) + (decision.url.empty() ? "" : " " + decision.url);
}

// The browser situations that the cases are judged in. ContextFor turns each one into the
// LinkContext that Web1BeforeNavigate2 reads.
enum class State { FirstTab, TopicsShown, ExtraTabActive, PassThrough, SingleTabOpen };

struct LinkCase {
  const char* name;
  State state;
  const char* url;
  const char* expected;
};

// Lets gtest print a failing parameter by its case name instead of by its raw bytes.
void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

LinkContext ContextFor(State state) {
  LinkContext context;
  // The baseline is the first tab showing the feed list. TopicsShown swaps this caption for a
  // search results caption, and under that caption the cases expect tree links to name topics
  // instead of feeds.
  context.firstTabCaption = " : Feeds : ";
  // Extensions are listed in lower case, yet the EnclosureByExtension case expects ".MP3" to count
  // as an enclosure as well.
  context.podTypes = {".mp3", ".pdf"};
  // Local file links pass only when they lead into one of these folders. The Sites folder also
  // holds the encoded "||name||" tree links.
  context.ownFolders = {"/opt/wendrel", "/opt/wendrel/Sites"};
  switch (state) {
    case State::FirstTab: break;
    case State::TopicsShown: context.firstTabCaption = "Search Results for: x"; break;
    // With an extra tab active, the cases expect web addresses to be probed rather than opened,
    // while images are still refused first.
    case State::ExtraTabActive:
      context.extraTabActive = true;
      context.extraTabs = 1;
      break;
    // This is the same as ExtraTabActive except that pass-through is set, which the cases expect
    // to turn a Probe into a plain OpenInNewTab.
    case State::PassThrough:
      context.extraTabActive = true;
      context.navigatePassThrough = true;
      context.extraTabs = 1;
      break;
    // Multiple tabs are off while one extra tab exists, so the cases expect a web link to reuse
    // the last tab.
    case State::SingleTabOpen:
      context.multipleTabs = false;
      context.extraTabs = 1;
      break;
  }
  return context;
}

class LinkRulesTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkRulesTest, DecidesAsExpected) {
  const LinkCase& c = GetParam();
  // The url goes into the message because several cases share a state and an expected answer.
  EXPECT_EQ(Describe(Web1BeforeNavigate2(ContextFor(c.state), c.url)), c.expected) << c.url;
}

// The lambda at the end makes each case's name the name of its test. The names must therefore be
// unique and valid gtest identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, LinkRulesTest,
    ::testing::Values(
        LinkCase{"ImageInCapitalsIsRefused", State::FirstTab, "http://x.example/PIC.PNG", "Refuse"},
        LinkCase{"ImageIsRefusedBeforeTheProbe", State::ExtraTabActive, "http://x.example/a.gif", "Refuse"},
        LinkCase{"HttpsOpensANewTab", State::FirstTab, "https://x.example/story",
                 "OpenInNewTab https://x.example/story"},
        LinkCase{"WwwGetsHttp", State::FirstTab, "www.x.example/a", "OpenInNewTab http://www.x.example/a"},
        LinkCase{"HttpLookalikeSchemeIsRefused", State::FirstTab, "httpfoo:x", "Refuse"},
        LinkCase{"SingleTabIsReused", State::SingleTabOpen, "http://x.example/", "OpenInLastTab http://x.example/"},
        LinkCase{"EnclosureByExtension", State::FirstTab, "http://x.example/show.MP3",
                 "Enclosure http://x.example/show.MP3"},
        LinkCase{"EnclosureWithQueryByItsPath", State::FirstTab, "https://media.example.fm/ep42.mp3?source=feed&id=42",
                 "Enclosure https://media.example.fm/ep42.mp3?source=feed&id=42"},
        LinkCase{"QueryNamingAnEnclosureIsAPage", State::FirstTab, "http://x.example/get?file=ep.mp3",
                 "OpenInNewTab http://x.example/get?file=ep.mp3"},
        LinkCase{"EncodedTreeLinkNamesAFeed", State::FirstTab, "file:///opt/wendrel/Sites/%7C%7CMy%20Feed%7C%7C",
                 "SelectTreeNode Feeds:My Feed"},
        LinkCase{"TreeLinkTrailingBlankDropped", State::FirstTab, "||My Feed ||", "SelectTreeNode Feeds:My Feed"},
        LinkCase{"TreeLinkInSearchResultsNamesATopic", State::TopicsShown, "||Linux||", "SelectTreeNode Topics:Linux"},
        LinkCase{"OwnListLinkShowsTheFeedList", State::FirstTab, "file:///opt/wendrel/%7C%7CWendrel%7C%7C",
                 "ShowFeedList"},
        LinkCase{"ExtraTabProbesWebAddresses", State::ExtraTabActive, "http://x.example/feed",
                 "Probe http://x.example/feed"},
        LinkCase{"ProbeOnlyForWebAddresses", State::ExtraTabActive, "javascript:alert(1)", "Refuse"},
        LinkCase{"PassThroughOpensTheTab", State::PassThrough, "http://x.example/", "OpenInNewTab http://x.example/"},
        LinkCase{"OwnPagePasses", State::FirstTab, "file:///opt/wendrel/Sites/feed.xml",
                 "Pass file:///opt/wendrel/Sites/feed.xml"},
        LinkCase{"OwnPageWithEncodedBlankPasses", State::FirstTab, "file:///opt/wendrel/Sites/my%20feed.xml",
                 "Pass file:///opt/wendrel/Sites/my%20feed.xml"},
        LinkCase{"OtherLocalFileIsRefused", State::FirstTab, "file:///etc/passwd", "Refuse"},
        LinkCase{"EscapeFromOwnFolderIsRefused", State::FirstTab, "file:///opt/wendrel/Sites/%2E%2E/%2E%2E/etc/passwd",
                 "Refuse"},
        LinkCase{"JavascriptIsRefused", State::FirstTab, "javascript:alert(1)", "Refuse"},
        LinkCase{"UnknownSchemeIsRefused", State::FirstTab, "foo:bar", "Refuse"},
        LinkCase{"MailtoGoesToTheMailProgram", State::FirstTab, "mailto:ed@x.example?subject=Hi%20there&body=Text",
                 "Mail mailto:ed@x.example?subject=Hi%20there&body=Text"},
        LinkCase{"MailtoKeepsOnlyTheMessageFields", State::ExtraTabActive,
                 "MAILTO:ed@x.example?attach=/etc/passwd&Subject=x&%61ttachment=~/.ssh/id&cc=b@x.example&to",
                 "Mail MAILTO:ed@x.example?Subject=x&cc=b@x.example&to"},
        LinkCase{"MailtoWithoutFieldsStaysWhole", State::TopicsShown, "mailto:a@x.example,b@x.example",
                 "Mail mailto:a@x.example,b@x.example"},
        LinkCase{"MailtoLookalikeIsRefused", State::FirstTab, "mailtox:ed@x.example", "Refuse"},
        LinkCase{"DataIsRefused", State::FirstTab, "data:text/html,<script>x</script>", "Refuse"},
        LinkCase{"AboutBlankPasses", State::FirstTab, "about:blank", "Pass about:blank"}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST(LinkRulesTest, TabsGoOnlyToWebAddressesAndAboutBlank) {
  for (const char* url : {"http://a/", "HTTPS://a/b", "about:blank"}) EXPECT_TRUE(TabNavigationAllowed(url)) << url;
  for (const char* url :
       {"file:///etc/passwd", "javascript:x", "foo:bar", "data:,x", "about:config", "http://", "http:///x"})
    EXPECT_FALSE(TabNavigationAllowed(url)) << url;
}

// A link is judged by where it leads: into the folders from a link elsewhere, not out of them.
TEST(LinkRulesTest, FoldersHoldWhatTheirLinksLeadTo) {
  // The tree built below is own/page.xml, own/sub/, and elsewhere/secret.xml, joined by links that
  // cross between own and elsewhere in both directions.
  testsupport::TempFolder root;
  std::filesystem::create_directories(root / "own/sub");
  std::filesystem::create_directories(root / "elsewhere");
  root.Write("own/page.xml", "<a/>");
  root.Write("elsewhere/secret.xml", "<a/>");
  // This name sits inside own but leads out of it, so it must count as outside.
  std::filesystem::create_symlink(root / "elsewhere/secret.xml", root / "own/secret.xml");
  // A folder link inside own that leads to elsewhere. Every path through it lands outside own.
  std::filesystem::create_symlink(root / "elsewhere", root / "own/sub/out");
  // A link placed elsewhere that leads into own. It counts as inside because the target decides.
  std::filesystem::create_symlink(root / "own/page.xml", root / "elsewhere/page.xml");
  // A link to the folder own itself, so paths through it resolve into own.
  std::filesystem::create_symlink(root / "own", root / "own-link");
  const std::vector<std::filesystem::path> folders = {root / "own"};
  const struct {
    const char* path;
    bool inside;
  } cases[] = {
      {"own/page.xml", true},
      {"own/secret.xml", false},
      {"own/sub/out/secret.xml", false},
      {"own/sub/out/../page.xml", false},
      {"elsewhere/page.xml", true},
      {"own-link/page.xml", true},
      {"own/missing.xml", true},
      {"own/sub/out/missing.xml", false},
  };
  // The ".." case is judged after the link: own/sub/out is elsewhere, so ".." is root and
  // root/page.xml lies outside own. A missing file is judged by the folder it would sit in, so
  // own/missing.xml is inside, while missing.xml under out is outside.
  for (const auto& c : cases) EXPECT_EQ(InsideAnyFolder(root / c.path, folders), c.inside) << c.path;
  // The folders given may themselves be links. own-link resolves to own, so a page in own counts
  // as inside it.
  EXPECT_TRUE(InsideAnyFolder(root / "own/page.xml", {root / "own-link"}));
}

TEST(LinkTitleTest, LastItemWithTheLinkNamesTheTabCutAtTwentyCharacters) {
  testsupport::TempFolder folder;
  folder.Write("page.xml",
               "<rss><channel><item><title>First</title><description/><link>http://a/x y</link></item>"
               "<item><title>Exactly twenty chars</title><description/><link>http://a/20</link></item>"
               "<item><title>\xC3\xA9t\xC3\xA9 and a title longer than twenty</title><description/>"
               "<link>http://a/x y</link></item></channel></rss>");
  // The title stands isolated, so that nothing in it moves the "...".
  EXPECT_EQ(LinkTitle(folder / "page.xml", "http://a/x%20y"),
            testing::Spelled("<FSI>\xC3\xA9t\xC3\xA9 and a title long<PDI>..."));
  // A title of exactly twenty characters is kept whole and gets no "...". The longer title above
  // is cut at character 20, with each é counted as one character although it takes two bytes.
  EXPECT_EQ(LinkTitle(folder / "page.xml", "http://a/20"), testing::Spelled("<FSI>Exactly twenty chars<PDI>"));
  // When no item carries the link, there is no title.
  EXPECT_EQ(LinkTitle(folder / "page.xml", "http://a/none"), std::nullopt);
  folder.Write("html.xml", "<html><body>not xml");
  // A file that does not parse as XML gives no title, even for a link that the first file held.
  EXPECT_EQ(LinkTitle(folder / "html.xml", "http://a/20"), std::nullopt);
}

}  // namespace
}  // namespace wendrel::app
