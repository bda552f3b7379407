/*
 * Builds and runs the four-tab setup dialog over the values LoadSetupDialog reads and
 * SaveSetupDialog writes. The constructor builds every tab once; Execute then calls FormActivate,
 * which reloads the file into the controls and resets the per-showing flags, before the modal run.
 * Each tab's Save button goes to SaveBtnClick, which collects all tabs, writes and accepts. Any
 * other close passes reject, which asks through FormCloseQuery unless a save was made, and every
 * handler runs inside Guarded.
 */
#include "app/ui/setup_form.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/ui/guarded.h"
#include "app/ui/qt_text.h"
#include "app/widgets/browse_folder_dialog.h"
#include "app/widgets/button_message_box.h"
#include "app/widgets/input_box.h"

namespace wendrel::app {

namespace {

// Spin boxes clamp set values into [minimum, maximum]; step only sets what the arrows add, so
// MinutesSpin (0..50, step 10) moves 0, 10, …, 50 and TickerArticlesSpin (4..50, step 2) moves 4,
// 6, …, 50.
QSpinBox* Spin(QWidget* parent, int minimum, int maximum, int step = 1) {
  auto* spin = new QSpinBox(parent);
  spin->setRange(minimum, maximum);
  spin->setSingleStep(step);
  return spin;
}

// The closing stretch packs the widgets to the left instead of spreading them across the row;
// addLayout at the caller takes ownership of the returned layout.
QHBoxLayout* Row(std::initializer_list<QWidget*> widgets) {
  auto* row = new QHBoxLayout;
  for (QWidget* widget : widgets) row->addWidget(widget);
  row->addStretch();
  return row;
}

}  // namespace

// Tab order fixes the indexes: General is 0, the page FormActivate shows first. AdvancedTab is
// kept because FormActivate hides or shows it and TabGroupClick compares it with the current page.
TSetupForm::TSetupForm(std::filesystem::path appFolder, QWidget* parent)
    : QDialog(parent), appFolder_(std::move(appFolder)) {
  setObjectName("SetupForm");
  setWindowTitle(Q(kSetupCaption));
  setMinimumSize(373, 299);
  auto* layout = new QVBoxLayout(this);
  Pages = new QTabWidget(this);
  layout->addWidget(Pages);
  Pages->addTab(BuildGeneralTab(), "General");
  Pages->addTab(BuildTickerTab(), "News Ticker");
  AdvancedTab = BuildAdvancedTab();
  Pages->addTab(AdvancedTab, "Advanced");
  Pages->addTab(BuildPodTab(), "Pod Files");
}

// All four buttons go to SaveBtnClick, which saves every tab's controls. autoDefault off keeps a
// focused button from becoming the dialog's default, so Enter does not save.
QPushButton* TSetupForm::SaveButton(QWidget* tab) {
  auto* button = new QPushButton("Save Changes", tab);
  button->setAutoDefault(false);
  connect(button, &QPushButton::clicked, this, [this] { Guarded([this] { SaveBtnClick(); }); });
  return button;
}

QWidget* TSetupForm::BuildGeneralTab() {
  auto* tab = new QWidget;
  auto* layout = new QVBoxLayout(tab);
  NoPopBox = new QCheckBox("No Popups Allowed", tab);
  StartupBox = new QCheckBox("Update Articles on Startup", tab);
  MultipleBox = new QCheckBox("Allow Multiple Browser Tabs", tab);
  layout->addWidget(NoPopBox);
  layout->addWidget(StartupBox);
  layout->addWidget(MultipleBox);
  ZoomWholeSpin = Spin(tab, 0, 9);
  ZoomFractionSpin = Spin(tab, 0, 9);
  // The doubled bold dot sits between the two spins, so zoomWhole 1 and zoomFraction 5 read as "1
  // . 5".
  auto* dot = new QLabel(".", tab);
  QFont big = dot->font();
  big.setPointSize(big.pointSize() * 2);
  big.setBold(true);
  dot->setFont(big);
  layout->addLayout(Row({new QLabel("Page Zoom", tab), ZoomWholeSpin, dot, ZoomFractionSpin}));
  AutoBox = new QCheckBox("Automatically Poll for new Articles every", tab);
  HoursSpin = Spin(tab, 0, 24);
  MinutesSpin = Spin(tab, 0, 50, 10);
  layout->addWidget(AutoBox);
  layout->addLayout(
      Row({HoursSpin, new QLabel("Hours", tab), new QLabel(":", tab), MinutesSpin, new QLabel("Minutes", tab)}));
  layout->addWidget(new QLabel("Publisher (Feed) Search Engine", tab));
  EngineBox = new QComboBox(tab);
  // Editable, so the user may type an engine name not among feedEngineNames; SaveBtnClick stores
  // the typed text as feedEngine.
  EngineBox->setEditable(true);
  layout->addWidget(EngineBox);
  layout->addStretch();
  layout->addWidget(SaveButton(tab), 0, Qt::AlignRight);
  return tab;
}

QWidget* TSetupForm::BuildTickerTab() {
  auto* tab = new QWidget;
  auto* layout = new QVBoxLayout(tab);
  TickerStartupBox = new QCheckBox("Display News Ticker on startup", tab);
  TickerMinimizeBox = new QCheckBox("Display News Ticker on Minimize", tab);
  layout->addWidget(TickerStartupBox);
  layout->addWidget(TickerMinimizeBox);
  // Age limit from 2 to 25 hours; FormActivate's setValue clamps a stored value outside it, so a
  // stored 30 shows, and is saved, as 25.
  TickerHoursSpin = Spin(tab, 2, 25);
  layout->addLayout(Row({new QLabel("Display Headlines in News Ticker that are less than ", tab), TickerHoursSpin,
                         new QLabel("Hours old.", tab)}));
  TickerArticlesSpin = Spin(tab, 4, 50, 2);
  layout->addLayout(Row({new QLabel("Display no more than", tab), TickerArticlesSpin,
                         new QLabel("Headlines per Feed in News Ticker.", tab)}));
  layout->addStretch();
  layout->addWidget(SaveButton(tab), 0, Qt::AlignRight);
  return tab;
}

QWidget* TSetupForm::BuildAdvancedTab() {
  auto* tab = new QWidget;
  auto* layout = new QVBoxLayout(tab);
  MinimizeCloseBox = new QCheckBox("Minimize to TaskTray  on Form Close", tab);
  NetworkSlaveBox = new QCheckBox("Enterprise Network Client", tab);
  layout->addWidget(MinimizeCloseBox);
  layout->addWidget(NetworkSlaveBox);
  ResponseSpin = Spin(tab, 2, 240);
  layout->addLayout(
      Row({new QLabel("Maximum Wait for Feed response:", tab), ResponseSpin, new QLabel("Seconds", tab)}));
  NewsFolderEdit = new QLineEdit(tab);
  NewsFolderBtn = new QPushButton("Browse...", tab);
  NewsFolderBtn->setAutoDefault(false);
  auto* folderRow = new QHBoxLayout;
  folderRow->addWidget(new QLabel("News Folder:", tab));
  folderRow->addWidget(NewsFolderEdit, 1);
  folderRow->addWidget(NewsFolderBtn);
  layout->addLayout(folderRow);
  ProxyServerEdit = new QLineEdit(tab);
  ProxyPortEdit = new QLineEdit(tab);
  auto* proxy = new QFormLayout;
  proxy->addRow("Proxy Server:", ProxyServerEdit);
  proxy->addRow("Proxy Port:", ProxyPortEdit);
  layout->addLayout(proxy);
  auto* tabBox = new QGroupBox(tab);
  auto* tabRow = new QHBoxLayout(tabBox);
  // Owned by the dialog, not the tab; the button ids 0 (top) and 1 (bottom) are the tabLocation
  // values FormActivate reads and SaveBtnClick writes.
  TabGroup = new QButtonGroup(this);
  const char* tabPlaces[] = {"Display Tabs on Top", "Display Tabs on Bottom"};
  for (int i = 0; i < 2; ++i) {
    auto* button = new QRadioButton(tabPlaces[i], tabBox);
    TabGroup->addButton(button, i);
    tabRow->addWidget(button);
  }
  layout->addWidget(tabBox);
  layout->addStretch();
  layout->addWidget(SaveButton(tab), 0, Qt::AlignRight);

  connect(NewsFolderBtn, &QPushButton::clicked, this, [this] { Guarded([this] { FolderBtnClick(NewsFolderEdit); }); });
  // clicked() comes after the box has toggled, as the release of the mouse does.
  connect(NetworkSlaveBox, &QCheckBox::clicked, this, [this] { Guarded([this] { NetworkSlaveBoxMouseUp(); }); });
  connect(TabGroup, &QButtonGroup::idClicked, this, [this] { Guarded([this] { TabGroupClick(); }); });
  return tab;
}

QWidget* TSetupForm::BuildPodTab() {
  auto* tab = new QWidget;
  auto* layout = new QVBoxLayout(tab);
  auto* viewBox = new QGroupBox("On Click Action:", tab);
  auto* viewRow = new QHBoxLayout(viewBox);
  // Ids 0, 1 and 2 are the podView values for Play Only, Save Only and Play and Save.
  PodViewGroup = new QButtonGroup(this);
  const char* actions[] = {"Play Only", "Save Only", "Play and Save"};
  for (int i = 0; i < 3; ++i) {
    auto* button = new QRadioButton(actions[i], viewBox);
    PodViewGroup->addButton(button, i);
    viewRow->addWidget(button);
  }
  layout->addWidget(viewBox);
  layout->addWidget(new QLabel("Allowed File Types:", tab));
  auto* listRow = new QHBoxLayout;
  PodTypeList = new QListWidget(tab);
  listRow->addWidget(PodTypeList, 1);
  auto* buttons = new QVBoxLayout;
  AddPodTypeBtn = new QPushButton("Add", tab);
  RemovePodTypeBtn = new QPushButton("Remove", tab);
  AddPodTypeBtn->setAutoDefault(false);
  RemovePodTypeBtn->setAutoDefault(false);
  buttons->addWidget(AddPodTypeBtn);
  buttons->addWidget(RemovePodTypeBtn);
  buttons->addStretch();
  listRow->addLayout(buttons);
  layout->addLayout(listRow);
  PodFolderEdit = new QLineEdit(tab);
  PodFolderBtn = new QPushButton("Browse...", tab);
  PodFolderBtn->setAutoDefault(false);
  auto* folderRow = new QHBoxLayout;
  folderRow->addWidget(new QLabel("Save Folder:", tab));
  folderRow->addWidget(PodFolderEdit, 1);
  folderRow->addWidget(PodFolderBtn);
  layout->addLayout(folderRow);
  layout->addWidget(SaveButton(tab), 0, Qt::AlignRight);

  connect(AddPodTypeBtn, &QPushButton::clicked, this, [this] { Guarded([this] { AddPodTypeBtnClick(); }); });
  connect(RemovePodTypeBtn, &QPushButton::clicked, this, [this] { Guarded([this] { RemovePodTypeBtnClick(); }); });
  connect(PodFolderBtn, &QPushButton::clicked, this, [this] { Guarded([this] { FolderBtnClick(PodFolderEdit); }); });
  return tab;
}

// Each call reloads the file before the modal run, so edits left in the controls by a showing
// closed without saving are gone next time; the result is ExecWithHook's.
int TSetupForm::Execute() {
  FormActivate();
  return ExecWithHook(*this);
}

void TSetupForm::FormActivate() {
  // activating_ stays true while the controls are filled, so TabGroupClick ignores what happens
  // meanwhile; saved_ and networkWarningShown_ start over for every showing.
  activating_ = true;
  saved_ = false;
  networkWarningShown_ = false;
  Pages->setCurrentIndex(0);
  // Kept whole so SaveBtnClick can start from it and write back fields no control shows, such as
  // feedEngineNames.
  loaded_ = LoadSetupDialog(appFolder_);
  const SetupDialogValues& v = loaded_;
  NoPopBox->setChecked(v.noPop);
  StartupBox->setChecked(v.pollOnStartup);
  MultipleBox->setChecked(v.multipleTabs);
  ZoomWholeSpin->setValue(v.zoomWhole);
  ZoomFractionSpin->setValue(v.zoomFraction);
  AutoBox->setChecked(v.autoPoll);
  HoursSpin->setValue(v.pollHours);
  MinutesSpin->setValue(v.pollMinutes);
  EngineBox->clear();
  for (const std::string& name : v.feedEngineNames) EngineBox->addItem(QString::fromStdString(name));
  EngineBox->setCurrentText(QString::fromStdString(v.feedEngine));
  TickerStartupBox->setChecked(v.tickerOnStartup);
  TickerMinimizeBox->setChecked(v.tickerOnMinimize);
  TickerHoursSpin->setValue(v.tickerHours);
  TickerArticlesSpin->setValue(v.tickerArticles);
  // Without advancedSetup the Advanced page is hidden, but its controls are still filled here and
  // still saved by SaveBtnClick.
  Pages->setTabVisible(Pages->indexOf(AdvancedTab), v.advancedSetup);
  MinimizeCloseBox->setChecked(v.minimizeOnClose);
  NetworkSlaveBox->setChecked(v.networkClient);
  ResponseSpin->setValue(v.responseTime);
  NewsFolderEdit->setText(QString::fromStdString(v.newsFolder));
  ProxyServerEdit->setText(QString::fromStdString(v.proxyServer));
  ProxyPortEdit->setText(QString::fromStdString(v.proxyPort));
  // An id other than 0 or 1 finds no button and changes nothing, so an earlier showing's choice
  // stays; on the first showing none is checked and SaveBtnClick writes 0.
  if (QAbstractButton* place = TabGroup->button(v.tabLocation)) place->setChecked(true);
  if (QAbstractButton* view = PodViewGroup->button(v.podView)) view->setChecked(true);
  PodTypeList->clear();
  for (const std::string& type : v.podTypes) PodTypeList->addItem(QString::fromStdString(type));
  PodFolderEdit->setText(QString::fromStdString(v.podFolder));
  activating_ = false;
}

void TSetupForm::SaveBtnClick() {
  // Starting from loaded_ keeps the fields this dialog never edits as they were read.
  SetupDialogValues v = loaded_;
  v.noPop = NoPopBox->isChecked();
  v.pollOnStartup = StartupBox->isChecked();
  v.multipleTabs = MultipleBox->isChecked();
  v.zoomWhole = ZoomWholeSpin->value();
  v.zoomFraction = ZoomFractionSpin->value();
  v.autoPoll = AutoBox->isChecked();
  v.pollHours = HoursSpin->value();
  v.pollMinutes = MinutesSpin->value();
  v.feedEngine = EngineBox->currentText().toStdString();
  v.tickerOnStartup = TickerStartupBox->isChecked();
  v.tickerOnMinimize = TickerMinimizeBox->isChecked();
  v.tickerHours = TickerHoursSpin->value();
  v.tickerArticles = TickerArticlesSpin->value();
  v.minimizeOnClose = MinimizeCloseBox->isChecked();
  v.networkClient = NetworkSlaveBox->isChecked();
  v.responseTime = ResponseSpin->value();
  v.newsFolder = NewsFolderEdit->text().toStdString();
  v.proxyServer = ProxyServerEdit->text().toStdString();
  v.proxyPort = ProxyPortEdit->text().toStdString();
  // checkedId is -1 when no radio button is checked; that case is stored as 0, the first choice.
  v.tabLocation = TabGroup->checkedId() < 0 ? 0 : TabGroup->checkedId();
  v.podView = PodViewGroup->checkedId() < 0 ? 0 : PodViewGroup->checkedId();
  v.podTypes.clear();
  for (int i = 0; i < PodTypeList->count(); ++i) v.podTypes.push_back(PodTypeList->item(i)->text().toStdString());
  v.podFolder = PodFolderEdit->text().toStdString();
  SaveSetupDialog(v, appFolder_);
  // saved_ is set before accept(), which closes without passing reject, so no question is asked;
  // Saved() reports it to the caller.
  saved_ = true;
  accept();
}

void TSetupForm::FolderBtnClick(QLineEdit* edit) {
  // FolderName starts from the edit's text and goes back into it only when Execute returns true; a
  // cancelled picker leaves the edit as it was.
  TqorBrowseFolderDialog picker;
  picker.Caption = Q(kFolderPickerCaption);
  picker.FolderName = edit->text();
  if (picker.Execute(this)) edit->setText(picker.FolderName);
  show();
  raise();
  activateWindow();
}

void TSetupForm::NetworkSlaveBoxMouseUp() {
  // Clearing the box is undone once per showing: the first clear gets the warning and the box
  // checked again, the second clear stands silently. Checking it shows the notice every time.
  if (!NetworkSlaveBox->isChecked()) {
    if (networkWarningShown_) return;
    ShowMessage(Q(kNetworkClientClearWarning), kMbIconExclamation, this);
    NetworkSlaveBox->setChecked(true);
    networkWarningShown_ = true;
  } else {
    ShowMessage(Q(kNetworkClientSetNotice), kMbIconInformation, this);
  }
}

void TSetupForm::TabGroupClick() {
  // The notice comes only for a click while the Advanced page is current, never while FormActivate
  // fills the group.
  if (activating_ || Pages->currentWidget() != AdvancedTab) return;
  ShowMessage(Q(kTabLocationNotice), kMbIconInformation, this);
}

void TSetupForm::AddPodTypeBtnClick() {
  // InputBox gives no value on cancel; PodTypeToAdd returns either the text to add, which need not
  // equal what was typed, or nothing, which brings the invalid-type message.
  const auto typed = InputBox(Q(kPodTypeInputCaption), Q(kPodTypeInputPrompt), Q(kPodTypeInputPreset), this);
  if (!typed) return;
  if (const auto type = PodTypeToAdd(typed->toStdString())) {
    PodTypeList->addItem(QString::fromStdString(*type));
  } else {
    ShowMessage(Q(kInvalidPodTypeMessage), kMbIconExclamation, this);
  }
}

void TSetupForm::RemovePodTypeBtnClick() {
  QListWidgetItem* selected = PodTypeList->currentItem();
  // A current item can exist without being selected, so both are required before anything is
  // removed.
  if (!selected || !selected->isSelected()) {
    ShowMessage(Q(kNoPodTypeSelectedMessage), kMbIconInformation, this);
    return;
  }
  delete selected;
}

bool TSetupForm::FormCloseQuery() { return saved_ || ConfirmYesNo(Q(kUnsavedExitQuestion), this); }

// The close box and Escape both come here.
void TSetupForm::reject() {
  // close starts true: if the query ends by an exception that Guarded handles, the dialog still
  // closes.
  bool close = true;
  Guarded([&] { close = FormCloseQuery(); });
  if (close) QDialog::reject();
}

}  // namespace wendrel::app
