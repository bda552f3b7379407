#pragma once

#include <exception>
#include <functional>
#include <string>
#include <utility>

namespace wendrel::app {

// The message of any exception: what() for a standard one, a fixed text for anything else.
std::string ExceptionMessage(std::exception_ptr error);

// Where every exception that no handler caught goes (the main window's error handler). Without a
// handler the message is written to standard error.
void SetUnhandledErrorHandler(std::function<void(const std::string& message)> handler);
void ReportUnhandled(std::exception_ptr error);

// Runs a slot or event override; an exception it raises goes to the unhandled-error handler instead of
// unwinding through the toolkit, which cannot carry it.
template <typename F>
void Guarded(F&& body) {
  try {
    std::forward<F>(body)();
  } catch (...) {
    ReportUnhandled(std::current_exception());
  }
}

}  // namespace wendrel::app
