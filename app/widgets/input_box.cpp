/*
 * Builds a modal dialog with a prompt label, a line edit holding the preset text fully selected,
 * and OK and Cancel buttons. It runs the dialog through ExecWithHook and answers the edited text
 * only when the dialog is accepted.
 */
#include "app/widgets/input_box.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/widgets/button_message_box.h"

namespace wendrel::app {

std::optional<QString> InputBox(const QString& caption, const QString& prompt, const QString& preset, QWidget* parent) {
  // With no parent given, the active window owns the box so that it opens over that window.
  QDialog box(parent ? parent : QApplication::activeWindow());
  box.setWindowTitle(caption);
  auto* layout = new QVBoxLayout(&box);
  layout->addWidget(new QLabel(prompt, &box));
  auto* edit = new QLineEdit(preset, &box);
  edit->selectAll();
  layout->addWidget(edit);
  auto* buttons = new QDialogButtonBox(&box);
  buttons->addButton("OK", QDialogButtonBox::AcceptRole)->setDefault(true);
  buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
  layout->addWidget(buttons);
  // Cancel, closing the window or any result other than Accepted gives no value at all, not an
  // empty string.
  if (ExecWithHook(box) != QDialog::Accepted) return std::nullopt;
  return edit->text();
}

}  // namespace wendrel::app
