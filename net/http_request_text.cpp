/*
 * Turns the fields of one request into its header lines, and writes dates in the fixed GMT form
 * those lines use. BuildRequestHeader escapes the path with EncodeRequestPath and encodes
 * credentials with Base64Encode; FormatHttpDate supplies the If-Modified-Since value.
 */
#include "net/http_request_text_detail.h"

#include <cstdio>

#include "net/base64_detail.h"
#include "net/http_url_detail.h"

namespace wendrel::net {

namespace {

// Indexed by weekday::c_encoding, where 0 is Sunday; the month table is indexed by month number
// minus one.
constexpr const char* kDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

void AddIfSet(std::vector<std::string>& lines, const char* name, const std::string& value) {
  if (!value.empty()) lines.push_back(name + value);
}

}  // namespace

std::string FormatHttpDate(std::chrono::sys_seconds time) {
  using namespace std::chrono;
  const auto day = floor<days>(time);
  const year_month_day date{day};
  // The time of day is what remains after flooring to whole days, so the hours run from 0 to 23.
  const hh_mm_ss clock{time - day};
  char text[40];
  std::snprintf(text, sizeof text, "%s, %02u %s %04d %02d:%02d:%02d GMT", kDayNames[weekday{day}.c_encoding()],
                static_cast<unsigned>(date.day()), kMonthNames[static_cast<unsigned>(date.month()) - 1],
                static_cast<int>(date.year()), static_cast<int>(clock.hours().count()),
                static_cast<int>(clock.minutes().count()), static_cast<int>(clock.seconds().count()));
  return text;
}

std::vector<std::string> BuildRequestHeader(const HttpRequestFields& f) {
  const bool post = f.Method == "POST";
  std::vector<std::string> lines;
  lines.push_back(f.Method + " " + EncodeRequestPath(f.Path) + " HTTP/" + f.Version);
  AddIfSet(lines, "From: ", f.Sender);
  AddIfSet(lines, "Accept: ", f.Accept);
  AddIfSet(lines, "Referer: ", f.Reference);
  AddIfSet(lines, "Accept-Language: ", f.AcceptLanguage);
  // Content-Type is written only for POST and only when set; Content-Length below is written for
  // every POST, even when PostSize is 0.
  if (post) AddIfSet(lines, "Content-Type: ", f.ContentTypePost);
  AddIfSet(lines, "User-Agent: ", f.Agent);
  // Host is written even when TargetHost is empty.
  lines.push_back("Host: " + f.TargetHost);
  if (f.NoCache) lines.push_back("Pragma: no-cache");
  if (post) lines.push_back("Content-Length: " + std::to_string(f.PostSize));
  if (f.ModifiedSince.time_since_epoch().count() != 0)
    lines.push_back("If-Modified-Since: " + FormatHttpDate(f.ModifiedSince));
  if (!f.Username.empty()) lines.push_back("Authorization: Basic " + Base64Encode(f.Username + ":" + f.Password));
  if (f.ViaProxy && !f.ProxyUsername.empty())
    lines.push_back("Proxy-Authorization: Basic " + Base64Encode(f.ProxyUsername + ":" + f.ProxyPassword));
  AddIfSet(lines, "Cookie: ", f.Cookie);
  // Either end may be empty: RangeBegin "100" with no RangeEnd gives "Range: bytes=100-".
  if (!f.RangeBegin.empty() || !f.RangeEnd.empty()) lines.push_back("Range: bytes=" + f.RangeBegin + "-" + f.RangeEnd);
  return lines;
}

}  // namespace wendrel::net
