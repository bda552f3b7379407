#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "app/store/list_file.h"
#include "app/store/opml_import.h"

namespace wendrel::app {

inline constexpr std::string_view kOpmlExportFileName = "Wendrel.opml";
inline constexpr std::string_view kOpmlExtension = ".opml";

// The OPML text of the whole feed list: every category an outline holding an outline per feed.
std::string FeedListOpml(const ListFile& feedList);
// The OPML text of one category (its position among all categories of the list) and the categories
// nested in it.
std::string CategoryOpml(const ListFile& feedList, int categoryIndex);

// "Export entire Source file to OPML": writes the list's OPML at the name chosen in the save dialog
// (preset Wendrel.opml in the program folder); cancelling writes nothing. True when written.
bool ExportOpml(const ListFile& feedList, const std::filesystem::path& appFolder, const OpmlUi& ui);
// "Export a Category to OPML": the category picked, saved at the chosen name (preset its title and
// ".opml"). Nothing happens when no category is picked or the dialog is cancelled.
bool ExportOpmlCategory(const ListFile& feedList, const std::filesystem::path& appFolder, const OpmlUi& ui);

}  // namespace wendrel::app
