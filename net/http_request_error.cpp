#include "net/http_request_error.h"

#include <array>
#include <string_view>

#include "net/http_cli.h"
#include "net/socket_errors_detail.h"
#include "net/socks_handshake_detail.h"
#include "net/tls_errors_detail.h"

namespace wendrel::net {

namespace {

struct ClientErrorEntry {
  int error;
  std::string_view desc;
};

constexpr std::array kClientErrors{
    ClientErrorEntry{httperrBusy, "HTTP component is busy"},
    ClientErrorEntry{httperrNoData, "HTTP component has nothing to post"},
    ClientErrorEntry{httperrAborted, "aborted"},
    ClientErrorEntry{httperrOverflow, "HTTP line too long"},
    ClientErrorEntry{httperrInvalidHeader, "HTTP request field holds a control character"},
    ClientErrorEntry{httperrHostName, "Host name or port cannot be used"},
    ClientErrorEntry{httperrTooManyRedirects, "Too many redirects"},
    ClientErrorEntry{httperrIPv6Address, "IPv6 addresses are not supported"},
};

// Failures whose reason the client words better than the error number: it names the check, the host
// or what the SOCKS server said.
bool ReasonIsOwnAccount(int error) { return IsTlsError(error) || IsSocksError(error) || error == httperrHostName; }

}  // namespace

std::string RequestErrorDesc(int error) {
  for (const auto& entry : kClientErrors) {
    if (entry.error == error) return std::string(entry.desc);
  }
  if (IsTlsError(error)) return std::string(TlsErrorDesc(error)) + " failed";
  return WSocketErrorDesc(error);
}

std::string RequestErrorText(const THttpCli& client, int error) {
  std::string text = "Error " + std::to_string(error) + ": ";
  // Until a header line arrives the reason is the client's own account of the failure.
  if (ReasonIsOwnAccount(error) && client.RcvdHeader().empty() && !client.ReasonPhrase().empty())
    text += client.ReasonPhrase();
  else
    text += RequestErrorDesc(error);
  // After a redirection the address that failed is not the one the caller asked for.
  if (client.RedirectCount() > 0 && error != httperrTooManyRedirects)
    text += " (redirected to " + client.Location() + ")";
  return text;
}

}  // namespace wendrel::net
