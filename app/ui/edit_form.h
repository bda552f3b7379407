#pragma once

#include <QDialog>

#include "app/store/list_edit.h"

class QButtonGroup;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace wendrel::app {

// The feed editor: a feed's title and how long its articles are kept. Made once and reused.
class TEditForm : public QDialog {
  Q_OBJECT
 public:
  explicit TEditForm(QWidget* parent = nullptr);

  // Shows the values modally; "Save Changes" writes the edited values back, any other way out leaves
  // them as they were.
  void Execute(FeedEditValues& values);

  QLineEdit* NavTitle;
  QSpinBox* StaleSpin;
  QButtonGroup* StaleGroup;   // 0 "Delete Articles ... exceed", 1 "Store only current Articles ..."
  QButtonGroup* PeriodGroup;  // 0 hours, 1 days, 2 weeks, 3 months
  QPushButton* SaveBtn;

 private:
  void FormActivate(const FeedEditValues& values);
  void SaveBtnClick(FeedEditValues& values);
  void StaleSpinChange();
  void StaleGroupClick(int item);
};

}  // namespace wendrel::app
