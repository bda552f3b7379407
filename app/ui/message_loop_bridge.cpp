/*
 * Ties the platform loop to Qt's: the constructor routes loop exceptions to ReportUnhandled, lets
 * nested pumps run Qt events, and processes messages when the loop's descriptor turns readable;
 * the destructor undoes all three.
 */
#include "app/ui/message_loop_bridge.h"

#include <QCoreApplication>

#include "app/ui/guarded.h"

namespace wendrel::app {

MessageLoopBridge::MessageLoopBridge(platform::MessageLoop& loop, QObject* parent)
    : QObject(parent), loop_(loop), notifier_(loop.pollFd(), QSocketNotifier::Read) {
  loop_.setExceptionHook([](std::exception_ptr error) { ReportUnhandled(error); });
  loop_.setPumpHook([] { QCoreApplication::processEvents(QEventLoop::AllEvents); });
  connect(&notifier_, &QSocketNotifier::activated, this, [this] { Guarded([this] { loop_.processMessages(); }); });
}

MessageLoopBridge::~MessageLoopBridge() {
  notifier_.setEnabled(false);
  loop_.setExceptionHook(nullptr);
  loop_.setPumpHook(nullptr);
}

}  // namespace wendrel::app
