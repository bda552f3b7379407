#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace wendrel::net {

// Everything one request header is made of; empty texts leave their line out.
struct HttpRequestFields {
  std::string Method;
  std::string Path;
  std::string Version = "1.0";
  std::string Sender;
  std::string Accept;
  std::string Reference;
  std::string AcceptLanguage;
  std::string ContentTypePost;  // POST only
  std::string Agent;
  std::string TargetHost;
  bool NoCache = false;
  std::int64_t PostSize = 0;                 // POST only
  std::chrono::sys_seconds ModifiedSince{};  // the epoch means none
  std::string Username, Password;
  bool ViaProxy = false;
  std::string ProxyUsername, ProxyPassword;
  std::string Cookie;
  std::string RangeBegin, RangeEnd;
};

// The request header lines in their fixed order, without line ends or the closing empty line.
std::vector<std::string> BuildRequestHeader(const HttpRequestFields& fields);

// "Sun, 06 Nov 1994 08:49:37 GMT" for the given time.
std::string FormatHttpDate(std::chrono::sys_seconds time);

}  // namespace wendrel::net
