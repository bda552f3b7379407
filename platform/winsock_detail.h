#pragma once

// Shared inside the socket layer only.
namespace wendrel::platform::detail {

// The WinSock number for an errno value; WSASYSCALLFAILURE for one without an equivalent.
int wsaErrorFromErrno(int error);
// The WinSock number for a getaddrinfo/getnameinfo result.
int wsaErrorFromLookup(int gaiError, int savedErrno);

// Sets the last error and returns SOCKET_ERROR, for one-line failure returns.
int fail(int wsaError);
int failFromErrno();
// False (with WSANOTINITIALISED as the last error) while the library is not started.
bool started();

}  // namespace wendrel::platform::detail
