/*
 * Maps each tlserr number to the name of the check it stands for and builds user texts from it. A
 * number outside the table gets an empty name, which is how IsTlsError tells it apart.
 */
#include "net/tls_errors_detail.h"

#include <array>

namespace wendrel::net {

namespace {

struct TlsErrorEntry {
  int error;
  std::string_view desc;
};

constexpr std::array kTlsErrors{
    TlsErrorEntry{tlserrProxyTunnel, "Proxy tunnel"},
    TlsErrorEntry{tlserrCertDate, "Certificate date check"},
    TlsErrorEntry{tlserrCertHost, "Certificate host name check"},
    TlsErrorEntry{tlserrUntrustedChain, "Certificate chain check"},
    TlsErrorEntry{tlserrConnection, "TLS connection"},
    TlsErrorEntry{tlserrHandshake, "TLS handshake"},
    TlsErrorEntry{tlserrCertInvalid, "Certificate check"},
};

}  // namespace

bool IsTlsError(int error) { return !TlsErrorDesc(error).empty(); }

std::string_view TlsErrorDesc(int error) {
  for (const auto& entry : kTlsErrors) {
    if (entry.error == error) return entry.desc;
  }
  return {};
}

// TlsErrorText(tlserrCertDate, "example.com", "certificate has expired") gives "Certificate date
// check failed for host 'example.com': certificate has expired". An empty detail drops the colon
// part.
std::string TlsErrorText(int error, std::string_view host, std::string_view detail) {
  std::string text(TlsErrorDesc(error));
  text += " failed for host '";
  text += host;
  text += "'";
  if (!detail.empty()) {
    text += ": ";
    text += detail;
  }
  return text;
}

}  // namespace wendrel::net
