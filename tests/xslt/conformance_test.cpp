// Runs the XSLT conformance cases and compares each result with its gold file, by the output method of the
// filter the processor ended with: text results as text, XML results after parsing both sides, HTML results
// after normalising both sides. Cases known to depart are listed, with the reason, in
// data/conformance_departures.txt; one that passes again fails the test until it leaves the list.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

#include "output/filter_html.h"
#include "output/register.h"
#include "tests/support/test_data.h"
#include "xml/attribute.h"
#include "xml/character_data.h"
#include "xml/named_node_map.h"
#include "xml/obj_model.h"
#include "xml/streams.h"
#include "xml/utf8_text.h"
#include "xslt/filter_xml.h"
#include "xslt/xsl_processor.h"

namespace wendrel::xslt {
namespace {

namespace fs = std::filesystem;

const fs::path kRoot = fs::path(WENDREL_TESTDATA) / "xslt-conf";

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// "name  # reason" lines; the names of the cases expected to fail.
std::set<std::string> KnownDepartures() {
  std::set<std::string> names;
  const fs::path list = fs::path(WENDREL_TEST_SOURCE_DIR) / "data/conformance_departures.txt";
  EXPECT_TRUE(fs::exists(list)) << list;
  std::istringstream lines(ReadFile(list));
  for (std::string line; std::getline(lines, line);) {
    line = line.substr(0, line.find('#'));
    line.erase(
        std::remove_if(line.begin(), line.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); }),
        line.end());
    if (!line.empty()) names.insert(line);
  }
  return names;
}

// HTML as a comparable string: no white space, references to characters beyond ASCII (numeric or &nbsp;) as
// the characters (in UTF-8), "&gt;" as ">", and, unless keepCharset, the charset that the META tag names left out (a
// sheet that names no encoding leaves the choice to the processor).
std::string ComparableHtml(const std::string& html, bool keepCharset) {
  std::string out;
  for (std::size_t i = 0; i < html.size(); ++i) {
    const char c = html[i];
    if (std::isspace(static_cast<unsigned char>(c))) continue;
    if (c == '&' && i + 2 < html.size() && html[i + 1] == '#') {
      const bool hex = html[i + 2] == 'x' || html[i + 2] == 'X';
      const std::size_t digits = i + (hex ? 3 : 2);
      const std::size_t end = html.find(';', digits);
      if (end != std::string::npos && end > digits && end - digits < 8) {
        const unsigned long code = std::stoul(html.substr(digits, end - digits), nullptr, hex ? 16 : 10);
        if (code > 127) {
          std::u16string character;
          if (code < 0x10000) {
            character.push_back(static_cast<char16_t>(code));
          } else {
            character.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
            character.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
          }
          out += xml::XpToUtf8(character);
          i = end;
          continue;
        }
      }
    }
    if (html.compare(i, 6, "&nbsp;") == 0) {  // the one named reference the gold files use
      out += "\u00A0";
      i += 5;
      continue;
    }
    if (html.compare(i, 4, "&gt;") == 0) {
      out += '>';
      i += 3;
      continue;
    }
    out += c;
  }
  if (!keepCharset)
    for (std::size_t at = out.find("charset="); at != std::string::npos; at = out.find("charset=", at + 1))
      out.erase(at + 8, out.find('"', at) - at - 8);
  return out;
}

// A gold file's text in UTF-8; files that are no valid UTF-8 are read as ISO-8859-1.
std::string GoldAsUtf8(const std::string& bytes) {
  const std::u16string decoded = xml::XpFromUtf8(bytes);
  if (xml::XpToUtf8(decoded) == bytes) return bytes;
  std::string out;
  for (const char c : bytes) out += xml::XpToUtf8(std::u16string(1, static_cast<unsigned char>(c)));
  return out;
}

// The namespace URI a prefix ("" for the default namespace) is bound to at node, read from the "xmlns"
// attributes of node and its ancestors, so that an undeclaration (xmlns="") counts.
std::string NamespaceOf(const xml::TXpNode* node, const std::u16string& prefix) {
  if (prefix == u"xml") return "http://www.w3.org/XML/1998/namespace";
  const std::u16string declaration = prefix.empty() ? u"xmlns" : u"xmlns:" + prefix;
  for (; node && node->NodeType() == xml::ELEMENT_NODE; node = node->ParentNode())
    if (const xml::TXpNamedNodeMap* map = node->Attributes())
      if (const xml::TXpNode* attr = map->GetNamedItem(declaration)) return xml::XpToUtf8(attr->NodeValue());
  return "";
}

