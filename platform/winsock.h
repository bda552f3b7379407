#pragma once

#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/message_loop.h"

// A Windows Sockets 1.1 shaped layer over POSIX non-blocking sockets and the message loop's epoll.
//
// Socket ids are never reused, so a message still queued for a closed socket never reaches its
// successor. Every failing call returns SOCKET_ERROR (or INVALID_SOCKET, or an empty optional) and
// leaves a WinSock error number for WSAGetLastError; an errno without a WinSock equivalent becomes
// WSASYSCALLFAILURE. Levels, options and flags are the POSIX symbols (SOL_SOCKET, SO_LINGER,
// IPPROTO_TCP, FIONREAD, MSG_OOB, SHUT_WR ...). Every call but WSAStartup needs a started library.
// A socket is used on one thread: the thread whose loop WSAAsyncSelect posts to.
namespace wendrel::platform {

using SOCKET = std::intptr_t;
inline constexpr SOCKET INVALID_SOCKET = -1;
inline constexpr int SOCKET_ERROR = -1;

// WinSock error numbers.
inline constexpr int WSAEINTR = 10004;
inline constexpr int WSAEBADF = 10009;
inline constexpr int WSAEACCES = 10013;
inline constexpr int WSAEFAULT = 10014;
inline constexpr int WSAEINVAL = 10022;
inline constexpr int WSAEMFILE = 10024;
inline constexpr int WSAEWOULDBLOCK = 10035;
inline constexpr int WSAEINPROGRESS = 10036;
inline constexpr int WSAEALREADY = 10037;
inline constexpr int WSAENOTSOCK = 10038;
inline constexpr int WSAEDESTADDRREQ = 10039;
inline constexpr int WSAEMSGSIZE = 10040;
inline constexpr int WSAEPROTOTYPE = 10041;
inline constexpr int WSAENOPROTOOPT = 10042;
inline constexpr int WSAEPROTONOSUPPORT = 10043;
inline constexpr int WSAESOCKTNOSUPPORT = 10044;
inline constexpr int WSAEOPNOTSUPP = 10045;
inline constexpr int WSAEPFNOSUPPORT = 10046;
inline constexpr int WSAEAFNOSUPPORT = 10047;
inline constexpr int WSAEADDRINUSE = 10048;
inline constexpr int WSAEADDRNOTAVAIL = 10049;
inline constexpr int WSAENETDOWN = 10050;
inline constexpr int WSAENETUNREACH = 10051;
inline constexpr int WSAENETRESET = 10052;
inline constexpr int WSAECONNABORTED = 10053;
inline constexpr int WSAECONNRESET = 10054;
inline constexpr int WSAENOBUFS = 10055;
inline constexpr int WSAEISCONN = 10056;
inline constexpr int WSAENOTCONN = 10057;
inline constexpr int WSAESHUTDOWN = 10058;
inline constexpr int WSAETOOMANYREFS = 10059;
inline constexpr int WSAETIMEDOUT = 10060;
inline constexpr int WSAECONNREFUSED = 10061;
inline constexpr int WSAELOOP = 10062;
inline constexpr int WSAENAMETOOLONG = 10063;
inline constexpr int WSAEHOSTDOWN = 10064;
inline constexpr int WSAEHOSTUNREACH = 10065;
inline constexpr int WSAENOTEMPTY = 10066;
inline constexpr int WSAEUSERS = 10068;
inline constexpr int WSAEDQUOT = 10069;
inline constexpr int WSAESTALE = 10070;
inline constexpr int WSAEREMOTE = 10071;
inline constexpr int WSASYSNOTREADY = 10091;
inline constexpr int WSAVERNOTSUPPORTED = 10092;
inline constexpr int WSANOTINITIALISED = 10093;
inline constexpr int WSASYSCALLFAILURE = 10107;
inline constexpr int WSAHOST_NOT_FOUND = 11001;
inline constexpr int WSATRY_AGAIN = 11002;
inline constexpr int WSANO_RECOVERY = 11003;
inline constexpr int WSANO_DATA = 11004;

// Select events; each posted message carries exactly one of them.
inline constexpr long FD_READ = 0x01;
inline constexpr long FD_WRITE = 0x02;
inline constexpr long FD_OOB = 0x04;
inline constexpr long FD_ACCEPT = 0x08;
inline constexpr long FD_CONNECT = 0x10;
inline constexpr long FD_CLOSE = 0x20;

// lParam of a select or look-up message: event (or buffer length) in the low word, error in the high.
constexpr std::intptr_t WSAMAKESELECTREPLY(long event, int error) {
  return static_cast<std::intptr_t>((static_cast<std::uint32_t>(error) << 16) | (event & 0xFFFF));
}
constexpr std::intptr_t WSAMAKEASYNCREPLY(int length, int error) { return WSAMAKESELECTREPLY(length, error); }
constexpr long WSAGETSELECTEVENT(std::intptr_t lparam) { return static_cast<long>(lparam & 0xFFFF); }
constexpr int WSAGETSELECTERROR(std::intptr_t lparam) { return static_cast<int>((lparam >> 16) & 0xFFFF); }
constexpr int WSAGETASYNCERROR(std::intptr_t lparam) { return WSAGETSELECTERROR(lparam); }

struct WSADATA {
  std::uint16_t wVersion = 0;
  std::uint16_t wHighVersion = 0;
  std::string szDescription;
};

// Start and clean-up are counted: the library stays started until every WSAStartup is matched.
int WSAStartup(std::uint16_t versionRequested, WSADATA* data);
int WSACleanup();
int WSAGetLastError();
void WSASetLastError(int error);

SOCKET socket(int af, int type, int protocol);
int bind(SOCKET s, const sockaddr* name, int namelen);
int listen(SOCKET s, int backlog);
SOCKET accept(SOCKET s, sockaddr* addr, int* addrlen);
// Never blocks: a connection in progress answers WSAEWOULDBLOCK and ends with FD_CONNECT.
int connect(SOCKET s, const sockaddr* name, int namelen);
// A send that takes less than offered, or would block, arms FD_WRITE for when space frees.
int send(SOCKET s, const void* buf, int len, int flags);
int sendto(SOCKET s, const void* buf, int len, int flags, const sockaddr* to, int tolen);
// Re-enables FD_READ.
int recv(SOCKET s, void* buf, int len, int flags);
int recvfrom(SOCKET s, void* buf, int len, int flags, sockaddr* from, int* fromlen);
// Never blocks, whatever the linger time: the kernel finishes sending in the background.
int closesocket(SOCKET s);
int shutdown(SOCKET s, int how);
int setsockopt(SOCKET s, int level, int optname, const void* optval, int optlen);
int getsockname(SOCKET s, sockaddr* name, int* namelen);
int getpeername(SOCKET s, sockaddr* name, int* namelen);
// FIONREAD only: the bytes waiting to be read.
int ioctlsocket(SOCKET s, long cmd, unsigned long* argp);

// Dotted text to a network-order address and back (INADDR_NONE when the text is no address).
std::uint32_t inet_addr(const std::string& text);
std::string inet_ntoa(in_addr address);

// A host entry: the official name and the IPv4 addresses, network order.
struct HostEnt {
  std::string name;
  std::vector<in_addr> addresses;
};

// Blocking look-ups. An international name is looked up in its ASCII form (WSAHOST_NOT_FOUND when it
// has none); names under ".invalid" are answered WSAHOST_NOT_FOUND without asking.
std::optional<HostEnt> gethostbyname(const std::string& name);
// Port in network order.
std::optional<std::uint16_t> getservbyname(const std::string& name, const std::string& proto);
std::optional<int> getprotobyname(const std::string& name);

// Posts one message per event, in this order within one readiness: FD_CONNECT, FD_READ, FD_WRITE,
// FD_ACCEPT, FD_CLOSE; wparam is the socket, lparam WSAMAKESELECTREPLY(event, error). FD_CLOSE
// comes once and last. A mask of 0 stops the messages; a new mask looks at the socket afresh.
// The messages go to the window of the given loop (the calling thread's when none is named).
int WSAAsyncSelect(SOCKET s, WindowId window, unsigned msg, long events, MessageLoop& loop = MessageLoop::current());

// Look-ups on a small pool of threads; the result is written into *result and then msg is posted
// with wparam = the task handle and lparam = WSAMAKEASYNCREPLY(0, error). Returns 0 on failure.
// The caller keeps *result alive until the message arrives or the task is cancelled.
using AsyncTask = std::uintptr_t;
AsyncTask WSAAsyncGetHostByName(WindowId window, unsigned msg, const std::string& name, HostEnt* result,
                                MessageLoop& loop = MessageLoop::current());
AsyncTask WSAAsyncGetHostByAddr(WindowId window, unsigned msg, in_addr address, HostEnt* result,
                                MessageLoop& loop = MessageLoop::current());
// After it returns, the task neither writes its result nor posts its message.
int WSACancelAsyncRequest(AsyncTask task);

// Replaces the name resolver behind the host look-ups (an empty function restores the system's),
// so that a test can make a look-up slow. It is asked for names in their ASCII form. Returns 0 or a
// WinSock error.
using HostResolver = std::function<int(const std::string& name, HostEnt& result)>;
void WSASetHostResolver(HostResolver resolver);

}  // namespace wendrel::platform
