#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/feed/web_address.h"

namespace wendrel::app {

// What the first tab's browser does with a navigation that is about to start.
enum class LinkAction {
  Pass,            // let the navigation go on: an own page or about:blank
  Refuse,          // cancel it and do nothing more
  Probe,           // cancel it and fetch the address to see whether it is a feed
  ShowFeedList,    // the "||Wendrel||" link: collapse the feed tree and show the feed list
  SelectTreeNode,  // a "||name||" link: select the last node of that name in the tree
  Enclosure,       // an enclosure link: play or save it
  OpenInNewTab,    // open the address in a new extra tab
  OpenInLastTab,   // open the address in the last extra tab, replacing its page
  Mail,            // a mailto: link: cancel it and hand it to the desktop's mail program
};

enum class LinkTree { Feeds, Topics };

struct LinkDecision {
  LinkAction action = LinkAction::Refuse;
  std::string url;                  // the address to probe, fetch or open ("www." given "http://"); for Mail
                                    // the link with only the fields a message is written from
  LinkTree tree = LinkTree::Feeds;  // for SelectTreeNode
  std::string name;                 // for SelectTreeNode: the node's text
};

// What the decision depends on besides the address.
struct LinkContext {
  std::string firstTabCaption;  // says which tree "||" links name
  bool extraTabActive = false;
  bool navigatePassThrough = false;  // the probe let this address by
  bool multipleTabs = true;          // [Browser] Multiple
  int extraTabs = 0;
  std::vector<std::string> podTypes;              // enclosure extensions, lower case with the dot
  std::vector<std::filesystem::path> ownFolders;  // the news, program and list folders
};

// Decides a navigation of the first tab's browser, in this order, on the percent-decoded address:
// an image (".gif", ".jpg", ".png" in any case) is refused; with an extra tab active and no
// pass-through a web address is probed; a mailto: link goes to the mail program (MailLink); a "||name||" link
// selects a tree node; a web address (http, https or "www.") is an enclosure when its extension is a pod type,
// else opens in a tab; an own page (a local file inside an own folder) and about:blank pass; everything else
// is refused.
LinkDecision Web1BeforeNavigate2(const LinkContext& context, std::string_view url);

// A mailto: link as the mail program is given it: the addresses and the fields to, cc, bcc, subject and body
// (by name in any case); any other field (attach, ...) is dropped, so that a link from a feed cannot add to a
// message what the user never chose.
std::string MailLink(std::string_view url);
// What the status bar says when no mail program took the link.
inline constexpr std::string_view kNoMailProgramText = "No mail program is set up, or it could not be started, for ";

// Whether a browser of an extra tab may go to an address: only web addresses and about:blank.
bool TabNavigationAllowed(std::string_view url);

// Whether a file lies inside one of the folders once "." and ".." and symbolic links are resolved in both.
bool InsideAnyFolder(const std::filesystem::path& file, const std::vector<std::filesystem::path>& folders);

// The title a new tab gets for a link of the page shown in the first tab (an article file): the title
// of the last item whose link is the address, cut to 20 characters and "...", the title isolated
// (IsolatedText) so that nothing in it moves the "..."; none when the page does not load as XML or no
// item has that link.
std::optional<std::string> LinkTitle(const std::filesystem::path& page, std::string_view url);
// The caption of a tab opened for a link: its title, or "Results" for a new tab without one.
inline constexpr std::string_view kUntitledTabCaption = "Results";
inline constexpr std::size_t kMaxTabTitleCharacters = 20;

}  // namespace wendrel::app
