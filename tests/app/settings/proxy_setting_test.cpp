#include "app/settings/proxy_setting.h"

#include <gtest/gtest.h>

#include "app/settings/ini_file.h"
#include "tests/support/temp_folder.h"

namespace wendrel::app {
namespace {

using testsupport::TempFolder;

TEST(Proxy, VariableGivesHostAndPort) {
  struct Case {
    std::string_view value;
    std::optional<std::string> host;
    std::optional<int> port;
  } cases[] = {
      {"http://proxy.lan:3128/", "proxy.lan", 3128},
      {"proxy.lan:8080", "proxy.lan", 8080},
      {"http://user:secret@proxy.lan:3128", "proxy.lan", 3128},
      {"proxy.lan", "proxy.lan", std::nullopt},
      {"http://proxy.lan/", "proxy.lan", std::nullopt},
      {"proxy.lan:web", "proxy.lan", 0},
      {"http=web.lan:80;ftp=files.lan:21", "web.lan", 80},
      {"[::1]:3128", "[::1]", 3128},
      {"", std::nullopt, std::nullopt},
      {"http://:3128", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<ProxyAddress> address = ParseProxyVariable(c.value);
    ASSERT_EQ(address.has_value(), c.host.has_value()) << c.value;
    if (!address) continue;
    EXPECT_EQ(address->host, *c.host) << c.value;
    EXPECT_EQ(address->port, c.port) << c.value;
  }
}

TEST(Proxy, UnsetVariableReadsAndWritesNothing) {
  TempFolder app;
  EXPECT_EQ(GetProxy(app.path(), nullptr), std::nullopt);
  EXPECT_EQ(GetProxy(app.path(), ""), std::nullopt);
  EXPECT_EQ(app.Listing(), "");
}

TEST(Proxy, OnlyEmptyKeysAreSeeded) {
  struct Case {
    const char* name;
    const char* ini;
    const char* variable;
    std::string server;
    std::string port;
    std::string written;
  } cases[] = {
      {"fresh", "", "http://proxy.lan:3128/", "proxy.lan", "3128",
       "[Application]\nProxyServer=proxy.lan\nProxyPort=3128\n"},
      {"no port", "", "proxy.lan", "proxy.lan", "", "[Application]\nProxyServer=proxy.lan\n"},
      {"own server kept", "[application]\nproxyserver=mine\n", "proxy.lan:80", "mine", "80",
       "[application]\nproxyserver=mine\nProxyPort=80\n"},
      {"both kept", "[Application]\nProxyServer=mine\nProxyPort=1\n", "proxy.lan:80", "mine", "1",
       "[Application]\nProxyServer=mine\nProxyPort=1\n"},
  };
  for (const Case& c : cases) {
    TempFolder app;
    if (*c.ini) app.Write("wendrel.ini", c.ini);
    std::optional<ProxySetting> proxy = GetProxy(app.path(), c.variable);
    ASSERT_TRUE(proxy) << c.name;
    EXPECT_EQ(proxy->server, c.server) << c.name;
    EXPECT_EQ(proxy->port, c.port) << c.name;
    EXPECT_EQ(app.Read("wendrel.ini"), c.written) << c.name;
  }
}

}  // namespace
}  // namespace wendrel::app
