/*
 * Builds feed-list text with an iso-8859-1 declaration and a stylesheet instruction, then one
 * category element per category. Each category has a CDATA title and its items. Each item has a
 * CDATA title and an xmlurl with the same count, stale and period attributes.
 */
#include "bench/support/feed_list_text.h"

namespace wendrel::bench {

std::string FeedListText(int categories, int feedsPerCategory) {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n"
      "<?xml-stylesheet type=\"text/xsl\" href=\"wendrel.xsl\"?>\r\n<rss version=\"2.0\">\r\n<channel>\r\n";
  for (int c = 0; c < categories; ++c) {
    text += " <category>\r\n  <title><![CDATA[Category " + std::to_string(c) + "]]></title>\r\n";
    for (int f = 0; f < feedsPerCategory; ++f) {
      const std::string n = std::to_string(c) + "-" + std::to_string(f);
      text += "  <item>\r\n   <title><![CDATA[Feed " + n +
              "]]></title>\r\n   <xmlurl count=\"(10)\" stale=\"2\" period=\"1\"><![CDATA[http://feeds.example/" + n +
              "/rss.xml]]></xmlurl>\r\n  </item>\r\n";
    }
    text += " </category>\r\n";
  }
  return text + "</channel>\r\n</rss>\r\n";
}

}  // namespace wendrel::bench
