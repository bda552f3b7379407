// The W3C XML Conformance Test Suite: every not-wf case refused, every valid and invalid case
// accepted (the parser does not validate), and where the catalogue names an output, the document
// written in canonical form matches it. Cases on the list of known departures are reported, not failed; one
// that passes again fails the test until it leaves the list.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_data.h"
#include "xml/parser.h"
#include "xml/utf8_text.h"

namespace wendrel::xml {
namespace {

namespace fs = std::filesystem;

// One catalogue TEST entry: id and type as catalogued, with uri and output joined to every
// enclosing xml:base so both are relative to the suite folder; output stays empty when the entry
// names none.
struct Case {
  std::string id;
  std::string type;
  std::string uri;
  std::string output;
};

const fs::path kSuiteArchive = fs::path(WENDREL_TESTDATA) / "xmlconf/xmlts20130923.zip";

// Unpacks the suite archive into the build tree once. The marker file is written only after a
// successful extraction and lets later runs skip the work. A failed extraction returns an empty
// path, which the caller asserts on.
fs::path UnpackSuite() {
  const fs::path dir = fs::path(WENDREL_BUILD_DIR) / "xmlconf-suite";
  const fs::path marker = dir / "unpacked";
  if (!fs::exists(marker)) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string command =
        "cd '" + dir.string() + "' && '" CMAKE_COMMAND "' -E tar xf '" + kSuiteArchive.string() + "'";
    if (std::system(command.c_str()) != 0) return {};
    std::ofstream(marker) << "ok\n";
  }
  return dir / "xmlconf";
}

// Keeps XML 1.0 cases of the three known types and drops XML 1.1 and namespace recommendations and
// version 1.1 entries; a missing attribute reads as the empty string through get.
bool Selected(const std::map<std::string, std::string>& attributes) {
  auto get = [&](const char* name) {
    const auto found = attributes.find(name);
    return found == attributes.end() ? std::string() : found->second;
  };
  const std::string recommendation = get("RECOMMENDATION");
  if (recommendation.rfind("XML1.1", 0) == 0 || recommendation.rfind("NS", 0) == 0) return false;
  if (get("VERSION") == "1.1") return false;
  const std::string edition = get("EDITION");
  // Names follow the Second Edition: cases written for the Fifth Edition alone are left out.
  if (!edition.empty() && edition.find('1') == std::string::npos) return false;
  const std::string type = get("TYPE");
  return type == "valid" || type == "invalid" || type == "not-wf";
}

// Reads the catalogue (itself through the parser: its sub-catalogues are external entities).
std::vector<Case> ReadCatalogue(const fs::path& suite) {
  std::vector<Case> cases;
  std::vector<std::string> bases;
  std::map<std::string, std::string> attributes;
  TXpParser parser;
  parser.LoadExternalEntities = true;
  // The handlers gather attributes into the map, and the start of the element reads and then
  // clears them, so each TEST sees only its own attributes.
  parser.OnAttribute = [&](TXpParser&, const std::u16string& n, const std::u16string& v, bool) {
    attributes[XpToUtf8(n)] = XpToUtf8(v);
  };
  parser.OnStartElement = [&](TXpParser&, const std::u16string& name) {
    // Each element's base is its parent's base with its own xml:base appended as text, pushed here
    // and popped at its end, so a TEST gets the bases of all its ancestors joined.
    std::string base = bases.empty() ? std::string() : bases.back();
    if (auto found = attributes.find("xml:base"); found != attributes.end()) base += found->second;
    bases.push_back(base);
    if (name == u"TEST" && Selected(attributes)) {
      Case test{attributes["ID"], attributes["TYPE"], base + attributes["URI"], ""};
      if (attributes.count("OUTPUT") != 0) test.output = base + attributes["OUTPUT"];
      cases.push_back(test);
    }
    attributes.clear();
  };
  parser.OnEndElement = [&](TXpParser&, const std::u16string&) { bases.pop_back(); };
  if (!parser.ParseDataSource(XpFromUtf8((suite / "xmlconf.xml").string()))) {
    ADD_FAILURE() << "catalogue: " << XpToUtf8(parser.Errors().front());
  }
  return cases;
}

// Reads one departure id per line, drops anything after # and removes spaces and tabs, so comment
// and blank lines add nothing; a file that cannot be opened gives an empty set.
std::set<std::string> ReadDepartures() {
  std::set<std::string> ids;
  std::ifstream file(WENDREL_TEST_SOURCE_DIR "/data/xmlconf_departures.txt");
  std::string line;
  while (std::getline(file, line)) {
    line = line.substr(0, line.find('#'));
    line.erase(std::remove_if(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t'; }), line.end());
    if (!line.empty()) ids.insert(line);
  }
  return ids;
}

// James Clark's canonical form: no declarations, attributes sorted, special characters escaped.
class CanonicalWriter {
 public:
  // Sets its handlers on the given parser, replacing any already there, and builds the canonical
  // text in out as parsing proceeds; handlers set later on that parser would replace these.
  explicit CanonicalWriter(TXpParser& parser) {
    parser.OnAttribute = [this](TXpParser&, const std::u16string& n, const std::u16string& v, bool) {
      attributes_.emplace_back(n, v);
    };
    parser.OnStartElement = [this](TXpParser&, const std::u16string& name) {
      // Attributes are sorted by name, then value, before the tag is written, and the list is
      // cleared for the next element.
      std::sort(attributes_.begin(), attributes_.end());
      out += u"<" + name;
      for (const auto& [n, v] : attributes_) out += u" " + n + u"=\"" + Escaped(v) + u"\"";
      out += u">";
      attributes_.clear();
    };
    parser.OnEndElement = [this](TXpParser&, const std::u16string& name) { out += u"</" + name + u">"; };
    // Character data, CDATA and ignorable white space are all written as escaped text, so CDATA
    // markers never reach the output.
    auto text = [this](TXpParser&, const std::u16string& v) { out += Escaped(v); };
    parser.OnCharData = text;
    parser.OnCDATASection = text;
    parser.OnIgnorableWhitespace = text;
    parser.OnProcessingInstruction = [this](TXpParser&, const std::u16string& n, const std::u16string& v) {
      if (n != u"xml") out += u"<?" + n + u" " + v + u"?>";
    };
    // Declared notations make the second canonical form: a DOCTYPE that lists them, sorted.
    parser.OnDTDNotation = [this](TXpParser&, const std::u16string& n, const std::u16string& p,
                                  const std::u16string& s) {
      std::u16string line = u"<!NOTATION " + n;
      // A public id carries its system id only when one is given; without a public id, the SYSTEM
      // form is written even when the system id is empty.
      if (!p.empty()) {
        line += u" PUBLIC '" + p + u"'";
        if (!s.empty()) line += u" '" + s + u"'";
      } else {
        line += u" SYSTEM '" + s + u"'";
      }
      notations_.push_back(line + u">\n");
    };
    parser.OnDocTypeDecl = [this](TXpParser&, const std::u16string& name, const std::u16string&,
                                  const std::u16string&) {
      // Without declared notations no DOCTYPE is written, giving the first canonical form; this
      // needs the notations reported before the DOCTYPE event.
      if (notations_.empty()) return;
      std::sort(notations_.begin(), notations_.end());
      out += u"<!DOCTYPE " + name + u" [\n";
      for (const auto& line : notations_) out += line;
      out += u"]>\n";
    };
  }
  std::u16string out;

 private:
  static std::u16string Escaped(const std::u16string& text) {
    std::u16string result;
    for (const char16_t c : text) {
      switch (c) {
        case u'&': result += u"&amp;"; break;
        case u'<': result += u"&lt;"; break;
        case u'>': result += u"&gt;"; break;
        case u'"': result += u"&quot;"; break;
        case u'\t': result += u"&#9;"; break;
        case u'\n': result += u"&#10;"; break;
        case u'\r': result += u"&#13;"; break;
        default: result += c;
      }
    }
    return result;
  }
  std::vector<std::pair<std::u16string, std::u16string>> attributes_;
  std::vector<std::u16string> notations_;
};

// Reads the file's bytes unchanged; a file that cannot be opened gives an empty string.
std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

TEST(XmlConformance, SuiteCasesBehaveAsCatalogued) {
  WENDREL_NEED_TEST_DATA(kSuiteArchive);
  const fs::path suite = UnpackSuite();
  ASSERT_FALSE(suite.empty()) << "could not unpack " << kSuiteArchive;
  const std::vector<Case> cases = ReadCatalogue(suite);
  ASSERT_GT(cases.size(), 1000u);
  const std::set<std::string> departures = ReadDepartures();

  std::map<std::string, std::pair<int, int>> counts;  // type -> passed, run
  std::vector<std::string> failures;
  std::set<std::string> departuresMet;
  for (const Case& test : cases) {
    TXpParser parser;
    // Data is kept as parsed because the canonical output is compared exactly, and external
    // entities are loaded because cases may refer to them.
    parser.NormalizeData = false;
    parser.LoadExternalEntities = true;
    CanonicalWriter writer(parser);
    bool accepted = false;
    std::string error;
    try {
      // An exception from the parser counts as a refusal carrying its message, so one case cannot
      // stop the run.
      accepted = parser.ParseDataSource(XpFromUtf8((suite / test.uri).string()));
      if (!accepted) error = XpToUtf8(parser.Errors().front());
    } catch (const std::exception& e) {
      error = e.what();
    }
    std::string problem;
    if (test.type == "not-wf" && accepted) problem = "accepted a document that is not well-formed";
    if (test.type != "not-wf" && !accepted) problem = "refused: " + error;
    // Output is compared only for cases that were accepted, have no problem so far and name an
    // output file, as UTF-8 bytes against that file's bytes.
    if (problem.empty() && accepted && !test.output.empty()) {
      const std::string expected = ReadFile(suite / test.output);
      const std::string actual = XpToUtf8(writer.out);
      if (expected != actual) problem = "output differs\n  expected: " + expected + "\n  actual:   " + actual;
    }
    auto& [passed, run] = counts[test.type];
    ++run;
    if (problem.empty()) {
      ++passed;
      // The list only shrinks: a departure that passes again is taken off it.
      if (departures.count(test.id) != 0)
        failures.push_back(test.id + " passes now: drop it from data/xmlconf_departures.txt");
    } else if (departures.count(test.id) != 0) {
      departuresMet.insert(test.id);
    } else {
      failures.push_back(test.id + " (" + test.type + ", " + test.uri + "): " + problem);
    }
  }
  // Totals per type and the departures met go to standard output for the log; failures are added
  // only after all cases have run.
  for (const auto& [type, count] : counts) {
    std::cout << "xmlconf " << type << ": " << count.first << " of " << count.second << " passed\n";
  }
  std::cout << "xmlconf known departures met: " << departuresMet.size() << " of " << departures.size() << "\n";
  for (const std::string& failure : failures) ADD_FAILURE() << failure;
}

}  // namespace
}  // namespace wendrel::xml
