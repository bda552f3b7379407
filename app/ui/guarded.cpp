/*
 * Keeps one process-wide handler for exceptions that escaped a slot, and turns any exception into
 * its message text; without a handler the message goes to standard error.
 */
#include "app/ui/guarded.h"

#include <cstdio>

namespace wendrel::app {

namespace {

std::function<void(const std::string&)>& Handler() {
  // A function-local static is built on first use, before any caller can set it.
  static std::function<void(const std::string&)> handler;
  return handler;
}

}  // namespace

std::string ExceptionMessage(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unknown exception";
  }
}

void SetUnhandledErrorHandler(std::function<void(const std::string& message)> handler) {
  Handler() = std::move(handler);
}

void ReportUnhandled(std::exception_ptr error) {
  const std::string message = ExceptionMessage(error);
  if (Handler()) {
    Handler()(message);
  } else {
    std::fprintf(stderr, "%s\n", message.c_str());
  }
}

}  // namespace wendrel::app
