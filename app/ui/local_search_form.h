#pragma once

#include <filesystem>
#include <optional>

#include <QDialog>

#include "app/store/history_list.h"
#include "app/store/local_search.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QPushButton;
class QSpinBox;

namespace wendrel::app {

// The local search dialog "Internal Search": headlines no more than so many hours old, or headlines
// holding a phrase. The phrases searched are kept in search.log in the program folder, newest first.
class TLocalSearchForm : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kWidth = 501;
  static constexpr int kHeight = 175;
  static constexpr int kAgeItem = 0;
  static constexpr int kPhraseItem = 1;

  TLocalSearchForm(const std::filesystem::path& appFolder, QWidget* parent = nullptr);

  // Shows the dialog modally; the search asked for, none when it was closed without one. The history is
  // saved either way.
  std::optional<LocalSearchRequest> Execute();

  QButtonGroup* Select;
  QSpinBox* HourSpin;
  QComboBox* PhraseEdit;
  QCheckBox* CaseBox;
  QPushButton* FilterBtn;

 private:
  void FilterBtnClick();
  void DeletePhrase();
  void ShowHistory();

  HistoryList history_;
  std::optional<LocalSearchRequest> request_;
};

}  // namespace wendrel::app
