/*
 * Tests LocalAddress, which turns a file path into a "file:" address text and reads such texts
 * back into a path. The first test round-trips a table of paths through the constructor, Text,
 * Parse and File, and through EncodedPath and FromEncodedPath. The second feeds Parse forms it
 * must accept and forms it must refuse. The last two check that a relative path is resolved
 * against the working folder and that PercentDecoded leaves malformed escapes as written.
 */
#include "app/store/local_address.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace wendrel::app {
namespace {

// A file's address and the file it names again: every byte of the name survives, an escape-like "%25"
// included.
TEST(LocalAddressTest, NamesTheSameFileWhenReadBack) {
  // Each case pairs a path with the exact text the constructor must give. Only '%', '#', '?' and
  // the control characters tab, newline and DEL come out escaped; blanks, UTF-8 bytes and the
  // other punctuation stay as written, so "/news/100%25.xml" becomes "100%2525.xml".
  const struct {
    std::string file;
    std::string address;
  } cases[] = {
      {"/opt/wendrel/Sites/daily.example_rss.xml", "file:///opt/wendrel/Sites/daily.example_rss.xml"},
      {"/news/100%25.xml", "file:///news/100%2525.xml"},
      {"/news/100%.xml", "file:///news/100%25.xml"},
      {"/news/a#b.xml", "file:///news/a%23b.xml"},
      {"/news/a?b=c.xml", "file:///news/a%3Fb=c.xml"},
      {"/news/my feed.xml", "file:///news/my feed.xml"},
      {"/news/Z\xC3\xBCrich/Malm\xC3\xB6.xml", "file:///news/Z\xC3\xBCrich/Malm\xC3\xB6.xml"},
      {"/news/||My Feed||", "file:///news/||My Feed||"},
      {"/news/a[b]{c}\\d^`\"<>&+=.xml", "file:///news/a[b]{c}\\d^`\"<>&+=.xml"},
      {"/news/tab\tline\n\x7F.xml", "file:///news/tab%09line%0A%7F.xml"},
  };
  // Three checks per case: the constructor gives the expected text, Parse of that text gives back
  // the same path, and the encoded path alone rebuilds an equal address.
  for (const auto& c : cases) {
    const LocalAddress made(c.file);
    EXPECT_EQ(made.Text(), c.address) << c.file;
    const std::optional<LocalAddress> parsed = LocalAddress::Parse(c.address);
    // ASSERT rather than EXPECT, because the next line dereferences the optional; a failed parse
    // ends the whole test.
    ASSERT_TRUE(parsed) << c.address;
    EXPECT_EQ(parsed->File().string(), c.file) << c.address;
    EXPECT_EQ(LocalAddress::FromEncodedPath(made.EncodedPath()), made) << c.file;
  }
}

TEST(LocalAddressTest, ReadsTheFormsOfALocalAddressAndNothingElse) {
  // Accepted forms match the scheme in any letter case, take one or three slashes, decode escapes
  // in either hex case, keep malformed escapes, '#' and '?' in the path, and resolve "." and ".."
  // even when written as escapes. For example, "/news/%2E%2E/%2E%2E/etc/passwd" decodes to
  // "/news/../../etc/passwd", and the second ".." stays at the root, giving "/etc/passwd". A host,
  // a relative path, an escaped NUL, another scheme and empty text are refused.
  const struct {
    const char* address;
    std::optional<std::string> file;
  } cases[] = {
      {"file:///news/a.xml", "/news/a.xml"},
      {"FILE:///news/a.xml", "/news/a.xml"},
      {"file:/news/a.xml", "/news/a.xml"},
      {"file:///news/my%20feed%C3%A9.xml", "/news/my feed\xC3\xA9.xml"},  // as the engine escapes them
      {"file:///news/%7c%7CMy%20Feed%7C%7C", "/news/||My Feed||"},
      {"file:///news/100%.xml", "/news/100%.xml"},    // a malformed escape stands for itself
      {"file:///news/a#b?c.xml", "/news/a#b?c.xml"},  // no fragment or query: older addresses wrote them so
      {"file:///news/%zz%4", "/news/%zz%4"},
      {"file:///news/./old/../a.xml", "/news/a.xml"},
      {"file:///news/%2E%2E/%2E%2E/etc/passwd", "/etc/passwd"},
      {"/news/100%25.xml", "/news/100%25.xml"},  // a bare path is taken as it is
      {"file://host/news/a.xml", std::nullopt},
      {"file:news/a.xml", std::nullopt},
      {"news/a.xml", std::nullopt},
      {"file:///news/a%00.xml", std::nullopt},  // the system would open "/news/a"
      {"http://example.com/a.xml", std::nullopt},
      {"about:blank", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    const std::optional<LocalAddress> parsed = LocalAddress::Parse(c.address);
    // The result is mapped to an optional string, so one comparison checks both a refusal and the
    // parsed path.
    EXPECT_EQ(parsed ? std::optional<std::string>(parsed->File().string()) : std::nullopt, c.file) << c.address;
  }
}

TEST(LocalAddressTest, ARelativePathIsTakenFromTheWorkingFolder) {
  // "news/../a.xml" collapses to "a.xml" under the current folder, so File gives an absolute,
  // normalized path.
  EXPECT_EQ(LocalAddress("news/../a.xml").File(), std::filesystem::current_path() / "a.xml");
}

TEST(LocalAddressTest, PercentDecodingLeavesMalformedEscapes) {
  EXPECT_EQ(PercentDecoded("%7C%7Ca%20b%7c%7c"), "||a b||");
  // A '%' before a blank, "%zz" with non-hex digits and "%4" cut short by the end of the text all
  // stay as written, while lower-case "%7c" above decodes like "%7C".
  EXPECT_EQ(PercentDecoded("100% %zz %4"), "100% %zz %4");
}

}  // namespace
}  // namespace wendrel::app
