// International host names and the ASCII form that name servers and the Host field know.

#include "platform/host_name.h"

#include <gtest/gtest.h>

#include <string>

namespace wendrel::platform {
namespace {

// A case either gives an ASCII name with an empty error, or an empty name with an error that
// quotes the input and gives the reason. Plain ASCII names keep their capitals, but non-ASCII
// names come out in lower case, and ß is encoded as its own letter rather than turned into "ss".
TEST(HostNameToAscii, GivesTheAsciiFormOrSaysWhyThereIsNone) {
  struct Case {
    const char* name;
    std::string host;
    std::string ascii;  // empty: the name has none
    std::string error;
  };
  // 62 'u's plus ü make a 63-character label, and its punycode form, with the "xn--" prefix added,
  // exceeds the 63-byte limit DNS puts on a label.
  const std::string longLabel = std::string(62, 'u') + "\xc3\xbc.example";
  const std::string onlyNameCharacters = "a host name holds only letters, digits, hyphens, underscores and dots";
  // The fullwidth and ideographic characters map to ASCII punctuation or a blank and are refused
  // afterwards: their errors show both the written name and its ASCII form, while errors for plain
  // ASCII names show only the name.
  const Case cases[] = {
      {"plain ASCII", "feeds.example.org", "feeds.example.org", ""},
      {"ASCII in capitals stays as written", "Feeds.EXAMPLE.org", "Feeds.EXAMPLE.org", ""},
      {"IPv4 address", "127.0.0.1", "127.0.0.1", ""},
      {"umlaut",
       "b\xc3\xbc"
       "cher.example",
       "xn--bcher-kva.example", ""},
      {"umlaut in capitals",
       "B\xc3\x9c"
       "CHER.Example",
       "xn--bcher-kva.example", ""},
      {"sharp s", "fa\xc3\x9f.de", "xn--fa-hia.de", ""},
      {"already xn--", "xn--bcher-kva.example", "xn--bcher-kva.example", ""},
      {"symbol of the older rules", "\xe2\x98\x83.net", "xn--n3h.net", ""},
      {"not UTF-8", "a\xff.example", "", "Host name 'a\xff.example' has no ASCII form: string encoding error"},
      {"label too long", longLabel, "",
       "Host name '" + longLabel + "' has no ASCII form: punycode encoded data will be too large"},
      {"hyphen at a label's start", "-\xc3\xbc.de", "",
       "Host name '-\xc3\xbc.de' has no ASCII form: string start/ends with forbidden hyphen"},
      {"underscore", "my_feeds.example", "my_feeds.example", ""},
      {"ideographic full stop maps to a dot", "bücher。example", "xn--bcher-kva.example", ""},
      {"fullwidth colon", "127.0.0.1：9999", "",
       "Host name '127.0.0.1：9999' holds ':' in its ASCII form '127.0.0.1:9999': " + onlyNameCharacters},
      {"fullwidth commercial at", "evil.example＠good.example", "",
       "Host name 'evil.example＠good.example' holds '@' in its ASCII form 'evil.example@good.example': " +
           onlyNameCharacters},
      {"fullwidth solidus", "a／b", "", "Host name 'a／b' holds '/' in its ASCII form 'a/b': " + onlyNameCharacters},
      {"ideographic space", "feeds　example", "",
       "Host name 'feeds　example' holds ' ' in its ASCII form 'feeds example': " + onlyNameCharacters},
      {"blank in an ASCII name", "feeds .example", "", "Host name 'feeds .example' holds ' ': " + onlyNameCharacters},
      {"colon in an ASCII name", "a:b", "", "Host name 'a:b' holds ':': " + onlyNameCharacters},
  };
  // Both fields are compared, so success must leave the error empty and failure must leave the
  // name empty.
  for (const Case& c : cases) {
    const AsciiHostName result = HostNameToAscii(c.host);
    EXPECT_EQ(result.name, c.ascii) << c.name;
    EXPECT_EQ(result.error, c.error) << c.name;
  }
}

}  // namespace
}  // namespace wendrel::platform
