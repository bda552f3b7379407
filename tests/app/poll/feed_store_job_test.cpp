#include "app/poll/feed_store_job.h"

#include <gtest/gtest.h>

#include <string>

namespace wendrel::app {
namespace {

std::string Utf16Le(std::string_view ascii) {
  std::string text = "\xFF\xFE";
  for (char c : ascii) {
    text += c;
    text += '\0';
  }
  return text;
}

TEST(FeedRootTest, OnlyRssRdfAndFeedRootsAreFeeds) {
  const struct {
    std::string body;
    bool feed;
  } cases[] = {
      {"<rss version=\"2.0\"><channel/></rss>", true},
      {"\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- made by hand -->\n<rss>", true},
      {"<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY a \"<html>\">]><rss>", true},
      {"<?xml version=\"1.0\"?><?xml-stylesheet href=\"a.xsl\"?><rdf:RDF xmlns:rdf=\"x\">", true},
      {"<feed xmlns=\"http://www.w3.org/2005/Atom\">", true},
      {Utf16Le("<?xml version=\"1.0\" encoding=\"UTF-16\"?><rss version=\"2.0\">"), true},
      {"<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head></html>", false},
      {"<rssfeed><channel/></rssfeed>", false},
      {"<opml version=\"1.0\"><body/></opml>", false},
      {"", false},
      {"Service Unavailable", false},
      {"<?xml version=\"1.0\"?><!-- never closed <rss>", false},
  };
  for (const auto& c : cases) EXPECT_EQ(HasFeedRoot(c.body), c.feed) << c.body;
}

}  // namespace
}  // namespace wendrel::app
