#pragma once

#include <functional>
#include <memory>

#include <QObject>

class QSocketNotifier;

namespace wendrel::app {

// SIGTERM as an event of the GUI loop, read from a signalfd, so an orderly exit runs on the main
// thread. Block() must run before any thread starts, so every thread inherits the blocked signal and
// none of them takes it.
class TerminateSignal : public QObject {
  Q_OBJECT
 public:
  static void Block();

  explicit TerminateSignal(std::function<void()> onTerminate, QObject* parent = nullptr);
  ~TerminateSignal() override;

 private:
  int fd_ = -1;
  std::unique_ptr<QSocketNotifier> notifier_;
  std::function<void()> onTerminate_;
};

}  // namespace wendrel::app
