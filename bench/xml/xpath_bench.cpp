// XPath over a 12 MB RSS document of 20,000 items: our evaluator and sorter beside libxml2's XPath on the
// same document in the same run. Compare the Wendrel/ and LibXml2/ lines of each expression.
#include <benchmark/benchmark.h>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "xml/character_data.h"
#include "xml/document.h"
#include "xml/element.h"
#include "xml/node_sorter.h"
#include "xml/obj_model.h"
#include "xml/utf8_text.h"
#include "xml/xpath_select.h"

namespace {

using namespace wendrel::xml;

// The count of items in the RSS document; every item gets one title, link, description, date and
// category, so both libraries see the same number of elements.
constexpr int kItems = 20000;
// The filler length before the first 40 characters are overwritten, so a description's final
// length depends on the story text. For i = 0 the 37-character text replaces 40 'x', leaving 517
// bytes.
constexpr int kDescriptionBytes = 520;  // brings the document to about 12 MB

// One item's text, shared by both document builders so that each library queries identical
// content.
struct Item {
  std::string title, link, description, date, category;
};

const std::vector<Item>& Items() {
  // Built once on first use and reused by both builders. Titles go through (i * 7919) % kItems, so
  // they are not in document order and the title sort has real work. For example, i = 3 gives
  // 23757 % 20000 = 3757.
  static const std::vector<Item> items = [] {
    std::vector<Item> list;
    for (int i = 0; i < kItems; ++i) {
      Item item;
      item.title = "Headline number " + std::to_string((i * 7919) % kItems) + " of the day";
      item.link = "https://example.org/news/" + std::to_string(i);
      item.description.assign(kDescriptionBytes, 'x');
      item.description.replace(0, 40, "Story " + std::to_string(i) + " tells what happened today.   ");
      // The hour runs from 10 through 21 as i % 12 cycles.
      item.date = "Sat, 12 Dec 2026 " + std::to_string(10 + i % 12) + ":00:00 GMT";
      // Seventeen categories, cat0 to cat16, repeating every 17 items.
      item.category = "cat" + std::to_string(i % 17);
      list.push_back(std::move(item));
    }
    return list;
  }();
  return items;
}

// Writes the items with no whitespace between tags, so libxml2's parse has no blank text nodes
// among the elements. Only the libxml2 document is parsed from this text.
std::string RssText() {
  std::string text = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Bench</title>";
  for (const Item& item : Items()) {
    text += "<item><title>" + item.title + "</title><link>" + item.link + "</link><description>" + item.description +
            "</description><pubDate>" + item.date + "</pubDate><category>" + item.category + "</category></item>";
  }
  text += "</channel></rss>";
  return text;
}

// The same document built through our DOM.
TXpDocument& WendrelDocument() {
  // Built through DOM calls rather than parsed, once per process, so no measured loop ever
  // includes construction.
  static Ref<TXpDocument> doc = [] {
    Ref<TXpDocument> d = MakeRef<TXpDocument>();
    Ref<TXpElement> rss = d->CreateElement(u"rss");
    rss->SetAttribute(u"version", u"2.0");
    d->AppendChild(rss);
    TXpElement* channel = rss->CreateChildElement(u"channel");
    channel->CreateChildElement(u"title")->CreateChildText(u"Bench");
    for (const Item& item : Items()) {
      TXpElement* element = channel->CreateChildElement(u"item");
      element->CreateChildElement(u"title")->CreateChildText(XpFromUtf8(item.title));
      element->CreateChildElement(u"link")->CreateChildText(XpFromUtf8(item.link));
      element->CreateChildElement(u"description")->CreateChildText(XpFromUtf8(item.description));
      element->CreateChildElement(u"pubDate")->CreateChildText(XpFromUtf8(item.date));
      element->CreateChildElement(u"category")->CreateChildText(XpFromUtf8(item.category));
    }
    return d;
  }();
  return *doc;
}

xmlDocPtr LibXml2Document() {
  // Parsed once and kept for the whole run; the text is freed after parsing, since the tree does
  // not point into it.
  static xmlDocPtr doc = [] {
    const std::string text = RssText();
    return xmlReadMemory(text.data(), static_cast<int>(text.size()), "bench.xml", nullptr, XML_PARSE_NONET);
  }();
  return doc;
}

void WendrelNodes(benchmark::State& state, const char16_t* expression) {
  TXpDocument& doc = WendrelDocument();
  for (auto _ : state) {
    // Each iteration parses and evaluates the expression anew. The length read keeps the result in
    // use so the optimiser cannot drop it.
    std::unique_ptr<TXpNodeList> nodes = SelectNodes(doc, expression);
    benchmark::DoNotOptimize(nodes->GetLength());
  }
}

void WendrelNumber(benchmark::State& state, const char16_t* expression) {
  TXpDocument& doc = WendrelDocument();
  for (auto _ : state) benchmark::DoNotOptimize(SelectNumber(doc, expression));
}

void LibXml2Eval(benchmark::State& state, const char* expression) {
  xmlDocPtr doc = LibXml2Document();
  // One context serves every iteration, so only evaluation and freeing of the result are timed.
  xmlXPathContextPtr context = xmlXPathNewContext(doc);
  for (auto _ : state) {
    xmlXPathObjectPtr result = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(expression), context);
    benchmark::DoNotOptimize(result);
    xmlXPathFreeObject(result);
  }
  xmlXPathFreeContext(context);
}

