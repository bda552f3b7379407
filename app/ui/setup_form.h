#pragma once

#include <filesystem>

#include <QDialog>

#include "app/settings/setup_dialog.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace wendrel::app {

// The setup dialog: four tabs over the settings file, each with a "Save Changes" button. Closing it
// without a save asks first.
class TSetupForm : public QDialog {
  Q_OBJECT
 public:
  explicit TSetupForm(std::filesystem::path appFolder, QWidget* parent = nullptr);

  // Fills the controls from the settings file and shows the dialog modally.
  int Execute();

  QTabWidget* Pages;
  QWidget* AdvancedTab;
  // General
  QCheckBox* NoPopBox;
  QCheckBox* StartupBox;
  QCheckBox* MultipleBox;
  QSpinBox* ZoomWholeSpin;
  QSpinBox* ZoomFractionSpin;
  QCheckBox* AutoBox;
  QSpinBox* HoursSpin;
  QSpinBox* MinutesSpin;
  QComboBox* EngineBox;
  // News Ticker
  QCheckBox* TickerStartupBox;
  QCheckBox* TickerMinimizeBox;
  QSpinBox* TickerHoursSpin;
  QSpinBox* TickerArticlesSpin;
  // Advanced
  QCheckBox* MinimizeCloseBox;
  QCheckBox* NetworkSlaveBox;
  QSpinBox* ResponseSpin;
  QLineEdit* NewsFolderEdit;
  QPushButton* NewsFolderBtn;
  QLineEdit* ProxyServerEdit;
  QLineEdit* ProxyPortEdit;
  QButtonGroup* TabGroup;
  // Pod Files
  QButtonGroup* PodViewGroup;
  QListWidget* PodTypeList;
  QPushButton* AddPodTypeBtn;
  QPushButton* RemovePodTypeBtn;
  QLineEdit* PodFolderEdit;
  QPushButton* PodFolderBtn;

  bool Saved() const { return saved_; }

 protected:
  void reject() override;

 private:
  QWidget* BuildGeneralTab();
  QWidget* BuildTickerTab();
  QWidget* BuildAdvancedTab();
  QWidget* BuildPodTab();
  QPushButton* SaveButton(QWidget* tab);

  void FormActivate();
  void SaveBtnClick();
  void FolderBtnClick(QLineEdit* edit);
  void NetworkSlaveBoxMouseUp();
  void TabGroupClick();
  void AddPodTypeBtnClick();
  void RemovePodTypeBtnClick();
  bool FormCloseQuery();

  std::filesystem::path appFolder_;
  SetupDialogValues loaded_;
  bool saved_ = false;
  bool networkWarningShown_ = false;
  bool activating_ = false;
};

}  // namespace wendrel::app
