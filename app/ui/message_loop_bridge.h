#pragma once

#include <QObject>
#include <QSocketNotifier>

#include "platform/message_loop.h"

namespace wendrel::app {

// Runs the platform message loop inside Qt's event loop: whenever the loop has work its descriptor
// turns readable and the pending messages and timers are handled, so they keep running inside modal
// dialogs too. A nested pump of the loop (a synchronous download) runs Qt's events in turn, and every
// exception that escapes a message handler goes to the unhandled-error handler.
class MessageLoopBridge : public QObject {
  Q_OBJECT
 public:
  explicit MessageLoopBridge(platform::MessageLoop& loop, QObject* parent = nullptr);
  ~MessageLoopBridge() override;

 private:
  platform::MessageLoop& loop_;
  QSocketNotifier notifier_;
};

}  // namespace wendrel::app
