#pragma once

#include <atomic>

namespace wendrel::net {

// The socket library is started on first use and cleaned up when the last socket object dies.
// WSocketGCount counts the live socket objects.
extern std::atomic<int> WSocketGCount;

// Starts the library (version 1.1) unless it is started; raises ESocketException
// ("wsock32.dll: WSAStartup error #n") when it cannot start.
void WSocketLoadWinsock();
// Cleans the library up if it is started; in every case sets WSocketGCount to 0.
void WSocketUnloadWinsock();
bool WSocketIsLoaded();

}  // namespace wendrel::net