// The expanded name of an element or attribute of element: "{uri}local", or the local name alone when it is
// in no namespace. The prefix is left out: which prefix a result uses is the processor's choice.
std::string ExpandedName(const xml::TXpNode& element, const xml::TXpNode& named, bool isAttribute) {
  const std::u16string prefix = named.GetPrefix();
  const std::string local = xml::XpToUtf8(named.GetLocalName());
  if (isAttribute && prefix.empty()) return local;
  const std::string uri = NamespaceOf(&element, prefix);
  return uri.empty() ? local : "{" + uri + "}" + local;
}

// A canonical form of a parsed tree: whitespace-only text dropped, names expanded, attributes sorted,
// namespace declarations left out (processors differ in where they put them).
void Canonical(const xml::TXpNode& node, std::string& out) {
  switch (node.NodeType()) {
    case xml::ELEMENT_NODE: {
      const std::string name = ExpandedName(node, node, false);
      out += "<" + name;
      std::map<std::string, std::string> attrs;
      if (const xml::TXpNamedNodeMap* map = node.Attributes())
        for (int32_t i = 0; i < map->GetLength(); ++i) {
          const xml::TXpNode& attr = *map->Item(i);
          if (attr.NodeName() == u"xmlns" || attr.GetPrefix() == u"xmlns") continue;
          attrs[ExpandedName(node, attr, true)] = xml::XpToUtf8(attr.NodeValue());
        }
      for (const auto& [attrName, value] : attrs) out += " " + attrName + "=\"" + value + "\"";
      out += ">";
      for (const auto& child : node.ChildNodes()) Canonical(*child, out);
      out += "</" + name + ">";
      break;
    }
    case xml::TEXT_NODE:
    case xml::CDATA_SECTION_NODE:
      if (!static_cast<const xml::TXpText&>(node).IsWhitespace()) out += xml::XpToUtf8(node.NodeValue());
      break;
    case xml::COMMENT_NODE: out += "<!--" + xml::XpToUtf8(node.NodeValue()) + "-->"; break;
    case xml::PROCESSING_INSTRUCTION_NODE:
      if (node.NodeName() == u"xml") break;  // the XML declaration
      out += "<?" + xml::XpToUtf8(node.NodeName()) + " " + xml::XpToUtf8(node.NodeValue()) + "?>";
      break;
    case xml::DOCUMENT_NODE:
      for (const auto& child : node.ChildNodes()) Canonical(*child, out);
      break;
    default: break;
  }
}

// Parses encoded bytes as a document (the encoding found as the parser finds it); false when they are not
// well-formed.
bool CanonicalXml(const std::string& bytes, std::string& out) {
  xml::TXpObjModel model;
  model.NormalizeData = false;
  if (!model.LoadMemory(bytes.data(), bytes.size())) return false;
  model.Document().Normalize(false);
  Canonical(model.Document(), out);
  return true;
}

// The bytes a filter writes to a stream, as the reader saves a result.
template <typename Filter>
std::string SavedBytes(Filter& filter) {
  xml::TMemoryStream stream;
  if (!filter.SaveToStream(stream)) return "";
  return std::string(reinterpret_cast<const char*>(stream.Memory()), static_cast<std::size_t>(stream.Size()));
}

std::string StripDeclaration(std::string text) {
  if (text.rfind("<?xml", 0) == 0) text = text.substr(std::min(text.size(), text.find("?>") + 2));
  return text;
}

