#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/store/list_file.h"

namespace wendrel::app {

inline constexpr std::string_view kOpmlImproperMessage = "OPML file improperly formatted!";
inline constexpr std::string_view kOpmlNoOutlineMessage = "OPML file improperly formatted.";
inline constexpr std::string_view kCategoryMustBeSelectedMessage = "A Category must be selected!";
inline constexpr std::string_view kNetworkClientImportRefusal =
    "This copy of Wendrel has been set up as a network client.\r"
    "Files cannot be Imported while in network client mode.\r"
    "Please contact your network administrator before making any changes.";
inline constexpr std::string_view kOpmlFilter = "OPML|*.opml";
inline constexpr std::string_view kConvertedFileName = "converted.xml";
inline constexpr std::string_view kDefaultImportTitle = "Imported";
// OPML files come from strangers; a list of many thousands of feeds stays far below this.
inline constexpr std::size_t kMaxOpmlBytes = std::size_t{16} << 20;

struct OpmlFeed {
  std::string title;
  std::string address;
};

struct OpmlCategory {
  std::string name;
  std::vector<OpmlFeed> feeds;
};

// An OPML file converted into feed-list categories, or the message that refuses it.
struct OpmlConversion {
  std::vector<OpmlCategory> categories;
  // Feeds left out because their address is not an absolute http or https address.
  int skippedAddresses = 0;
  // Feeds left out because the feed list, or an earlier outline of the file, has their address already.
  int alreadyListed = 0;
  std::string error;  // empty when the file was converted
  // Why the parser refused a file that is no well-formed XML: its line, column and reason.
  std::string parserError;
};

// What an import says of the feeds it left out because their address is not an http or https address:
// "1 feed was left out: its address is not an http or https address." or, for more, "3 feeds were left
// out: their addresses are not http or https addresses."; empty for none.
std::string SkippedAddressesMessage(int skipped);
// What an import says of the feeds it left out because their address is listed already: "1 feed was left
// out: its address is already in the feed list." or, for more, "2 feeds were left out: their addresses are
// already in the feed list."; empty for none.
std::string AlreadyListedMessage(int alreadyListed);

// Converts OPML text. Element and attribute names match in any letter case; no external DTD or entity
// is read. Every folder outline whose first child outline has an xmlUrl becomes a category of that child
// and its following siblings that have one; with no such folder, one category named after the OPML title
// ("Imported" when it has none) holds every outline with a name and an address. Addresses are trimmed,
// and only absolute http and https addresses are taken; an address that an earlier outline has (as the poll
// requests it) is one feed, taken once. mergeImport also refuses a file in which no outline has an xmlUrl
// at all.
OpmlConversion ConvertOpml(std::string_view text, bool mergeImport = false);
// ConvertOpml of a file; a file that cannot be read or is larger than kMaxOpmlBytes is refused.
OpmlConversion ConvertOpmlFile(const std::filesystem::path& fileName, bool mergeImport = false);

// A whole feed list holding the converted categories, as the list file's bytes.
std::string ConvertedFeedList(const std::vector<OpmlCategory>& categories);

// The user's side of an import or export.
struct OpmlUi {
  std::function<void(std::string_view message)> showMessage;
  // The open dialog with its filter; none when cancelled.
  std::function<std::optional<std::filesystem::path>(std::string_view filter)> openFile;
  // The save dialog preset with a path; none when cancelled, an empty path when OK with no name.
  std::function<std::optional<std::filesystem::path>(const std::filesystem::path& preset)> saveFile;
  // The category picker: the chosen category's position among all categories; none when cancelled.
  std::function<std::optional<int>()> pickCategory;
  // A line for the error log: why a file was refused.
  std::function<void(std::string_view line)> logError;
};

struct OpmlImportSettings {
  std::filesystem::path appFolder;
  bool networkClientMode = false;
};

// Each import says how many feeds it left out for their addresses (SkippedAddressesMessage), and how many
// because they are listed already (AlreadyListedMessage), in one message: after its refusal when that left
// no feed, else once the list is written. The merges leave out the feeds the feed list has already; when
// that leaves none, they say so and write nothing.
// "Create New File": writes the converted feeds as a new feed list, at the name chosen in the save
// dialog (converted.xml in the program folder when no name is given). Answers the new list's path,
// which the caller makes the feed list and loads; none when the import stopped, with nothing written.
std::optional<std::filesystem::path> ImportOpmlNewFile(const OpmlImportSettings& settings, const OpmlUi& ui);
// "Merge with current File": the converted categories go at the end of the feed list's channel, after a
// backup. True when the list was saved; the caller reloads its tree.
bool ImportOpmlMerge(ListFile& feedList, const OpmlImportSettings& settings, const OpmlUi& ui);
// "Merge into an existing Category": the converted categories go, after a backup, as the last entries
// of the category picked. True when the list was saved.
bool ImportOpmlToCategory(ListFile& feedList, const OpmlImportSettings& settings, const OpmlUi& ui);

}  // namespace wendrel::app
