/*
 * Runs the undo command: the first tab's caption picks the list, the feed list is refused in
 * network-client mode, and a Yes restores that list's backup.
 */
#include "app/store/list_undo.h"

#include "app/store/list_views.h"

namespace wendrel::app {

UndoOutcome MUndoClick(const UndoRequest& request, ListFile& feedList, ListFile& topicList) {
  bool topics = UndoConcernsTopics(request.firstTabCaption);
  if (request.networkClientMode && !topics) {
    if (request.showMessage) request.showMessage(kNetworkClientUndoRefusal);
    return UndoOutcome::RefusedInNetworkClientMode;
  }
  // An unset confirm counts as No.
  if (!request.confirm || !request.confirm(kUndoQuestion)) return UndoOutcome::Declined;
  return (topics ? topicList : feedList).RestoreBackup() ? UndoOutcome::Restored : UndoOutcome::NoBackup;
}

}  // namespace wendrel::app
