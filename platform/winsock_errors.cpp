/*
 * Translates POSIX errno values and getaddrinfo results into WinSock error numbers through two
 * tables of pairs, each searched in order. It also gives the socket layer one-line failure returns
 * that set the last error. wsaErrorFromLookup falls back to the errno table when the look-up
 * reports a system error, and fail and failFromErrno are what the socket calls return through.
 */
#include <netdb.h>

#include <cerrno>
#include <utility>

#include "platform/winsock.h"
#include "platform/winsock_detail.h"

namespace wendrel::platform::detail {

namespace {

// Several errno values share one WinSock number: EPERM with EACCES, ENOMEM with ENOBUFS, EPIPE
// with ESHUTDOWN, and EINPROGRESS with EAGAIN. The scan stops at the first pair whose errno
// matches.
constexpr std::pair<int, int> kErrnoToWsa[] = {
    {EINTR, WSAEINTR},
    {EBADF, WSAEBADF},
    {EACCES, WSAEACCES},
    {EPERM, WSAEACCES},
    {EFAULT, WSAEFAULT},
    {EINVAL, WSAEINVAL},
    {EMFILE, WSAEMFILE},
    {ENFILE, WSAEMFILE},
    {EAGAIN, WSAEWOULDBLOCK},
    {EINPROGRESS, WSAEWOULDBLOCK},
    {EALREADY, WSAEALREADY},
    {ENOTSOCK, WSAENOTSOCK},
    {EDESTADDRREQ, WSAEDESTADDRREQ},
    {EMSGSIZE, WSAEMSGSIZE},
    {EPROTOTYPE, WSAEPROTOTYPE},
    {ENOPROTOOPT, WSAENOPROTOOPT},
    {EPROTONOSUPPORT, WSAEPROTONOSUPPORT},
    {ESOCKTNOSUPPORT, WSAESOCKTNOSUPPORT},
    {EOPNOTSUPP, WSAEOPNOTSUPP},
    {EPFNOSUPPORT, WSAEPFNOSUPPORT},
    {EAFNOSUPPORT, WSAEAFNOSUPPORT},
    {EADDRINUSE, WSAEADDRINUSE},
    {EADDRNOTAVAIL, WSAEADDRNOTAVAIL},
    {ENETDOWN, WSAENETDOWN},
    {ENETUNREACH, WSAENETUNREACH},
    {ENETRESET, WSAENETRESET},
    {ECONNABORTED, WSAECONNABORTED},
    {ECONNRESET, WSAECONNRESET},
    {ENOBUFS, WSAENOBUFS},
    {ENOMEM, WSAENOBUFS},
    {EISCONN, WSAEISCONN},
    {ENOTCONN, WSAENOTCONN},
    {ESHUTDOWN, WSAESHUTDOWN},
    {EPIPE, WSAESHUTDOWN},
    {ETOOMANYREFS, WSAETOOMANYREFS},
    {ETIMEDOUT, WSAETIMEDOUT},
    {ECONNREFUSED, WSAECONNREFUSED},
    {ELOOP, WSAELOOP},
    {ENAMETOOLONG, WSAENAMETOOLONG},
    {EHOSTDOWN, WSAEHOSTDOWN},
    {EHOSTUNREACH, WSAEHOSTUNREACH},
    {ENOTEMPTY, WSAENOTEMPTY},
    {EUSERS, WSAEUSERS},
    {EDQUOT, WSAEDQUOT},
    {ESTALE, WSAESTALE},
    {EREMOTE, WSAEREMOTE},
};

constexpr std::pair<int, int> kLookupToWsa[] = {
    {EAI_NONAME, WSAHOST_NOT_FOUND}, {EAI_AGAIN, WSATRY_AGAIN},          {EAI_FAIL, WSANO_RECOVERY},
    {EAI_NODATA, WSANO_DATA},        {EAI_ADDRFAMILY, WSANO_DATA},       {EAI_MEMORY, WSAENOBUFS},
    {EAI_FAMILY, WSAEAFNOSUPPORT},   {EAI_SOCKTYPE, WSAESOCKTNOSUPPORT}, {EAI_SERVICE, WSANO_DATA},
};

}  // namespace

int wsaErrorFromErrno(int error) {
  // A linear scan of a small table; any value not listed, zero included, gives WSASYSCALLFAILURE.
  for (const auto& [from, to] : kErrnoToWsa)
    if (from == error) return to;
  return WSASYSCALLFAILURE;
}

int wsaErrorFromLookup(int gaiError, int savedErrno) {
  // EAI_SYSTEM keeps its cause in errno, so the caller must save errno straight after the look-up,
  // before another call overwrites it. Any other unlisted code becomes WSANO_RECOVERY.
  if (gaiError == EAI_SYSTEM) return wsaErrorFromErrno(savedErrno);
  for (const auto& [from, to] : kLookupToWsa)
    if (from == gaiError) return to;
  return WSANO_RECOVERY;
}

int fail(int wsaError) {
  WSASetLastError(wsaError);
  return SOCKET_ERROR;
}

// Reads errno at once, so it must come before any call that can change errno.
int failFromErrno() { return fail(wsaErrorFromErrno(errno)); }

}  // namespace wendrel::platform::detail
