#include "net/tls_client_context_detail.h"

#include <openssl/ssl.h>

#include <cstdlib>
#include <mutex>
#include <string>

namespace wendrel::net {

namespace {

std::string TrustSetting() {
  std::string setting;
  for (const char* name : {"SSL_CERT_FILE", "SSL_CERT_DIR"}) {
    const char* value = std::getenv(name);
    setting += value ? value : "";
    setting += '\n';
  }
  return setting;
}

std::shared_ptr<SSL_CTX> MakeContext() {
  std::shared_ptr<SSL_CTX> context(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
  if (!context) return nullptr;
  SSL_CTX* ctx = context.get();
  if (SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION) != 1) return nullptr;
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
  // Reads SSL_CERT_FILE and SSL_CERT_DIR, falling back to the system's store.
  if (SSL_CTX_set_default_verify_paths(ctx) != 1) return nullptr;
  // An HTTP/1.0 body ends when the server closes; most servers close without a TLS goodbye.
  SSL_CTX_set_options(ctx, SSL_OP_IGNORE_UNEXPECTED_EOF | SSL_OP_NO_RENEGOTIATION);
  return context;
}

}  // namespace

std::shared_ptr<SSL_CTX> TlsClientContext() {
  static std::mutex mutex;
  static std::shared_ptr<SSL_CTX> context;
  static std::string contextSetting;
  const std::string setting = TrustSetting();
  std::lock_guard lock(mutex);
  if (!context || setting != contextSetting) {
    context = MakeContext();
    contextSetting = setting;
  }
  return context;
}

}  // namespace wendrel::net
