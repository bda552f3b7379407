/*
 * Tests the URL helpers table by table. It checks how a URL is split into its parts and resolved
 * against a base path, when the Host field names a port, how a document name and an encoded
 * request path come from a path, and which header bytes are rejected.
 */
#include "net/http_url_detail.h"

#include <gtest/gtest.h>

namespace wendrel::net {
namespace {

struct UrlCase {
  const char* url;
  const char* base;
  const char* proto;
  const char* user;
  const char* pass;
  const char* host;
  const char* port;
  const char* path;
};

// Each row holds the URL, the path passed in as the base, and the six expected parts. The scheme
// is lower-cased while the host keeps its case, and the password runs to the last '@'. Path-only
// and "//" forms get scheme http, and "./" and "../" resolve against the base's folder without
// climbing above "/".
const UrlCase kUrlCases[] = {
    {"", "/x", "", "", "", "", "", ""},
    {"http://example.org", "", "http", "", "", "example.org", "", ""},
    {"http://example.org/a/b.xml?x=1", "", "http", "", "", "example.org", "", "/a/b.xml?x=1"},
    {"http://example.org?q=1", "", "http", "", "", "example.org", "", "?q=1"},
    {"http://user:pw@example.org:8080/feed", "", "http", "user", "pw", "example.org", "8080", "/feed"},
    {"http://us:er@x:pw@host/p", "", "http", "us", "er@x:pw", "host", "", "/p"},
    {"https://secure.example/feed", "", "https", "", "", "secure.example", "", "/feed"},
    {"HTTP://Example.org/Feed", "", "http", "", "", "Example.org", "", "/Feed"},
    {"HtTpS://h:444/", "", "https", "", "", "h", "444", "/"},
    {"/only/a/path?q", "/base", "http", "", "", "", "", "/only/a/path?q"},
    {"//cdn.example/feed.xml", "/base", "http", "", "", "cdn.example", "", "/feed.xml"},
    {"http:relative", "", "http", "", "", "", "", "relative"},
    {"http:/x", "", "http", "", "", "", "", "/x"},
    {"mailto:someone@example.org", "", "mailto", "someone", "", "example.org", "", ""},
    {"example.org/feed", "", "", "", "", "example.org", "", "/feed"},
    {"./c.xml", "/a/b/index.html", "", "", "", "", "", "/a/b/c.xml"},
    {"./c.xml", "nofolder", "", "", "", "", "", "/c.xml"},
    {"../c.xml", "/a/b/index.html", "", "", "", "", "", "/a/c.xml"},
    {"../../c.xml", "/a/b/index.html", "", "", "", "", "", "/c.xml"},
    {"../c.xml", "/index.html", "", "", "", "", "", "/c.xml"},
    {"/p?u=http://other/x", "", "http", "", "", "", "", "/p?u=http://other/x"},
};

TEST(ParseUrl, SplitsEveryFormIntoItsParts) {
  for (const auto& c : kUrlCases) {
    // The outputs start as "junk" so any field ParseURL leaves unset shows up. The path starts as
    // the base because the relative rows are resolved against it.
    std::string proto = "junk", user = "junk", pass = "junk", host = "junk", port = "junk", path = c.base;
    ParseURL(c.url, proto, user, pass, host, port, path);
    // Joining the six parts with '|' makes one failure message show every field at once.
    const std::string expected =
        std::string(c.proto) + "|" + c.user + "|" + c.pass + "|" + c.host + "|" + c.port + "|" + c.path;
    EXPECT_EQ(proto + "|" + user + "|" + pass + "|" + host + "|" + port + "|" + path, expected) << "URL " << c.url;
  }
}

TEST(HostField, NamesThePortOnlyWhenItIsNotTheSchemesDefault) {
  struct Case {
    const char* scheme;
    const char* port;
    const char* expected;
  };
  // The default port is 80 for http or no scheme and 443 for https. "080" counts as 80, so the
  // port is compared as a number. A default port of the other scheme, such as 443 over http, is
  // still named.
  const Case cases[] = {
      {"http", "", "feeds.example"},          {"http", "80", "feeds.example"},
      {"http", "080", "feeds.example"},       {"", "80", "feeds.example"},
      {"http", "8080", "feeds.example:8080"}, {"http", "443", "feeds.example:443"},
      {"https", "", "feeds.example"},         {"https", "443", "feeds.example"},
      {"https", "80", "feeds.example:80"},    {"https", "8443", "feeds.example:8443"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(HostFieldValue(c.scheme, "feeds.example", c.port), c.expected) << c.scheme << " port " << c.port;
}

TEST(DocName, IsTheLastSegmentWithoutQuery) {
  // document.htm stands in when the last segment before the query is empty. A '/' inside the query
  // does not start a segment, so "/a/?x=/y" has no name.
  const std::pair<const char*, const char*> cases[] = {
      {"", "document.htm"},         {"/", "document.htm"},   {"/a/b.xml?x=1", "b.xml"},
      {"/a/?x=/y", "document.htm"}, {"/feeds/news", "news"}, {"file.rss", "file.rss"},
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(DocNameFromPath(path), name) << "path " << path;
  // A name longer than 255 characters is cut to 255.
  EXPECT_EQ(DocNameFromPath("/" + std::string(300, 'n')).size(), 255u);
}

TEST(RequestPath, ControlBytesAndBlanksArePercentEncoded) {
  // Space, CR, LF, tab, DEL and bytes from 0x80 up become %XX with upper-case hex. '?', '&', '#'
  // and an existing "%41" pass unchanged, so the CR LF in the first case reaches the request line
  // only as %0D%0A.
  EXPECT_EQ(EncodeRequestPath("/a b\r\nHost: evil\t\x7f\xc3\xa9?q=1&r=%41"),
            "/a%20b%0D%0AHost:%20evil%09%7F%C3%A9?q=1&r=%41");
  EXPECT_EQ(EncodeRequestPath("/plain/path.xml?x=1#frag"), "/plain/path.xml?x=1#frag");
}

TEST(HeaderValue, ControlBytesAreRecognised) {
  // A tab is allowed in a header value, while CR, LF, NUL and DEL each make it rejected.
  EXPECT_FALSE(HasHeaderControlBytes("Mozilla/3.0 (compatible)\tok"));
  EXPECT_TRUE(HasHeaderControlBytes("agent\r\nX-Evil: 1"));
  EXPECT_TRUE(HasHeaderControlBytes("a\nb"));
  EXPECT_TRUE(HasHeaderControlBytes(std::string("a\0b", 3)));
  EXPECT_TRUE(HasHeaderControlBytes("del\x7f"));
}

}  // namespace
}  // namespace wendrel::net
