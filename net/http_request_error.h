#pragma once

#include <string>

namespace wendrel::net {

class THttpCli;

// What a request-done error number stands for: the client's own codes ("aborted", ...), the checks of
// a secure connection and the WinSock errors.
std::string RequestErrorDesc(int error);

// "Error <n>: <what failed>" for a request that ended with a request-done error. A secure connection
// that failed before the server answered is described by the client's reason, which names the check,
// the host and OpenSSL's verification result; a host name without ASCII form by the name and why.
std::string RequestErrorText(const THttpCli& client, int error);

}  // namespace wendrel::net
