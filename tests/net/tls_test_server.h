#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "tests/support/peer_process.h"
#include "tests/support/temp_folder.h"

namespace wendrel::net::testpeers {

// The HTTPS test server (tls_test_server.py) with a fresh test authority and certificates
// (make_test_pki.sh) in a temporary folder; the server stops and the folder goes with the object.
// Listeners: "good", "expired", "wronghost", "untrusted", "abort" (closes mid-handshake), "stall"
// (never answers), "plain".
class TlsTestServer {
 public:
  TlsTestServer();
  ~TlsTestServer();
  TlsTestServer(const TlsTestServer&) = delete;
  TlsTestServer& operator=(const TlsTestServer&) = delete;

  int Port(const std::string& listener) const { return ports_.at(listener); }
  // The test authority's certificate, for SSL_CERT_FILE, and a folder holding it, for SSL_CERT_DIR.
  std::filesystem::path AuthorityFile() const { return folder_ / "ca.pem"; }
  std::filesystem::path AuthorityFolder() const { return folder_ / "trusted"; }

 private:
  void Start();
  void Stop();

  testsupport::TempFolder folder_;  // removed after the server has stopped
  std::unique_ptr<testsupport::PeerProcess> server_;
  std::map<std::string, int> ports_;
};

// Sets SSL_CERT_FILE (or another variable) for the life of the object and restores what was there.
class ScopedTrust {
 public:
  explicit ScopedTrust(const std::filesystem::path& path, std::string variable = "SSL_CERT_FILE");
  ~ScopedTrust();
  ScopedTrust(const ScopedTrust&) = delete;
  ScopedTrust& operator=(const ScopedTrust&) = delete;

 private:
  std::string variable_;
  bool had_ = false;
  std::string previous_;
};

}  // namespace wendrel::net::testpeers
