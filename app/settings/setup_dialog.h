#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wendrel::app {

// Texts of the setup dialog.
inline constexpr std::string_view kSetupCaption = "Setup";
inline constexpr std::string_view kFolderPickerCaption = "News File Folder";
inline constexpr std::string_view kUnsavedExitQuestion = "No changes have been saved, would you like to Exit anyway?";
inline constexpr std::string_view kNetworkClientClearWarning =
    "Please check with your network administrator before changing this option!\r"
    "If you are authorized to change this option please click on this checkbox again.";
inline constexpr std::string_view kNetworkClientSetNotice =
    "This option will cause this copy of Wendrel to reload the selected source file located on the Company network"
    " rather than poll the internet for new headlines.\r"
    "Please be sure to select the proper source file for Wendrel located on the network - using the File menu.\r"
    "Please be sure to select the proper News Folder located on the network - using the Advanced tab in Setup.\r"
    "Turning this option off will return Wendrel to normal polling.";
inline constexpr std::string_view kTabLocationNotice =
    "Changes to this option will not impact Wendrel until the program has been closed and restarted.";
inline constexpr std::string_view kPodTypeInputCaption = "Allowed Pod Type";
inline constexpr std::string_view kPodTypeInputPrompt = "Enter file extension for downloadable file type";
inline constexpr std::string_view kPodTypeInputPreset = ".mp3";
inline constexpr std::string_view kInvalidPodTypeMessage = "not a valid file extension!";
inline constexpr std::string_view kNoPodTypeSelectedMessage = "Please select a file type.";

// Everything the setup dialog shows and saves, without its widgets.
struct SetupDialogValues {
  // General
  bool noPop = true;
  bool pollOnStartup = false;
  bool multipleTabs = false;
  int zoomWhole = 1;     // the first zoom spin, 0..9
  int zoomFraction = 0;  // the second zoom spin, 0..9
  bool autoPoll = true;
  int pollHours = 1;
  int pollMinutes = 0;
  std::vector<std::string> feedEngineNames;  // the key names of [FeedEngines]
  std::string feedEngine;
  // News Ticker
  bool tickerOnStartup = false;
  bool tickerOnMinimize = false;
  int tickerHours = 5;
  int tickerArticles = 10;
  // Advanced
  bool advancedSetup = true;  // false hides the Advanced tab
  bool minimizeOnClose = false;
  bool networkClient = false;
  int responseTime = 30;
  std::string newsFolder;
  std::string proxyServer;
  std::string proxyPort;
  int tabLocation = 0;
  // Pod Files
  int podView = 0;
  std::vector<std::string> podTypes;
  std::string podFolder;
};

// The values the dialog shows when it becomes active: the settings file with its defaults, and the
// types of the pod folder's podtype.dat when it has one.
SetupDialogValues LoadSetupDialog(const std::filesystem::path& appFolder);

// Saves the dialog: the settings keys in their fixed order, then the types list as podtype.dat of the
// pod folder being saved, in lower case. Raises StoreError, keeping the settings file as it was, when it
// cannot be written.
void SaveSetupDialog(const SetupDialogValues& values, const std::filesystem::path& appFolder);

// A typed enclosure type as the list keeps it (lower case); none when it is not "." and at most four
// further characters.
std::optional<std::string> PodTypeToAdd(std::string_view typed);

}  // namespace wendrel::app
