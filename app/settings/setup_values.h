#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace wendrel::app {

class TIniFile;

// The enclosure types a fresh pod folder starts with.
inline constexpr std::string_view kDefaultPodTypes[] = {".mp3", ".mpg", ".pdf"};
inline constexpr std::string_view kPodTypeFileName = "podtype.dat";
// The crawl timer's interval when the articles are to be updated right after start-up.
inline constexpr int kPollOnStartupDelayMs = 2000;

// What the settings file sets in the running program; the window applies it to its timers, buttons
// and browsers.
struct SetupValues {
  std::string zoom;         // [Browser] Zoom as stored
  double ZoomFactor = 1.0;  // 1.0 when Zoom does not read as a number
  bool NoPop = true;
  bool MultipleTabs = false;
  int TickerHours = 5;
  int TickerArticles = 10;
  bool TickerOnStartup = false;
  bool PollOnStartup = false;
  bool AutoPoll = true;
  int PollHours = 1;
  int PollMinutes = 0;
  int PollIntervalMs = 3600000;  // 0 when automatic polling is off
  std::string FeedEngineSelected;
  std::string FeedEngineTemplate;  // "" when the selected engine has no template
  bool MinimizeOnClose = false;
  bool TickerOnMinimize = false;
  bool NetworkClientMode = false;
  int TabLocation = 0;  // 0 tabs on top, 1 at the bottom
  int ResponseTimeMs = 30000;
  std::filesystem::path NewsFolder;
  std::string LastPolled;
  std::filesystem::path PodFolder;
  int PodView = 0;
  std::vector<std::string> PodTypes;

  // The caption of the last-polled menu item: "[ Last Polled on ... ]", or "" before the first poll.
  std::string PolledCaption;
  // The crawl timer's interval: the poll interval, or a short delay when polling on start-up.
  int CrawlIntervalMs = 3600000;
  // The crawl time-out timer's interval.
  int CrawlTimeoutMs = 30000;
  // Steps that could not be carried out (a folder or file that could not be made), one message each;
  // every later step still ran.
  std::vector<std::string> problems;
};

// "10" is 1.0, "15" is 1.5: the first character is the whole part, the rest the fraction. Read without
// regard to the locale; text that does not form a number gives 1.0, and a number beyond the dialog's
// 0.0 to 9.9 the nearest of these.
double ZoomFactorOf(std::string_view zoom);

// Timer intervals in milliseconds from settings in seconds, and in hours and minutes; reckoned in 64 bits.
int ResponseTimeMsOf(int seconds);
int PollIntervalMsOf(int hours, int minutes);

// The values the settings file holds, without touching any folder.
SetupValues ReadSetupValues(const TIniFile& ini, const std::filesystem::path& appFolder);

// The enclosure types of a pod folder, from its podtype.dat. When there is none, the folder is made
// (one level) and the default types are saved there. Types are kept in lower case.
std::vector<std::string> LoadPodTypes(const std::filesystem::path& podFolder);
// Writes the types, one a line and in lower case, as podtype.dat of the folder.
void SavePodTypes(const std::filesystem::path& podFolder, const std::vector<std::string>& podTypes);

// Gives a news folder the headline sheet when it has no headlines.xsl, or one that an earlier version wrote and
// nobody changed (any other stays), and the page's images it lacks from the folder of the program (which is not
// where the reader keeps its files when that folder cannot be written); an image already there is kept, one
// missing beside the program is passed over.
void PrepareNewsFolder(const std::filesystem::path& newsFolder, const std::filesystem::path& programFolder);

// Reads the settings file of the folder where the reader keeps its files, loads the enclosure types and
// prepares the news folder with what is shipped in the program's folder. A step that fails is listed in
// problems and the later steps still run.
SetupValues UpdateSetup(const std::filesystem::path& appFolder, const std::filesystem::path& programFolder);

}  // namespace wendrel::app
