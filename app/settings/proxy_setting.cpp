/*
 * Takes a proxy host and port from the text of the http_proxy variable and uses them to fill the
 * proxy keys of the settings file only where those keys are empty. GetProxy answers the settings
 * as they then stand, so values already in the file win over the variable.
 */
#include "app/settings/proxy_setting.h"

#include <charconv>
#include <system_error>

#include "app/settings/app_folders.h"
#include "app/settings/ini_file.h"
#include "app/settings/setting_keys.h"

namespace wendrel::app {

// For "http=user:pw@proxy:3128;ftp=x", the part after "http=" is kept up to ';'. There is no
// scheme or path to drop, "user:pw@" goes at the last '@', and the colon splits the rest into host
// "proxy" and port 3128.
std::optional<ProxyAddress> ParseProxyVariable(std::string_view value) {
  if (std::size_t http = value.find("http="); http != std::string_view::npos) {
    value.remove_prefix(http + 5);
    value = value.substr(0, value.find(';'));
  }
  if (std::size_t scheme = value.find("://"); scheme != std::string_view::npos) value.remove_prefix(scheme + 3);
  value = value.substr(0, value.find('/'));
  // Credentials stay out of the settings file.
  if (std::size_t at = value.rfind('@'); at != std::string_view::npos) value.remove_prefix(at + 1);

  ProxyAddress address;
  std::size_t colon = value.find(':');
  // A bracketed IPv6 host has colons of its own, so the port colon is sought after ']':
  // "[::1]:8080" gives host "[::1]" and port 8080.
  if (!value.empty() && value.front() == '[') colon = value.find(':', value.find(']'));
  address.host = std::string(value.substr(0, colon));
  if (colon != std::string_view::npos) {
    std::string_view port = value.substr(colon + 1);
    int number = 0;
    auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
    // Port text that is empty, not wholly a number or too large for int reads as 0, as "host:" and
    // "host:abc" do.
    address.port = error == std::errc() && end == port.data() + port.size() ? number : 0;
  }
  if (address.host.empty()) return std::nullopt;
  return address;
}

std::optional<ProxySetting> GetProxy(const std::filesystem::path& appFolder, const char* httpProxy) {
  if (!httpProxy) return std::nullopt;
  std::optional<ProxyAddress> address = ParseProxyVariable(httpProxy);
  if (!address) return std::nullopt;
  TIniFile ini(SettingsFileName(appFolder));
  ProxySetting proxy{ReadSetting(ini, Setting::ProxyServer, appFolder),
                     ReadSetting(ini, Setting::ProxyPort, appFolder)};
  if (proxy.server.empty()) {
    proxy.server = address->host;
    WriteSetting(ini, Setting::ProxyServer, proxy.server);
  }
  // The test is whether a port was named, so a port read as 0 still fills an empty ProxyPort, with
  // "0".
  if (proxy.port.empty() && address->port) {
    proxy.port = std::to_string(*address->port);
    WriteSetting(ini, Setting::ProxyPort, proxy.port);
  }
  // Writes the file only if a key was filled, and may raise StoreError.
  ini.UpdateFile();
  return proxy;
}

}  // namespace wendrel::app
