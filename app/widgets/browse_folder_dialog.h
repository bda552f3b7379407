#pragma once

#include <QString>

class QWidget;

namespace wendrel::app {

// The folder picker: the desktop's folder chooser with a prompt, file-system folders only.
class TqorBrowseFolderDialog {
 public:
  QString Caption;     // the prompt shown in the chooser
  QString FolderName;  // the chosen folder, of any length

  // True with FolderName set when the user chose a folder.
  bool Execute(QWidget* owner);
};

}  // namespace wendrel::app
