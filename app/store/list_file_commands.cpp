/*
 * Runs the select-file and save-as commands for either list, each behind the network-client
 * refusal. A chosen path is answered only after it passes the validity check for its kind; save-as
 * writes the list's rendered text under the chosen name.
 */
#include "app/store/list_file_commands.h"

namespace wendrel::app {

namespace {

// Only the feed list is refused to a network client: it is the one the polling machine shares.
bool Refused(ListKind kind, bool networkClientMode, std::string_view refusal, const OpmlUi& ui) {
  // The topic list is never refused.
  if (kind != ListKind::Feeds || !networkClientMode) return false;
  ui.showMessage(refusal);
  return true;
}

}  // namespace

std::optional<std::filesystem::path> SelectListFile(ListKind kind, bool networkClientMode, const OpmlUi& ui) {
  if (Refused(kind, networkClientMode, kNetworkClientSelectRefusal, ui)) return std::nullopt;
  const bool feeds = kind == ListKind::Feeds;
  std::optional<std::filesystem::path> chosen = ui.openFile(feeds ? kSourceFileFilter : kTopicFileFilter);
  if (!chosen) return std::nullopt;
  if (!(feeds ? ValidSource(*chosen) : ValidTopicSource(*chosen))) {
    ui.showMessage(feeds ? kNotValidSourceMessage : kNotValidTopicMessage);
    return std::nullopt;
  }
  return chosen;
}

std::optional<std::filesystem::path> SaveListFileAs(ListKind kind, const ListFile& list, bool networkClientMode,
                                                    const OpmlUi& ui, const Disk& disk) {
  if (Refused(kind, networkClientMode, kNetworkClientSaveRefusal, ui)) return std::nullopt;
  std::optional<std::filesystem::path> chosen = ui.saveFile(list.fileName());
  if (!chosen) return std::nullopt;
  // OK with an empty name writes over the list's own file.
  if (chosen->empty()) *chosen = list.fileName();
  // Text raises StoreError for a list that did not load, before anything is written.
  ReplaceFile(*chosen, list.Text(), disk);
  return chosen;
}

}  // namespace wendrel::app
