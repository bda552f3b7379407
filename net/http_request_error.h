#pragma once

#include <string>

namespace wendrel::net {

class THttpCli;

// What a request-done error number stands for: the client's own codes ("aborted", ...), the checks of
// a secure connection and the WinSock errors.
std::string RequestErrorDesc(int error);

// "Error <n>: <what failed>" for a request that ended with a request-done error. A secure connection
// that failed before the server answered is described by the client's reason, which names the check,
// the host and OpenSSL's verification result; a refused SOCKS connection by the SOCKS server's reason;
// a host name or port that cannot be used by the name and why. A request that was redirected adds the
// address it was redirected to: " (redirected to <address>)".
std::string RequestErrorText(const THttpCli& client, int error);

}  // namespace wendrel::net
