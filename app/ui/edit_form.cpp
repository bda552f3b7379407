/*
 * Edits one feed's navigation title and how long its articles are kept, in a modal dialog. The
 * dialog has a title line, a count from 0 to 30 with a period of hours, days, weeks or months, and
 * a choice between deleting articles past that age and keeping only current ones. Execute loads
 * the strings of a FeedEditValues into the controls and runs the dialog. It writes the controls
 * back as strings only when Save Changes accepted it. The count and the keeping choice drive each
 * other: a count of 0 means "current only".
 */
#include "app/ui/edit_form.h"

#include <charconv>

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/ui/guarded.h"
#include "app/widgets/button_message_box.h"

namespace wendrel::app {

namespace {

constexpr int kDefaultStale = 2;
constexpr int kDefaultPeriod = 1;  // days
constexpr int kMaxStale = 30;
constexpr const char* kPeriods[] = {"Hours", "Days", "Weeks", "Months"};

// A whole decimal number, or the fallback when the text is not one.
int NumberOr(const std::string& text, int fallback) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Only text that from_chars consumes whole counts: "12" gives 12, while "12a", " 5", "" and a
  // number past int's range (result_out_of_range) all give the fallback.
  return error == std::errc() && end == text.data() + text.size() && !text.empty() ? value : fallback;
}

}  // namespace

TEditForm::TEditForm(QWidget* parent) : QDialog(parent) {
  setObjectName("EditForm");
  resize(548, 193);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Feed Title for Navigation", this));
  NavTitle = new QLineEdit(this);
  layout->addWidget(NavTitle);

  auto* panel = new QGroupBox(this);
  auto* grid = new QGridLayout(panel);
  StaleGroup = new QButtonGroup(this);
  auto* exceed = new QRadioButton("Delete Articles from this Feed when they exceed", panel);
  auto* current = new QRadioButton("Store only current Articles from this Feed", panel);
  StaleGroup->addButton(exceed, 0);
  StaleGroup->addButton(current, 1);
  StaleSpin = new QSpinBox(panel);
  StaleSpin->setRange(0, kMaxStale);
  StaleSpin->setValue(kDefaultStale);
  grid->addWidget(exceed, 0, 0);
  grid->addWidget(StaleSpin, 0, 1);
  auto* periods = new QHBoxLayout;
  PeriodGroup = new QButtonGroup(this);
  for (int i = 0; i < 4; ++i) {
    auto* button = new QRadioButton(kPeriods[i], panel);
    PeriodGroup->addButton(button, i);
    periods->addWidget(button);
  }
  PeriodGroup->button(kDefaultPeriod)->setChecked(true);
  grid->addLayout(periods, 1, 0, 1, 2);
  grid->addWidget(current, 2, 0, 1, 2);
  layout->addWidget(panel);

  SaveBtn = new QPushButton("Save Changes", this);
  layout->addWidget(SaveBtn, 0, Qt::AlignRight);

  // Every change of the count, by the user or by setValue, re-picks the keeping choice; idClicked
  // comes only from a user's click, as setChecked does not emit it.
  connect(StaleSpin, &QSpinBox::valueChanged, this, [this] { Guarded([this] { StaleSpinChange(); }); });
  connect(StaleGroup, &QButtonGroup::idClicked, this, [this](int item) { Guarded([&] { StaleGroupClick(item); }); });
  connect(SaveBtn, &QPushButton::clicked, this, &QDialog::accept);
}

void TEditForm::Execute(FeedEditValues& values) {
  FormActivate(values);
  if (ExecWithHook(*this) == QDialog::Accepted) SaveBtnClick(values);
}

void TEditForm::FormActivate(const FeedEditValues& values) {
  setWindowTitle(QString::fromStdString(values.address));
  // QSpinBox clamps a stored number into 0..30, so "45" shows as 30.
  StaleSpin->setValue(NumberOr(values.stale, kDefaultStale));
  int period = NumberOr(values.period, kDefaultPeriod);
  // An id outside 0..3 has no button, and button() would answer null.
  if (period < 0 || period > 3) period = kDefaultPeriod;
  PeriodGroup->button(period)->setChecked(true);
  // setValue emits nothing when the reused form already holds the same count, so the choice is set
  // here as well.
  StaleSpinChange();
  NavTitle->setText(QString::fromStdString(values.title));
  NavTitle->setFocus();
}

void TEditForm::SaveBtnClick(FeedEditValues& values) {
  values.title = NavTitle->text().toStdString();
  values.stale = std::to_string(StaleSpin->value());
  values.period = std::to_string(PeriodGroup->checkedId());
}

void TEditForm::StaleSpinChange() { StaleGroup->button(StaleSpin->value() < 1 ? 1 : 0)->setChecked(true); }

void TEditForm::StaleGroupClick(int item) {
  // Choosing "current only" zeroes the count, whose change signal then confirms button 1; choosing
  // "exceed" with a count of 0 lifts it to 1, which checks button 0.
  if (item == 1) {
    StaleSpin->setValue(0);
  } else if (StaleSpin->value() == 0) {
    StaleSpin->setValue(1);
  }
}

}  // namespace wendrel::app
