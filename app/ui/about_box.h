#pragma once

#include <QDialog>

namespace wendrel::app {

inline constexpr const char* kHelpPageUrl = "https://wendrel.example.org/help";
inline constexpr const char* kBugReportUrl = "https://wendrel.example.org/report";
inline constexpr const char* kHomePageUrl = "https://wendrel.example.org/";

// "About Wendrel": the product's name, what it reads, and one OK button that closes it with 1.
class TAboutBox : public QDialog {
  Q_OBJECT
 public:
  explicit TAboutBox(QWidget* parent = nullptr);
  // OK is also the cancel button: Escape closes the box with 1 as well.
  void reject() override { done(1); }
};

}  // namespace wendrel::app
