/*
 * Checks ResolveUrl, which resolves a reference against a base, on the URI standard's examples and
 * on the forms feeds use. It then checks WebAddress, which keeps a result only when it is an http
 * or https address with a host and yields an empty string otherwise. Last comes HasUrlScheme,
 * which tells whether a reference starts with a scheme.
 */
#include "app/feed/web_address.h"

#include <gtest/gtest.h>

namespace wendrel::app {
namespace {

// One row holds a base, the reference resolved against it and the expected result, which is an
// empty string where WebAddress refuses.
struct UrlCase {
  const char* base;
  const char* reference;
  const char* expected;
};

TEST(WebAddress, RelativeReferencesResolveAsBrowsersResolveThem) {
  // In the feed rows, whitespace around the reference is stripped and tabs and line breaks inside
  // it are removed, so "/a\tb" becomes "/ab". The scheme is lower-cased while the host keeps its
  // case. A base with no path gains "/". A base that is empty or has no scheme leaves the
  // reference as it stands.
  const UrlCase cases[] = {
      // The reference examples of the URI standard, normal and abnormal.
      {"http://a/b/c/d;p?q", "g:h", "g:h"},
      {"http://a/b/c/d;p?q", "g", "http://a/b/c/g"},
      {"http://a/b/c/d;p?q", "./g", "http://a/b/c/g"},
      {"http://a/b/c/d;p?q", "g/", "http://a/b/c/g/"},
      {"http://a/b/c/d;p?q", "/g", "http://a/g"},
      {"http://a/b/c/d;p?q", "//g", "http://g"},
      {"http://a/b/c/d;p?q", "?y", "http://a/b/c/d;p?y"},
      {"http://a/b/c/d;p?q", "g?y", "http://a/b/c/g?y"},
      {"http://a/b/c/d;p?q", "#s", "http://a/b/c/d;p?q#s"},
      {"http://a/b/c/d;p?q", "g?y#s", "http://a/b/c/g?y#s"},
      {"http://a/b/c/d;p?q", ";x", "http://a/b/c/;x"},
      {"http://a/b/c/d;p?q", "", "http://a/b/c/d;p?q"},
      {"http://a/b/c/d;p?q", ".", "http://a/b/c/"},
      {"http://a/b/c/d;p?q", "./", "http://a/b/c/"},
      {"http://a/b/c/d;p?q", "..", "http://a/b/"},
      {"http://a/b/c/d;p?q", "../g", "http://a/b/g"},
      {"http://a/b/c/d;p?q", "../..", "http://a/"},
      {"http://a/b/c/d;p?q", "../../../g", "http://a/g"},
      {"http://a/b/c/d;p?q", "/./g", "http://a/g"},
      {"http://a/b/c/d;p?q", "/../g", "http://a/g"},
      {"http://a/b/c/d;p?q", "g..", "http://a/b/c/g.."},
      {"http://a/b/c/d;p?q", "./../g", "http://a/b/g"},
      {"http://a/b/c/d;p?q", "g/./h", "http://a/b/c/g/h"},
      {"http://a/b/c/d;p?q", "g/../h", "http://a/b/c/h"},
      {"http://a/b/c/d;p?q", "g;x=1/../y", "http://a/b/c/y"},
      // As feeds write them.
      {"https://news.example/feed.xml", "/2026/12/post", "https://news.example/2026/12/post"},
      {"https://news.example/blog/feed.xml", "post.html", "https://news.example/blog/post.html"},
      {"https://news.example", "post.html", "https://news.example/post.html"},
      {"https://news.example/feed.xml", "//cdn.example/x.mp3", "https://cdn.example/x.mp3"},
      {"https://news.example/feed.xml", "  \n/a\tb \r\n", "https://news.example/ab"},
      {"https://news.example/feed.xml", "HTTP://Other.example/A", "http://Other.example/A"},
      {"", "post.html", "post.html"},
      {"post.html", "other.html", "other.html"},
  };
  // Both base and reference are printed because a row is only meant with its base.
  for (const UrlCase& c : cases)
    EXPECT_EQ(ResolveUrl(c.base, c.reference), c.expected) << "base " << c.base << ", reference " << c.reference;
}

TEST(WebAddress, OnlyHttpAndHttpsAddressesAreKept) {
  const UrlCase cases[] = {
      {"http://feed.example/rss", "/post", "http://feed.example/post"},
      {"http://feed.example/rss", "https://x.example", "https://x.example"},
      {"http://feed.example/rss", "javascript:alert(1)", ""},
      {"http://feed.example/rss", " JavaScript:alert(1)", ""},
      {"http://feed.example/rss", "java\tscript:alert(1)", ""},
      {"http://feed.example/rss", "\x01javascript:alert(1)", ""},
      {"http://feed.example/rss", "vbscript:msgbox", ""},
      {"http://feed.example/rss", "data:text/html,<script>", ""},
      {"http://feed.example/rss", "file:///etc/passwd", ""},
      {"http://feed.example/rss", "mailto:a@b.example", ""},
      {"http://feed.example/rss", "http:", ""},
      {"http://feed.example/rss", "http:///path", ""},
      {"http://feed.example/rss", "http://@/", ""},
      {"", "/relative/without/base", ""},
      {"file:///home/me/Sites/feed.xml", "post.html", ""},
  };
  for (const UrlCase& c : cases)
    EXPECT_EQ(WebAddress(c.base, c.reference), c.expected) << "base " << c.base << ", reference " << c.reference;
  // Leading whitespace is skipped before the scheme is looked for. A colon that comes after a "/"
  // does not make a scheme, and a bare "#" has none.
  EXPECT_TRUE(HasUrlScheme(" mailto:x"));
  EXPECT_FALSE(HasUrlScheme("/a:b"));
  EXPECT_FALSE(HasUrlScheme("#"));
}

}  // namespace
}  // namespace wendrel::app
