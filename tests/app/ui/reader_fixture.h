#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QStringList>
#include <QTimer>

#include "app/feed/clock.h"
#include "app/settings/ini_file.h"
#include "app/ui/list_tree_view.h"
#include "app/ui/main_window.h"
#include "app/widgets/button_message_box.h"
#include "platform/message_loop.h"
#include "tests/app/feed/test_clock.h"
#include "tests/app/store/list_samples.h"
#include "tests/app/widgets/message_box_driver.h"
#include "tests/support/temp_folder.h"

namespace wendrel::app::testing {

// Answers the boxes and dialogs the reader opens, in order, and records the text of each box.
class DialogAnswers {
 public:
  DialogAnswers() {
    SetMessageBoxHook([this](QDialog& box) {
      shown << MessageBoxText(box);
      if (answers_.empty()) {
        ADD_FAILURE() << "unexpected box: " << MessageBoxText(box).toStdString();
        box.done(0);
        return;
      }
      auto answer = std::move(answers_.front());
      answers_.pop_front();
      answer(box);
    });
  }
  ~DialogAnswers() {
    SetMessageBoxHook(nullptr);
    EXPECT_TRUE(answers_.empty()) << answers_.size() << " answers not used";
  }
  void Then(std::function<void(QDialog&)> answer) { answers_.push_back(std::move(answer)); }
  void Click(const QString& caption) {
    Then([caption](QDialog& box) { EXPECT_TRUE(ClickMessageBoxButton(box, caption)) << caption.toStdString(); });
  }

  QStringList shown;

 private:
  std::deque<std::function<void(QDialog&)>> answers_;
};

// Answers the next file dialog with the file, and notes the path it was preset with.
inline void AnswerFileDialog(const std::filesystem::path& file, QString* preset = nullptr) {
  auto* timer = new QTimer;
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, [timer, file, preset] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    timer->stop();
    timer->deleteLater();
    if (preset) *preset = dialog->selectedFiles().value(0);
    dialog->selectFile(QString::fromStdString(file.string()));
    QMetaObject::invokeMethod(dialog, "accept");
  });
  timer->start();
}

// A program folder with the sample feed and topic lists, and the main window started on it.
class ReaderFixture : public ::testing::Test {
 protected:
  ReaderFixture() {
    folder.Write("wendrel.xml", kFeedList);
    folder.Write("topics.xml", kTopicList);
  }

  std::unique_ptr<TForm1> Start() {
    auto form = std::make_unique<TForm1>(loop, ReaderEnvironment{folder.path(), folder / "wendrel", clock, zone});
    sourceTester = std::make_unique<QAbstractItemModelTester>(&form->SourceView->listModel(),
                                                              QAbstractItemModelTester::FailureReportingMode::Fatal);
    return form;
  }
  // Ends a window by its exit command, as the menu does, and frees it.
  void Exit(std::unique_ptr<TForm1>& form) {
    form->PMExitAppClick();
    loop.clearQuit();
    sourceTester.reset();
    form.reset();
  }
  // The absolute index of the node with this text after the nodes passed over.
  static int NodeNamed(const ListTree& tree, const std::string& text, int skip = 0) {
    for (int node = 0; node < tree.size(); ++node) {
      if (tree.node(node).text == text && skip-- == 0) return node;
    }
    ADD_FAILURE() << "no node " << text;
    return -1;
  }
  // "News(Daily,Evening,Sport(Scores,World(Cup))),Tech(Daily)"
  static std::string Shape(const ListTree& tree, int parent = -1) {
    std::string shape;
    for (int child = parent + 1; child < tree.size(); ++child) {
      if (tree.node(child).parent != parent) continue;
      if (!shape.empty()) shape += ",";
      shape += tree.node(child).text;
      const std::string inner = Shape(tree, child);
      if (!inner.empty()) shape += "(" + inner + ")";
    }
    return shape;
  }
  std::string Ini() const { return folder.Read("wendrel.ini"); }
  // A key of the settings file; "-" when it is missing.
  std::string Value(std::string_view section, std::string_view key) const {
    return TIniFile(folder / "wendrel.ini").ReadString(section, key, "-");
  }

  testsupport::TempFolder folder;
  FixedClock clock{DateTime{2026, 12, 12, 10, 30, 5}};
  FixedTimeZone zone{std::chrono::hours(1)};
  platform::MessageLoop& loop = platform::MessageLoop::current();
  std::unique_ptr<QAbstractItemModelTester> sourceTester;
};

}  // namespace wendrel::app::testing
