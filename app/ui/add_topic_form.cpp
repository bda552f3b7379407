/*
 * Edits a topic's phrase and its case and exact-phrase options. The constructor fills the controls
 * from the given values. Execute shows the dialog and copies the controls back into values only
 * when it is accepted, so a cancel leaves them untouched.
 */
#include "app/ui/add_topic_form.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/widgets/button_message_box.h"

namespace wendrel::app {

TAddTopicForm::TAddTopicForm(const TopicValues& values, const QString& caption, const QString& button, QWidget* parent)
    : QDialog(parent) {
  setObjectName("AddTopicForm");
  setWindowTitle(caption);
  resize(392, 133);
  auto* layout = new QVBoxLayout(this);
  auto* boxes = new QHBoxLayout;
  CaseBox = new QCheckBox("Case Sensitive?", this);
  ExactPhraseBox = new QCheckBox("Exact Phrase?", this);
  boxes->addWidget(CaseBox);
  boxes->addWidget(ExactPhraseBox);
  boxes->addStretch();
  layout->addLayout(boxes);
  layout->addWidget(new QLabel("Show Headlines containing the words:", this));
  auto* row = new QHBoxLayout;
  PhraseEdit = new QLineEdit(this);
  AddBtn = new QPushButton(button, this);
  // Kept from becoming the dialog's default button when focused; Enter is wired to the phrase
  // box's returnPressed below instead.
  AddBtn->setAutoDefault(false);
  row->addWidget(PhraseEdit, 1);
  row->addWidget(AddBtn);
  layout->addLayout(row);

  CaseBox->setChecked(values.caseSensitive);
  ExactPhraseBox->setChecked(values.exactPhrase);
  PhraseEdit->setText(QString::fromStdString(values.phrase));
  PhraseEdit->setFocus();
  // Enter in the phrase box accepts it like the button.
  connect(PhraseEdit, &QLineEdit::returnPressed, this, &QDialog::accept);
  connect(AddBtn, &QPushButton::clicked, this, &QDialog::accept);
}

bool TAddTopicForm::Execute(TopicValues& values) {
  // Any result but Accepted, such as Escape or the close box, returns false before values is
  // touched.
  if (ExecWithHook(*this) != QDialog::Accepted) return false;
  values.caseSensitive = CaseBox->isChecked();
  values.exactPhrase = ExactPhraseBox->isChecked();
  values.phrase = PhraseEdit->text().toStdString();
  return true;
}

}  // namespace wendrel::app
