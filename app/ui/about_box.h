#pragma once

#include <QDialog>

namespace wendrel::app {

// The project's web address given at build time (the CMake cache variable WENDREL_PROJECT_URL); empty
// when none was given.
const char* ProjectAddress();

// "About Wendrel": the product's name, what it reads, and one OK button that closes it with 1.
class TAboutBox : public QDialog {
  Q_OBJECT
 public:
  explicit TAboutBox(QWidget* parent = nullptr);
  // OK is also the cancel button: Escape closes the box with 1 as well.
  void reject() override { done(1); }
};

}  // namespace wendrel::app
