/*
 * Builds the Internal Search dialog, which answers either an age search (headlines at most 1 to 96
 * hours old) or a phrase search, each with a case flag. The phrase box lists the saved history.
 * The history is loaded once at construction from a file in the given folder and saved after every
 * Execute. Editing either field picks its radio button. A phrase search adds its phrase to the
 * history before the dialog closes.
 */
#include "app/ui/local_search_form.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSpinBox>

#include "app/ui/guarded.h"
#include "app/ui/qt_text.h"
#include "app/widgets/button_message_box.h"

namespace wendrel::app {

TLocalSearchForm::TLocalSearchForm(const std::filesystem::path& appFolder, QWidget* parent)
    : QDialog(parent), history_(appFolder / kSearchLogName, kSearchHistorySize) {
  setObjectName("LocalSearchForm");
  setWindowTitle("Internal Search");
  setFixedSize(kWidth, kHeight);
  auto* grid = new QGridLayout(this);
  Select = new QButtonGroup(this);
  auto* byAge = new QRadioButton("Show Headlines no more than:", this);
  auto* byPhrase = new QRadioButton("Show Headlines containing the Topic:", this);
  Select->addButton(byAge, kAgeItem);
  Select->addButton(byPhrase, kPhraseItem);
  byAge->setChecked(true);
  HourSpin = new QSpinBox(this);
  HourSpin->setObjectName("HourSpin");
  HourSpin->setRange(1, 96);
  HourSpin->setValue(2);
  PhraseEdit = new QComboBox(this);
  PhraseEdit->setObjectName("PhraseEdit");
  PhraseEdit->setEditable(true);
  // NoInsert keeps the combo from adding entered text itself; only history_ decides the list.
  PhraseEdit->setInsertPolicy(QComboBox::NoInsert);
  // As many rows as the history can hold fit without scrolling.
  PhraseEdit->setMaxVisibleItems(static_cast<int>(kSearchHistorySize));
  CaseBox = new QCheckBox("Case Sensitive?", this);
  FilterBtn = new QPushButton("Display Results", this);
  FilterBtn->setObjectName("FilterBtn");
  FilterBtn->setDefault(true);

  grid->addWidget(byAge, 0, 0);
  grid->addWidget(HourSpin, 0, 1);
  grid->addWidget(new QLabel("Hours old.", this), 0, 2);
  grid->addWidget(byPhrase, 1, 0);
  grid->addWidget(PhraseEdit, 1, 1, 1, 2);
  grid->addWidget(CaseBox, 2, 0);
  grid->addWidget(FilterBtn, 2, 2);

  connect(PhraseEdit, &QComboBox::editTextChanged, this, [this](const QString& text) {
    if (!text.isEmpty()) Select->button(kPhraseItem)->setChecked(true);
  });
  connect(HourSpin, &QSpinBox::valueChanged, this, [this] { Select->button(kAgeItem)->setChecked(true); });
  connect(FilterBtn, &QPushButton::clicked, this, [this] { Guarded([this] { FilterBtnClick(); }); });
  connect(PhraseEdit->lineEdit(), &QLineEdit::returnPressed, this, [this] { Guarded([this] { FilterBtnClick(); }); });
  auto* deletePhrase = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete), PhraseEdit);
  // Ctrl+Delete works while the focus is in the combo or its line edit.
  deletePhrase->setContext(Qt::WidgetWithChildrenShortcut);
  connect(deletePhrase, &QShortcut::activated, this, [this] { Guarded([this] { DeletePhrase(); }); });

  history_.Load();
  ShowHistory();
  PhraseEdit->setFocus();
}

void TLocalSearchForm::ShowHistory() {
  // Signals are blocked because filling an empty combo puts the first phrase in the edit text,
  // which would otherwise switch the search to phrase mode.
  PhraseEdit->blockSignals(true);
  PhraseEdit->clear();
  for (const std::string& phrase : history_.entries()) PhraseEdit->addItem(Q(phrase));
  PhraseEdit->setEditText(QString());
  PhraseEdit->blockSignals(false);
}

std::optional<LocalSearchRequest> TLocalSearchForm::Execute() {
  // Cleared so a dialog closed without a search answers none rather than the previous request.
  request_.reset();
  if (parentWidget()) move(parentWidget()->geometry().center() - rect().center());
  ExecWithHook(*this);
  history_.Save();
  return request_;
}

void TLocalSearchForm::FilterBtnClick() {
  LocalSearchRequest request;
  request.caseSensitive = CaseBox->isChecked();
  if (Select->checkedId() == kAgeItem) {
    // The hours travel as text, like the phrase.
    request.hours = std::to_string(HourSpin->value());
  } else {
    request.phrase = PhraseEdit->currentText().toStdString();
    history_.Add(request.phrase);
    ShowHistory();
  }
  request_ = request;
  accept();
}

void TLocalSearchForm::DeletePhrase() {
  // The list is rebuilt only when the phrase was in the history; the edit line is cleared either
  // way.
  if (history_.Remove(PhraseEdit->currentText().toStdString())) ShowHistory();
  PhraseEdit->setEditText(QString());
}

}  // namespace wendrel::app
