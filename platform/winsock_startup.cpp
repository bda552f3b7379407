/*
 * Emulates the Winsock start-up calls. It keeps a process-wide count of WSAStartup calls, which
 * WSACleanup counts down and detail::started checks, and a last-error code that each thread keeps
 * for itself.
 */
#include <atomic>

#include "platform/winsock.h"
#include "platform/winsock_detail.h"

namespace wendrel::platform {

namespace {

constexpr std::uint16_t kHighestVersion = 0x0101;  // 1.1
std::atomic<int> startCount{0};
thread_local int lastError = 0;

}  // namespace

int WSAStartup(std::uint16_t versionRequested, WSADATA* data) {
  if ((versionRequested & 0xFF) < 1) return WSAVERNOTSUPPORTED;  // below 1.0
  if (data) {
    data->wVersion = kHighestVersion;
    data->wHighVersion = kHighestVersion;
    data->szDescription = "Wendrel sockets over POSIX";
  }
  ++startCount;
  return 0;
}

int WSACleanup() {
  int count = startCount.load();
  // The compare-exchange reloads count when another thread changed it, so the count never drops
  // below zero; after the loop, count holds the value before the decrement.
  while (count > 0 && !startCount.compare_exchange_weak(count, count - 1)) {}
  if (count > 0) return 0;
  return detail::fail(WSANOTINITIALISED);
}

int WSAGetLastError() { return lastError; }
void WSASetLastError(int error) { lastError = error; }

bool detail::started() {
  if (startCount.load() > 0) return true;
  WSASetLastError(WSANOTINITIALISED);
  return false;
}

}  // namespace wendrel::platform
