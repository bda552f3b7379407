/*
 * Implements a TLS client that works only in memory. The constructor takes the shared client
 * context, builds one SSL object over two memory BIOs and sets up the host check. After that,
 * Handshake, Read and Write drive OpenSSL, while the owner feeds ciphertext in with PutReceived
 * and takes it out with TakeToSend. Every failure goes through Fail, which sets the status to
 * Failed and builds the user text from the tlserr number, the host and OpenSSL's reason, so later
 * calls return early. ERR_clear_error runs before each OpenSSL call so that OpenSslReason reports
 * that call's error and not an older one.
 */
#include "net/tls_engine_detail.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <array>
#include <string_view>

#include "net/tls_client_context_detail.h"
#include "net/tls_errors_detail.h"

namespace wendrel::net {

namespace {

struct VerifyErrorEntry {
  long verifyError;
  int error;
};

// Certificate verification results and the check each belongs to; any other is tlserrCertInvalid.
constexpr std::array kVerifyErrors{
    VerifyErrorEntry{X509_V_ERR_CERT_HAS_EXPIRED, tlserrCertDate},
    VerifyErrorEntry{X509_V_ERR_CERT_NOT_YET_VALID, tlserrCertDate},
    VerifyErrorEntry{X509_V_ERR_HOSTNAME_MISMATCH, tlserrCertHost},
    VerifyErrorEntry{X509_V_ERR_IP_ADDRESS_MISMATCH, tlserrCertHost},
    VerifyErrorEntry{X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT, tlserrUntrustedChain},
    VerifyErrorEntry{X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY, tlserrUntrustedChain},
    VerifyErrorEntry{X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE, tlserrUntrustedChain},
    VerifyErrorEntry{X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT, tlserrUntrustedChain},
    VerifyErrorEntry{X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN, tlserrUntrustedChain},
    VerifyErrorEntry{X509_V_ERR_CERT_UNTRUSTED, tlserrUntrustedChain},
    VerifyErrorEntry{X509_V_ERR_CERT_CHAIN_TOO_LONG, tlserrUntrustedChain},
};

// A linear search of the table. X509_V_ERR_CERT_HAS_EXPIRED gives tlserrCertDate, while a result
// that is not listed, such as a revoked certificate, gives tlserrCertInvalid.
int VerifyErrorCheck(long verifyError) {
  for (const auto& entry : kVerifyErrors) {
    if (entry.verifyError == verifyError) return entry.error;
  }
  return tlserrCertInvalid;
}

// The reason of the first error OpenSSL queued on this thread, or an empty text.
std::string OpenSslReason() {
  // This peeks instead of popping, so the queue keeps the error. Callers clear the queue before
  // the OpenSSL call whose reason they want.
  const unsigned long code = ERR_peek_error();
  const char* reason = code ? ERR_reason_error_string(code) : nullptr;
  return reason ? reason : "";
}

// inet_pton decides what kind of host this is: a textual IPv4 or IPv6 address goes to the IP
// check, and anything else is treated as a DNS name. The 16-byte buffer fits either result.
bool IsIpAddress(const std::string& host) {
  std::array<unsigned char, 16> address{};
  return inet_pton(AF_INET, host.c_str(), address.data()) == 1 ||
         inet_pton(AF_INET6, host.c_str(), address.data()) == 1;
}

// An IPv6 address may come in the brackets of a URL's authority.
std::string WithoutBrackets(std::string_view host) {
  // Only a pair of brackets around at least one character is stripped: "[::1]" becomes "::1",
  // while "[]" and "[x" stay as they are.
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  return std::string(host);
}

}  // namespace

void TlsEngine::SslFree::operator()(SSL* ssl) const { SSL_free(ssl); }

// When the context, the SSL object or either BIO cannot be made, the engine fails with
// tlserrHandshake and ssl_ may be null. The other methods cope with this because they check the
// status or the BIO pointers first.
TlsEngine::TlsEngine(std::string host) : host_(WithoutBrackets(host)) {
  ERR_clear_error();
  context_ = TlsClientContext();
  if (context_) ssl_.reset(SSL_new(context_.get()));
  if (ssl_) {
    received_ = BIO_new(BIO_s_mem());
    toSend_ = BIO_new(BIO_s_mem());
  }
  if (!ssl_ || !received_ || !toSend_) {
    // BIO_free accepts null, so freeing both covers the case where only one BIO was made. Neither
    // is owned by ssl_ yet at this point.
    BIO_free(received_);
    BIO_free(toSend_);
    received_ = toSend_ = nullptr;
    Fail(tlserrHandshake, "cannot set up TLS (" + OpenSslReason() + ")");
    return;
  }
  // An empty memory source means "nothing yet", not the end of the stream.
  BIO_set_mem_eof_return(received_, -1);
  // From here on, ssl_ owns both BIOs and frees them along with itself, so the raw pointers are
  // never freed anywhere else.
  SSL_set_bio(ssl_.get(), received_, toSend_);
  // Sets the client role, so the first SSL_do_handshake writes the client's greeting into toSend_.
  SSL_set_connect_state(ssl_.get());
  // Runs last because it needs ssl_. If it fails, the engine is Failed before any handshake byte
  // has been produced.
  CheckHost();
}

TlsEngine::~TlsEngine() = default;

// An IP address is matched against the certificate's IP entries and gets no SNI. A name is sent as
// SNI and matched against DNS names, where a wildcard may only stand for a whole label:
// *.example.com is allowed, w*.example.com is not.
void TlsEngine::CheckHost() {
  SSL* ssl = ssl_.get();
  // With no host, the certificate's names could not be checked at all, so the engine fails at
  // once.
  if (host_.empty()) {
    Fail(tlserrCertHost, "no host name to check the certificate against");
    return;
  }
  bool ok;
  if (IsIpAddress(host_)) {
    ok = X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host_.c_str()) == 1;
  } else {
    SSL_set_hostflags(ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    // SSL_set_tlsext_host_name is this call behind a macro with a C cast; OpenSSL only reads the name.
    ok =
        SSL_ctrl(ssl, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name, const_cast<char*>(host_.c_str())) == 1 &&
        SSL_set1_host(ssl, host_.c_str()) == 1;
  }
  if (!ok) Fail(tlserrCertHost, "the host name cannot be checked (" + OpenSslReason() + ")");
}

// Returns at once unless the engine is still handshaking, so calls after success or failure just
// repeat the final status. WANT_READ or WANT_WRITE means OpenSSL is waiting for more bytes from
// the peer. Once the stream has ended those bytes can never come, so the same answer then counts
// as a failure.
TlsEngine::Status TlsEngine::Handshake() {
  if (status_ != Status::Handshaking) return status_;
  ERR_clear_error();
  const int result = SSL_do_handshake(ssl_.get());
  if (result == 1) {
    status_ = Status::Established;
    return status_;
  }
  const int reason = SSL_get_error(ssl_.get(), result);
  if ((reason == SSL_ERROR_WANT_READ || reason == SSL_ERROR_WANT_WRITE) && !endOfStream_) return status_;
  FailHandshake();
  return status_;
}

// The verify result is checked first because a rejected certificate also ends the handshake with a
// generic error, and this picks out the specific check. If the certificate passed, an ended stream
// explains the failure. Otherwise OpenSSL's reason is used, or, when it gives none, the text says
// the peer did not answer in TLS.
void TlsEngine::FailHandshake() {
  const long verifyResult = SSL_get_verify_result(ssl_.get());
  if (verifyResult != X509_V_OK) {
    Fail(VerifyErrorCheck(verifyResult), X509_verify_cert_error_string(verifyResult));
  } else if (endOfStream_) {
    Fail(tlserrHandshake, "the server closed the connection during the handshake");
  } else {
    const std::string reason = OpenSslReason();
    Fail(tlserrHandshake, reason.empty() ? "the server's answer is not TLS" : reason);
  }
}

// Overwrites any earlier error, so the last failure is the one reported.
void TlsEngine::Fail(int error, const std::string& detail) {
  status_ = Status::Failed;
  error_ = error;
  errorText_ = TlsErrorText(error, host_, detail);
}

// Bytes are only queued here; nothing is decrypted until the next Handshake or Read. After a setup
// failure, received_ is null and the bytes are dropped.
void TlsEngine::PutReceived(const char* data, std::size_t len) {
  if (received_ && len > 0) BIO_write(received_, data, static_cast<int>(len));
}

// Switching the empty memory BIO to return 0 makes OpenSSL see an end of file instead of "try
// again". A pending Handshake or Read then reports the close.
void TlsEngine::PutEndOfStream() {
  endOfStream_ = true;
  if (received_) BIO_set_mem_eof_return(received_, 0);
}

std::string TlsEngine::TakeToSend() {
  std::string bytes;
  if (!toSend_) return bytes;
  // Sized to exactly what is pending, so one read empties the queue. A failed read leaves an empty
  // string.
  bytes.resize(BIO_ctrl_pending(toSend_));
  if (!bytes.empty()) {
    const int count = BIO_read(toSend_, bytes.data(), static_cast<int>(bytes.size()));
    bytes.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
  }
  return bytes;
}

bool TlsEngine::HasToSend() const { return toSend_ && BIO_ctrl_pending(toSend_) > 0; }

// Any write failure moves the engine to Failed with tlserrConnection, so later Writes and Reads
// return at once.
bool TlsEngine::Write(const char* data, std::size_t len) {
  if (status_ != Status::Established) return false;
  if (len == 0) return true;
  ERR_clear_error();
  std::size_t written = 0;
  // The send queue is memory, so a write takes everything at once.
  if (SSL_write_ex(ssl_.get(), data, len, &written) == 1 && written == len) return true;
  Fail(tlserrConnection, OpenSslReason());
  return false;
}

// SSL_read_ex decrypts what PutReceived queued. If no full record is there yet, it answers
// WANT_READ, which returns 0 and leaves the status unchanged. ZERO_RETURN is the peer's
// close_notify; because the context sets SSL_OP_IGNORE_UNEXPECTED_EOF, a stream that ends without
// one also arrives this way, and both move the engine to Closed.
int TlsEngine::Read(char* buffer, int len) {
  if (status_ != Status::Established || len <= 0) return 0;
  ERR_clear_error();
  std::size_t count = 0;
  if (SSL_read_ex(ssl_.get(), buffer, static_cast<std::size_t>(len), &count) == 1) return static_cast<int>(count);
  switch (SSL_get_error(ssl_.get(), 0)) {
    case SSL_ERROR_WANT_READ:
    case SSL_ERROR_WANT_WRITE: break;
    case SSL_ERROR_ZERO_RETURN: status_ = Status::Closed; break;
    default: Fail(tlserrConnection, OpenSslReason()); break;
  }
  return 0;
}

// Moves to Closed at once, so later Reads and Writes do nothing. TakeToSend still hands out the
// queued close_notify.
void TlsEngine::Shutdown() {
  if (status_ != Status::Established) return;
  ERR_clear_error();
  // The first call only queues our goodbye; the peer's answer is not awaited.
  SSL_shutdown(ssl_.get());
  status_ = Status::Closed;
}

}  // namespace wendrel::net
