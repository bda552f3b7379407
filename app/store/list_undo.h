#pragma once

#include <functional>
#include <string_view>

#include "app/store/list_file.h"

namespace wendrel::app {

enum class UndoOutcome {
  RefusedInNetworkClientMode,  // the feed list of a network client is kept by another machine
  Declined,                    // the user answered No
  Restored,                    // the backup replaced the list, which is reloaded
  NoBackup,                    // no backup (or none that parses): the list is unchanged
};

struct UndoRequest {
  std::string_view firstTabCaption;  // tells which list is concerned
  bool networkClientMode = false;
  // Shows a message; for the question, answers whether the user said Yes.
  std::function<void(std::string_view message)> showMessage;
  std::function<bool(std::string_view question)> confirm;
};

// The undo command: restores the backup of the list concerned after asking. The caller reloads the
// tree (LoadTree) and refreshes the browser when the outcome is Restored.
UndoOutcome MUndoClick(const UndoRequest& request, ListFile& feedList, ListFile& topicList);

}  // namespace wendrel::app
