// The same small parse as small_parse_main.cpp, done by libxml2, for startup_bench to set beside ours.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstring>

int main() {
  constexpr char kFeed[] =
      "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Small</title><item><title>One</title>"
      "<link>http://example.com/1</link></item></channel></rss>";
  xmlDocPtr document = xmlReadMemory(kFeed, static_cast<int>(std::strlen(kFeed)), "small.xml", nullptr, 0);
  const bool parsed = document && xmlDocGetRootElement(document);
  xmlFreeDoc(document);
  xmlCleanupParser();
  return parsed ? 0 : 1;
}
