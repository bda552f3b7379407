#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace wendrel::app {

// The proxy the main window's HTTP clients are given.
struct ProxySetting {
  std::string server;
  std::string port;  // "" when neither the settings nor the system name one
};

// The host and port of a proxy variable ("http://host:8080/", "host:8080", "http=host:8080;ftp=..."):
// scheme, user name and password, and path are dropped. The port is 0 when it is not a number and
// none when the value names none. None at all when no host is left.
struct ProxyAddress {
  std::string host;
  std::optional<int> port;
};
std::optional<ProxyAddress> ParseProxyVariable(std::string_view value);

// Seeds the proxy keys from the system's proxy (the http_proxy variable, given here; nullptr when unset):
// an empty ProxyServer takes the host and an empty ProxyPort the port. Answers the proxy for the
// clients. With no system proxy nothing is read or written and none is answered.
std::optional<ProxySetting> GetProxy(const std::filesystem::path& appFolder, const char* httpProxy);

}  // namespace wendrel::app
