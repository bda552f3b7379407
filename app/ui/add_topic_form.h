#pragma once

#include <QDialog>

#include "app/store/list_edit.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace wendrel::app {

// The topic dialog: a topic's words and whether they match in case and as one phrase. Made for each
// use.
class TAddTopicForm : public QDialog {
  Q_OBJECT
 public:
  TAddTopicForm(const TopicValues& values, const QString& caption, const QString& button, QWidget* parent = nullptr);

  // Shows the dialog modally; true, with the values taken from the controls, when the user accepted.
  bool Execute(TopicValues& values);

  QCheckBox* CaseBox;
  QCheckBox* ExactPhraseBox;
  QLineEdit* PhraseEdit;
  QPushButton* AddBtn;
};

}  // namespace wendrel::app
