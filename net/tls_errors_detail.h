#pragma once

#include <string>
#include <string_view>

namespace wendrel::net {

// Errors of an encrypted connection, reported as request-done errors beside the WinSock numbers.
// They take the numbers of the platform's own secure-channel errors, so a caller that knows those
// reads them the same way.
inline constexpr int tlserrProxyTunnel = 12020;     // the HTTP proxy opened no tunnel to the host
inline constexpr int tlserrCertDate = 12037;        // certificate expired or not yet valid
inline constexpr int tlserrCertHost = 12038;        // certificate names another host
inline constexpr int tlserrUntrustedChain = 12045;  // chain does not end at a trusted authority
inline constexpr int tlserrConnection = 12030;      // the established channel broke
inline constexpr int tlserrHandshake = 12157;       // handshake failed
inline constexpr int tlserrCertInvalid = 12169;     // any other fault of the certificate

// True for the numbers above.
bool IsTlsError(int error);
// The check that failed, as the start of the error text ("Certificate date check", ...).
std::string_view TlsErrorDesc(int error);
// The full text for a failure with a host: check, host and the detail OpenSSL gave.
std::string TlsErrorText(int error, std::string_view host, std::string_view detail);

}  // namespace wendrel::net
