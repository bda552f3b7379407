#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/settings/setup_values.h"
#include "app/store/list_edit.h"
#include "app/store/list_file.h"

namespace wendrel::app {

// The main window's state that the reader's handlers share: paths, the two lists, the settings in
// force, the tree state and the values exchanged with the dialogs.
struct ReaderState {
  std::filesystem::path AppFolder;
  std::filesystem::path SourceFileName;
  std::filesystem::path TopicFileName;
  std::string SourceDisplayName;
  std::filesystem::path NewsFolder;
  std::string StoredEncoding = "iso-8859-1";
  std::unique_ptr<ListFile> SourceDom;
  std::unique_ptr<ListFile> TopicDom;

  SetupValues Setup;  // what UpdateSetup read last
  bool StartingUp = false;
  bool MinimizeClose = false;
  bool WasMaximized = false;
  int LocalZoneHours = 0;
  int StaleLimitHours = 0;

  bool TreeDragging = false;
  int SelectedSourceIndex = 0;
  int SelectedTopicIndex = 0;
  std::vector<int> OpenSourceNodes;
  std::vector<std::string> CrawlClientNames;

  // Exchanged with the dialogs.
  bool SubscribeConfirmed = false;
  int PickedCategoryIndex = -1;
  FeedEditValues Edit;
  TopicValues Topic;
};

}  // namespace wendrel::app
