/*
 * Turns SIGTERM into a callback on the GUI loop: Block masks it for the calling thread, the
 * constructor opens a signalfd for it and watches it with a QSocketNotifier, and the destructor
 * drops the notifier before closing the descriptor.
 */
#include "app/ui/terminate_signal.h"

#include <csignal>

#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <QSocketNotifier>

#include "app/ui/guarded.h"

namespace wendrel::app {

namespace {

sigset_t TerminateSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  return set;
}

}  // namespace

void TerminateSignal::Block() {
  const sigset_t set = TerminateSet();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

TerminateSignal::TerminateSignal(std::function<void()> onTerminate, QObject* parent)
    : QObject(parent), onTerminate_(std::move(onTerminate)) {
  const sigset_t set = TerminateSet();
  fd_ = ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
  if (fd_ < 0) return;  // without it SIGTERM stays blocked and pending; the window still exits by menu
  notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
    signalfd_siginfo info{};
    // Reads queued siginfo records until the nonblocking descriptor is empty, so the notifier does
    // not fire again for them; several pending SIGTERMs give one call.
    while (::read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {}
    Guarded([this] {
      if (onTerminate_) onTerminate_();
    });
  });
}

TerminateSignal::~TerminateSignal() {
  notifier_.reset();
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace wendrel::app
