#pragma once

#include <memory>

using SSL_CTX = struct ssl_ctx_st;

namespace wendrel::net {

// The OpenSSL settings every client connection starts from: TLS 1.2 or later, the peer's
// certificate verified against the system's trusted store, where SSL_CERT_FILE and SSL_CERT_DIR,
// when set, name the file and folder to trust instead of the system's. Made again whenever either
// variable changed since the last call, so connections always trust what the environment says now.
// Null when OpenSSL cannot set up a context (the engine then fails its handshake with the reason).
std::shared_ptr<SSL_CTX> TlsClientContext();

}  // namespace wendrel::net
