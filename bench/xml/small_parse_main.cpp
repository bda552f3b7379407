// A program that parses one small feed from memory and does nothing else, so that its peak resident memory
// is what the XML library costs a program that uses it (startup_bench runs it).
#include <cstring>

#include "xml/element.h"
#include "xml/obj_model.h"

int main() {
  constexpr char kFeed[] =
      "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Small</title><item><title>One</title>"
      "<link>http://example.com/1</link></item></channel></rss>";
  wendrel::xml::TXpObjModel model;
  if (!model.LoadMemory(kFeed, std::strlen(kFeed))) return 1;
  return model.GetDocumentElement() ? 0 : 1;
}
