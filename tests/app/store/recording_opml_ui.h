#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/store/opml_import.h"

namespace wendrel::app::testing {

// File dialogs answered with a chosen file (none: cancelled); what they were asked and the messages
// shown are recorded.
struct RecordingOpmlUi {
  std::optional<std::filesystem::path> chosen;
  std::vector<std::string> said;
  std::string asked;  // the open dialog's filter or the save dialog's preset

  OpmlUi Ui() {
    OpmlUi ui;
    ui.showMessage = [this](std::string_view message) { said.emplace_back(message); };
    ui.openFile = [this](std::string_view filter) {
      asked = filter;
      return chosen;
    };
    ui.saveFile = [this](const std::filesystem::path& preset) {
      asked = preset.string();
      return chosen;
    };
    return ui;
  }
};

}  // namespace wendrel::app::testing
