#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "app/store/list_edit.h"
#include "app/store/list_file.h"
#include "app/store/opml_import.h"

namespace wendrel::app {

inline constexpr std::string_view kNetworkClientSelectRefusal =
    "This copy of Wendrel has been set up as a network client.\r"
    "Source files cannot be changed while in network client mode.\r"
    "Please contact your network administrator before making any changes.";
inline constexpr std::string_view kNetworkClientSaveRefusal =
    "This copy of Wendrel has been set up as a network client.\r"
    "Source files cannot be saved while in network client mode.\r"
    "Please contact your network administrator before making any changes.";
inline constexpr std::string_view kNotValidSourceMessage = "Not a valid Wendrel source file!";
inline constexpr std::string_view kNotValidTopicMessage = "Not a valid Wendrel Topic file!";
inline constexpr std::string_view kSourceFileFilter = "Wendrel Source|*.xml";
inline constexpr std::string_view kTopicFileFilter = "Wendrel Topic|*.xml";

// "Select Source File" and "Select Topic File": the file chosen in the open dialog, when it passes the
// list's check. None, with nothing changed, when refused (the feed list of a network client), cancelled
// or not a list of that kind (said). The caller makes it the list in use.
std::optional<std::filesystem::path> SelectListFile(ListKind kind, bool networkClientMode, const OpmlUi& ui);

// "Save Source File As" and "Save Topic File As": the list's document written whole under the name
// chosen in the save dialog (preset with the list's path; OK with no name keeps that path). Answers the
// name, which the caller makes the list in use; none, with nothing written, when refused (the feed list of
// a network client) or cancelled. Raises StoreError when the list did not load or cannot be written.
std::optional<std::filesystem::path> SaveListFileAs(ListKind kind, const ListFile& list, bool networkClientMode,
                                                    const OpmlUi& ui, const Disk& disk = RealDisk());

}  // namespace wendrel::app
