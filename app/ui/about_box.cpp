/*
 * Builds the fixed-size About dialog. It shows a bold title, a line on the formats it reads, a
 * sunken rule and two more lines. One centred OK button ends the dialog with result 1.
 */
#include "app/ui/about_box.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace wendrel::app {

// The macro is expanded when this file is compiled, so the returned address is fixed for the
// build.
const char* ProjectAddress() { return WENDREL_PROJECT_URL; }

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
  setObjectName("AboutBox");
  setWindowTitle("About Wendrel");
  // The dialog stays above other windows, and on Windows it gets a fixed frame with no resize
  // grip.
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint);
  setFixedSize(342, 237);
  auto* layout = new QVBoxLayout(this);
  auto* title = new QLabel("Wendrel 2.3", this);
  QFont font = title->font();
  font.setPixelSize(21);
  font.setBold(true);
  title->setFont(font);
  layout->addWidget(title);
  layout->addWidget(new QLabel("Supports XML files for RSS, RDF and ATOM.", this));
  auto* bevel = new QFrame(this);
  bevel->setFrameShape(QFrame::HLine);
  bevel->setFrameShadow(QFrame::Sunken);
  layout->addWidget(bevel);
  layout->addWidget(new QLabel("Your news, gathered while you work.", this));
  layout->addWidget(new QLabel("Made by the Wendrel developers.", this));
  layout->addStretch();
  auto* ok = new QPushButton("OK", this);
  ok->setDefault(true);
  layout->addWidget(ok, 0, Qt::AlignHCenter);
  connect(ok, &QPushButton::clicked, this, [this] { done(1); });
}

}  // namespace wendrel::app