std::string Trim(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

struct Outcome {
  bool Passed = false;
  std::string Detail;
  bool Html = false;  // compared as HTML
};

Outcome RunCase(const fs::path& style, const fs::path& source, const fs::path& gold) {
  const std::string styleText = ReadFile(style);
  xml::TXpObjModel sourceModel;
  sourceModel.NormalizeData = false;
  sourceModel.SetLoadExternalEntities(true);
  TXpFilterXML filter;
  filter.SetFormattedOutput(false);
  TXpXSLProcessor processor;
  processor.XmlObjModel = &sourceModel;
  processor.SetFilter(&filter);
  processor.OverrideFilter = true;
  processor.SetLoadExternalEntities(true);
  std::u16string actual;
  try {
    if (!sourceModel.LoadDataSource(xml::XpFromUtf8(source.string()))) return {false, "source does not load"};
    processor.SetStyleURL(xml::XpFromUtf8(style.string()));
    if (!processor.ApplyStyle()) return {false, "error: " + xml::XpToUtf8(processor.Errors().front())};
  } catch (const std::exception& error) {
    return {false, std::string("exception: ") + error.what()};
  }
  const std::string expected = ReadFile(gold);
  if (auto* html = dynamic_cast<output::TXpFilterHTML*>(processor.Filter())) {
    std::string got;
    try {
      got = xml::XpToUtf8(html->HTMLText());
    } catch (const std::exception& error) {
      return {false, std::string("exception: ") + error.what()};
    }
    const bool namesEncoding = styleText.find("encoding=") != std::string::npos;
    if (ComparableHtml(got, namesEncoding) == ComparableHtml(GoldAsUtf8(expected), namesEncoding))
      return {true, "", true};
    return {false, "HTML differs\nexpected: " + GoldAsUtf8(expected) + "\nactual:   " + got, true};
  }
  auto* text = dynamic_cast<TXpFilterText*>(processor.Filter());
  auto* xmlFilter = dynamic_cast<TXpFilterXML*>(processor.Filter());
  if (!xmlFilter) {
    // A gold file in UTF-8 is compared with the text; one in another encoding with the bytes written.
    const std::string got = text ? xml::XpToUtf8(text->GetText()) : "";
    if (Trim(got) == Trim(expected)) return {true, ""};
    if (text && Trim(SavedBytes(*text)) == Trim(expected)) return {true, ""};
    return {false, "text differs\nexpected: " + expected + "\nactual:   " + got};
  }
  const std::u16string markup = xmlFilter->GetResultText();
  std::string expectedCanonical, actualCanonical;
  if (!CanonicalXml(expected, expectedCanonical)) {
    // A gold file that is not a document (text, several elements) is compared by its text, without white space
    // and with ">" and its escaped form taken as one (serialisers differ in escaping it).
    const std::string got = StripDeclaration(xml::XpToUtf8(markup));
    const std::string want = StripDeclaration(expected);
    auto comparable = [](const std::string& written) {
      std::string out;
      for (char c : written)
        if (!std::isspace(static_cast<unsigned char>(c))) out.push_back(c);
      for (std::size_t at = out.find("&gt;"); at != std::string::npos; at = out.find("&gt;", at + 1))
        out.replace(at, 4, ">");
      return out;
    };
    const std::string a = comparable(got), b = comparable(want);
    if (a == b || a == "<root>" + b + "</root>") return {true, ""};
    return {false, "differs\nexpected: " + want + "\nactual:   " + got};
  }
  if (!CanonicalXml(SavedBytes(*xmlFilter), actualCanonical))
    actualCanonical = "not well-formed: " + xml::XpToUtf8(markup);
  // The XML filter puts text written before the first element (here only layout) into a "root" element.
  if (expectedCanonical != actualCanonical && actualCanonical.rfind("<root>", 0) == 0 && actualCanonical.size() >= 13 &&
      actualCanonical.compare(actualCanonical.size() - 7, 7, "</root>") == 0)
    actualCanonical = actualCanonical.substr(6, actualCanonical.size() - 13);
  if (expectedCanonical == actualCanonical) return {true, ""};
  return {false, "XML differs\nexpected: " + expectedCanonical + "\nactual:   " + actualCanonical};
}

TEST(XsltConformance, CasesMatchTheirGoldFiles) {
  WENDREL_NEED_TEST_DATA(kRoot / "conf");
  output::XpRegisterOutput();
  const std::set<std::string> departures = KnownDepartures();
  std::map<std::string, std::pair<int, int>> perCategory;  // passed, run
  std::vector<std::string> unexpected, nowPassing, html;
  for (const auto& categoryDir : fs::directory_iterator(kRoot / "conf")) {
    const std::string category = categoryDir.path().filename().string();
    std::vector<fs::path> styles;
    for (const auto& entry : fs::directory_iterator(categoryDir.path()))
      if (entry.path().extension() == ".xsl") styles.push_back(entry.path());
    std::sort(styles.begin(), styles.end());
    for (const fs::path& style : styles) {
      const std::string name = category + "/" + style.stem().string();
      const fs::path source = fs::path(style).replace_extension(".xml");
      const fs::path gold = kRoot / "gold" / category / (style.stem().string() + ".out");
      if (!fs::exists(source) || !fs::exists(gold)) continue;
      const Outcome outcome = RunCase(style, source, gold);
      if (outcome.Html) html.push_back(name);
      auto& [passed, run] = perCategory[category];
      ++run;
      if (outcome.Passed) ++passed;
      const bool known = departures.count(name) > 0;
      if (!outcome.Passed && !known) unexpected.push_back(name + ": " + outcome.Detail);
      if (outcome.Passed && known) nowPassing.push_back(name);
    }
  }
  int passed = 0, run = 0;
  for (const auto& [category, counts] : perCategory) {
    std::cout << category << ": " << counts.first << "/" << counts.second << "\n";
    passed += counts.first;
    run += counts.second;
  }
  std::cout << "total: " << passed << "/" << run << "\n";
  std::cout << "compared as HTML:";
  for (const std::string& name : html) std::cout << " " << name;
  std::cout << "\n";
  EXPECT_GT(run, 0) << testsupport::MissingTestData(kRoot / "conf");
  // The list only shrinks: a departure that passes again is taken off it.
  for (const std::string& name : nowPassing)
    ADD_FAILURE() << name << " passes now: drop it from data/conformance_departures.txt";
  for (const std::string& failure : unexpected) ADD_FAILURE() << failure;
}

}  // namespace
}  // namespace wendrel::xslt
