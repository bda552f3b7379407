/*
 * Checks how feed and enclosure addresses become local file names. Strip turns every byte that is
 * not an ASCII letter, an ASCII digit or part of a multi-byte UTF-8 character into '_', and ends
 * the name in '.xml'. StripPod keeps the path's own extension, ignores any fragment, and adds a
 * 16-digit fingerprint when there is a query. Long names are cut to at most 200 characters yet
 * stay distinct. A last test runs hostile addresses through both functions and checks that each
 * result is one plain file name.
 */
#include "app/feed/local_file_names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace wendrel::app {
namespace {

TEST(LocalFileNames, StripMapsTheAddressBehindItsSchemeToOneName) {
  struct Case {
    std::string url;
    std::string expected;
  };
  const Case cases[] = {
      {"http://www.example.com/rss.xml", "www_example_com_rss_xml.xml"},
      {"http://a.com/feed?id=7&x=y;z", "a_com_feed_id_7_x_y_z.xml"},
      {"https://a.com:8080/a b+c%20,d|e*\"<>\\", "a_com_8080_a_b_c_20_d_e_____.xml"},
      {"feed.example.org/rss", "eed_example_org_rss.xml"},
      {"http://a.com/%2e%2e/..", "a_com__2e_2e___.xml"},
      {"http://a.com/new\nline\x7f\x01", "a_com_new_line__.xml"},
      {"http://caf\xC3\xA9.example/", "caf\xC3\xA9_example_.xml"},
      {"http://", "_.xml"},
      {"", "_.xml"},
  };
  for (const Case& c : cases) EXPECT_EQ(Strip(c.url), c.expected) << "address \"" << c.url << "\"";
}

TEST(LocalFileNames, StripPodEndsInTheEnclosureExtension) {
  struct Case {
    std::string url;
    std::string expected;
  };
  // The extension keeps its case and comes only from the last path segment. 'a.b/c' has none. In
  // 'x./' the trailing '/' leaves an empty last segment, so that address has none either.
  const Case cases[] = {
      {"http://example.com/show/ep1.mp3", "example_com_show_ep1_mp3.mp3"},
      {"http://example.com/show/EP1.MP3", "example_com_show_EP1_MP3.MP3"},
      // A fragment is never fetched: it is not part of the name, nor of its extension.
      {"https://media.example.fm/ep42.mp3#t=10", "media_example_fm_ep42_mp3.mp3"},
      {"https://dts.example/redirect.mp3/media.example.fm/ep42.mp3#x=1.html",
       "dts_example_redirect_mp3_media_example_fm_ep42_mp3.mp3"},
      {"http://example.com/podcast", "example_com_podcast"},
      {"http://example.com/a.b/c", "example_com_a_b_c"},
      {"http://example.com/x./", "example_com_x__"},
      {"http://example.com/x.m/../../etc", "example_com_x_m_______etc"},
      {"http://", "_"},
  };
  for (const Case& c : cases) EXPECT_EQ(StripPod(c.url), c.expected) << "address \"" << c.url << "\"";
  EXPECT_EQ(UrlFileExtension("http://example.com/a.Mp3"), ".Mp3");
  // With no path the host's last dot-suffix is taken, so 'example.com' gives '.com'.
  EXPECT_EQ(UrlFileExtension("http://example.com"), ".com");
  EXPECT_EQ(UrlFileExtension("http://example.com/a"), "");
  // The query and fragment are cut off before the extension is read. A '.html' in them never wins,
  // and a '.mp3' inside a query is never taken.
  EXPECT_EQ(UrlFileExtension("http://example.com/a.mp3?x=1.html"), ".mp3");
  EXPECT_EQ(UrlFileExtension("http://example.com/a.mp3#b.html"), ".mp3");
  EXPECT_EQ(UrlFileExtension("http://example.com/a?file=b.mp3"), "");
}

// An address with a query is named from its path, a fingerprint of the address, and the path's extension.
TEST(LocalFileNames, StripPodOfAQueryKeepsThePathsNameAndExtension) {
  struct Case {
    std::string url;
    std::string readable;
    std::string extension;
  };
  const Case cases[] = {
      {"http://example.com/get.mp3?id=12", "example_com_get_mp3_", ".mp3"},
      {"https://media.example.fm/ep42.mp3?ref=https://a.example/b.html#t=1", "media_example_fm_ep42_mp3_", ".mp3"},
      {"http://example.com/get?file=ep1.mp3", "example_com_get_", ""},
      {"http://example.com/ep1.mp3?", "example_com_ep1_mp3_", ".mp3"},
  };
  constexpr std::size_t kFingerprintDigits = 16;
  for (const Case& c : cases) {
    const std::string name = StripPod(c.url);
    EXPECT_EQ(name.size(), c.readable.size() + kFingerprintDigits + c.extension.size()) << name;
    EXPECT_EQ(name.substr(0, c.readable.size()), c.readable) << name;
    EXPECT_EQ(name.substr(name.size() - c.extension.size()), c.extension) << name;
  }
}

// Two addresses that fetch different things never share a file; the same address, or one that differs only
// in the fragment that is never fetched, always gives the same file.
TEST(LocalFileNames, StripPodKeepsEveryFetchedAddressApart) {
  // 300 characters of path push the name past the length cut, so these cases check that names
  // still differ once the readable part is shortened.
  const std::string longPath = "http://example.com/" + std::string(300, 'p') + ".mp3";
  struct Case {
    std::string first;
    std::string second;
    bool shared;
  };
  // An empty query gives a different name from no query, while a fragment never changes the name.
  const Case cases[] = {
      {"http://example.com/get.mp3?id=12", "http://example.com/get.mp3?id=11", false},
      {"http://example.com/get.mp3?id=12", "http://example.com/get.mp3", false},
      {"http://example.com/get.mp3?id=12", "http://example.com/get.mp3?", false},
      {"http://example.com/ep.mp3?source=feed", "http://example.com/ep.mp3?source=app", false},
      {longPath + "?id=1", longPath + "?id=2", false},
      {longPath + "?id=1", longPath, false},
      {"http://example.com/get.mp3?id=12", "http://example.com/get.mp3?id=12", true},
      {"http://example.com/get.mp3?id=12", "http://example.com/get.mp3?id=12#t=30", true},
      {"http://example.com/ep.mp3", "http://example.com/ep.mp3#t=30", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StripPod(c.first) == StripPod(c.second), c.shared)
        << "\"" << c.first << "\" gave \"" << StripPod(c.first) << "\", \"" << c.second << "\" gave \""
        << StripPod(c.second) << "\"";
  }
}

// Accepts only a name that is one directory entry: not empty, not '.' or '..', and at most 255
// bytes. It must hold no slash, backslash, control byte or DEL, and no '..' anywhere, so even
// 'a..b' fails.
bool IsPlainFileName(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.size() > 255) return false;
  for (const char ch : name) {
    if (const auto c = static_cast<unsigned char>(ch); c == '/' || c == '\\' || c < 0x20 || c == 0x7F) return false;
  }
  return name.find("..") == std::string::npos;
}

