/*
 * Runs the desktop's folder chooser, starting at FolderName, and leaves FolderName unchanged when
 * the user cancels.
 */
#include "app/widgets/browse_folder_dialog.h"

#include <QFileDialog>

namespace wendrel::app {

bool TqorBrowseFolderDialog::Execute(QWidget* owner) {
  const QString chosen = QFileDialog::getExistingDirectory(owner, Caption, FolderName, QFileDialog::ShowDirsOnly);
  if (chosen.isEmpty()) return false;
  FolderName = chosen;
  return true;
}

}  // namespace wendrel::app