void WendrelSortByTitle(benchmark::State& state) {
  TXpDocument& doc = WendrelDocument();
  // The 20,000 items are selected once outside the loop; each iteration sorts the same list by the
  // string value of its title child.
  std::unique_ptr<TXpNodeList> items = SelectNodes(doc, u"/rss/channel/item");
  TXpSortKeyDefinitions definitions;
  TXpSortKeyDefinition& key = definitions.Add();
  key.Select = u"title";
  for (auto _ : state) {
    std::unique_ptr<TXpNodeList> sorted = TXpNodeSorter().Sort(items.get(), definitions);
    benchmark::DoNotOptimize(sorted->GetLength());
  }
}

// libxml2 has no sort of its own: its XPath selects the keys and std::stable_sort orders them.
void LibXml2SortByTitle(benchmark::State& state) {
  xmlDocPtr doc = LibXml2Document();
  xmlXPathContextPtr context = xmlXPathNewContext(doc);
  xmlXPathObjectPtr items = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>("/rss/channel/item"), context);
  for (auto _ : state) {
    struct Keyed {
      xmlNodePtr node;
      xmlChar* key;
    };
    std::vector<Keyed> keyed;
    for (int i = 0; i < items->nodesetval->nodeNr; ++i) {
      // Setting the context node makes the relative "title" in the next evaluation resolve against
      // this item.
      context->node = items->nodesetval->nodeTab[i];
      xmlXPathObjectPtr title = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>("string(title)"), context);
      // The key is copied because the string object that holds it is freed on the next line.
      keyed.push_back({context->node, xmlStrdup(title->stringval)});
      xmlXPathFreeObject(title);
    }
    // Byte order by strcmp; a stable sort keeps items with equal titles in document order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
      return std::strcmp(reinterpret_cast<const char*>(a.key), reinterpret_cast<const char*>(b.key)) < 0;
    });
    benchmark::DoNotOptimize(keyed.data());
    // Keys are freed inside each iteration, so memory does not grow across iterations.
    for (Keyed& k : keyed) xmlFree(k.key);
  }
  xmlXPathFreeObject(items);
  xmlXPathFreeContext(context);
}

// Shapes that make ordering costly when it walks from the root for each node: a chain 1,000 elements deep
// and 6,000 siblings, each parsed by both libraries from the same text. libxml2 is left out of the wide case:
// it takes about 90 s there (2026-12, Debian 12's 2.9.14), too long for a bench run.
std::string DeepText() {
  std::string text;
  for (int i = 0; i < 1000; ++i) text += "<d>";
  for (int i = 0; i < 1000; ++i) text += "</d>";
  return text;
}

std::string WideText() {
  std::string text = "<r>";
  // Empty siblings under one root.
  for (int i = 0; i < 6000; ++i) text += "<e/>";
  return text + "</r>";
}

void WendrelShapeNumber(benchmark::State& state, std::string (*shape)(), const char16_t* expression) {
  const std::string text = shape();
  TXpObjModel model;
  // Parsed once per benchmark, before timing starts.
  model.LoadMemory(text.data(), text.size());
  for (auto _ : state) benchmark::DoNotOptimize(SelectNumber(model.Document(), expression));
}

void LibXml2ShapeEval(benchmark::State& state, std::string (*shape)(), const char* expression) {
  const std::string text = shape();
  xmlDocPtr doc =
      xmlReadMemory(text.data(), static_cast<int>(text.size()), "shape.xml", nullptr, XML_PARSE_NONET | XML_PARSE_HUGE);
  xmlXPathContextPtr context = xmlXPathNewContext(doc);
  for (auto _ : state) {
    xmlXPathObjectPtr result = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(expression), context);
    benchmark::DoNotOptimize(result);
    xmlXPathFreeObject(result);
  }
  xmlXPathFreeContext(context);
  xmlFreeDoc(doc);
}

BENCHMARK_CAPTURE(WendrelShapeNumber, DeepDescendants, DeepText, u"count(//*//*)")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LibXml2ShapeEval, DeepDescendants, DeepText, "count(//*//*)")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WendrelShapeNumber, WideFollowingPreceding, WideText, u"count(//*/following::*/preceding::*)")
    ->Unit(benchmark::kMillisecond);
// Each expression is registered under the same capture name for both libraries, so their lines sit
// side by side.
BENCHMARK_CAPTURE(WendrelNodes, ContainsTitle, u"//item[contains(title,'9')]")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LibXml2Eval, ContainsTitle, "//item[contains(title,'9')]")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WendrelNumber, CountAll, u"count(//*)")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LibXml2Eval, CountAll, "count(//*)")->Unit(benchmark::kMillisecond);
// last() is 20,000 here, so the predicate selects item 19,995 and then its title.
BENCHMARK_CAPTURE(WendrelNodes, PositionalPredicate, u"/rss/channel/item[last() - 5]/title")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LibXml2Eval, PositionalPredicate, "/rss/channel/item[last() - 5]/title")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(WendrelSortByTitle)->Unit(benchmark::kMillisecond);
BENCHMARK(LibXml2SortByTitle)->Unit(benchmark::kMillisecond);

}  // namespace
