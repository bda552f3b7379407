/*
 * Keeps a single process-wide started flag for the socket library behind a mutex, so concurrent
 * first uses start the library once and an unload cleans up only what was started.
 */
#include "net/wsocket_library_detail.h"

#include <mutex>
#include <string>

#include "net/socket_errors_detail.h"
#include "platform/winsock.h"

namespace wendrel::net {

std::atomic<int> WSocketGCount{0};

namespace {

constexpr std::uint16_t kWinsockVersion = 0x0101;
constexpr const char* kLibraryName = "wsock32.dll";

std::mutex libraryMutex;
bool loaded = false;

}  // namespace

void WSocketLoadWinsock() {
  std::lock_guard lock(libraryMutex);
  if (loaded) return;
  platform::WSADATA data;
  // On failure, loaded stays false, so the next call tries again.
  if (const int error = platform::WSAStartup(kWinsockVersion, &data); error != 0)
    throw ESocketException(std::string(kLibraryName) + ": WSAStartup error #" + std::to_string(error));
  loaded = true;
}

void WSocketUnloadWinsock() {
  {
    std::lock_guard lock(libraryMutex);
    if (loaded) platform::WSACleanup();
    loaded = false;
  }
  // Reset outside the lock, and also when the library was never started.
  WSocketGCount = 0;
}

bool WSocketIsLoaded() {
  std::lock_guard lock(libraryMutex);
  return loaded;
}

namespace {

// The library is cleaned up once more when the program ends (harmless when already done).
struct UnloadAtExit {
  // Runs during static destruction at program end.
  ~UnloadAtExit() { WSocketUnloadWinsock(); }
} unloadAtExit;

}  // namespace

}  // namespace wendrel::net