TEST(LocalFileNames, LongAddressesAreCutAndKeptApart) {
  // 400 repeated characters force the cut. The two addresses differ only in a tail the cut drops,
  // so something drawn from the whole address must keep the names apart.
  const std::string base = "http://example.com/" + std::string(400, 'a');
  const std::string first = Strip(base + "/one");
  const std::string second = Strip(base + "/two");
  EXPECT_LE(first.size(), 200u) << first;
  EXPECT_NE(first, second);
  // The same address gives the same name on every call.
  EXPECT_EQ(first, Strip(base + "/one"));
  EXPECT_EQ(first.substr(first.size() - 4), ".xml");
  EXPECT_NE(StripPod(base + "/one.mp3"), StripPod(base + "/two.mp3"));
  EXPECT_EQ(StripPod(base + "/one.mp3").substr(StripPod(base + "/one.mp3").size() - 4), ".mp3");

  // A cut never splits a UTF-8 character.
  const std::string accented = Strip("http://" + std::string(2, 'x') + [] {
    std::string s;
    for (int i = 0; i < 150; ++i) s += "\xC3\xA9";
    return s;
  }());
  EXPECT_LE(accented.size(), 200u);
  const std::size_t hash = accented.rfind('_');
  ASSERT_NE(hash, std::string::npos);
  EXPECT_NE(static_cast<unsigned char>(accented[hash - 1]), 0xC3u) << accented;
}

TEST(LocalFileNames, HostileAddressesStayInsideTheFolder) {
  const std::string hostile[] = {
      "http://../../etc/passwd",
      "../../../../root/.bashrc",
      "http://x/..%2f..%2f",
      "http:////",
      "/",
      std::string("http://a\0b/c.mp3", 16),
      "http://x/\n\r\t.mp3",
      "http://x/.bashrc",
      "http://x/a/..",
      "http://x/" + std::string(1000, '.') + ".pdf",
  };
  std::set<std::string> seen;
  for (const std::string& url : hostile) {
    // Both functions see every address. The list includes a NUL kept by the explicit length, CR,
    // LF and tab bytes, and a path of 1000 dots.
    for (const std::string& name : {Strip(url), StripPod(url)}) {
      EXPECT_TRUE(IsPlainFileName(name)) << "address \"" << url << "\" gave \"" << name << "\"";
    }
  }
}

}  // namespace
}  // namespace wendrel::app
