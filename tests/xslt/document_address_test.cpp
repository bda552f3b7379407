/*
 * Tests ResolveDocumentAddress. It takes an href and a base address, converted from UTF-8, and
 * returns one address. A table of href, base and expected rows covers network and local bases. One
 * test checks that an empty or relative base resolves below the process's working folder. Another
 * requires an EXpXSLException whenever an href would reach a local file from a network base.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "xml/utf8_text.h"
#include "xslt/document_address_detail.h"
#include "xslt/xsl_exceptions_detail.h"

namespace wendrel::xslt {
namespace {

// One table row: the href as written, the base it is resolved against, and the address expected
// back. The refusal table leaves Address empty, and it is never compared there.
struct AddressCase {
  const char* Href;
  const char* Base;
  const char* Address;
};

// Converts both inputs from UTF-8, resolves them, and converts the result back, so each row
// compares against plain string literals.
std::string Resolved(const char* href, const char* base) {
  return xml::XpToUtf8(ResolveDocumentAddress(xml::XpFromUtf8(href), xml::XpFromUtf8(base)));
}

TEST(DocumentAddress, ResolvesAsAUrlReferenceAgainstTheBase) {
  // Expected rows: ".." stops at the server root; a "?x=1" query is kept while a "#frag" fragment
  // is dropped; a backslash becomes a slash; "%20" decodes to a space in a local path. A "%" or
  // "#" inside a local base is taken literally, as in "/srv/100%/s#1.xsl".
  const AddressCase cases[] = {
      // Network bases keep their scheme, and ".." never climbs above the server's root.
      {"d.xml", "http://h:8080/a/b/s.xsl", "http://h:8080/a/b/d.xml"},
      {"../d.xml", "http://h/a/b/s.xsl", "http://h/a/d.xml"},
      {"../../../../d.xml", "http://h/a/s.xsl", "http://h/d.xml"},
      {"/d.xml", "https://h/a/s.xsl", "https://h/d.xml"},
      {"//other/d.xml", "http://h/a/s.xsl", "http://other/d.xml"},
      {"d.xml?x=1#frag", "http://h/a/s.xsl", "http://h/a/d.xml?x=1"},
      {"./c/./d.xml", "ftp://h/a/s.xsl", "ftp://h/a/c/d.xml"},
      {"sub\\d.xml", "http://h/a/s.xsl", "http://h/a/sub/d.xml"},
      {"HTTP://h/x/../d.xml", "/local/s.xsl", "http://h/d.xml"},
      {"http:d.xml", "http://h/a/s.xsl", "http://h/a/d.xml"},
      // Local bases give local paths, one spelling per file.
      {"d.xml", "/srv/a/s.xsl", "/srv/a/d.xml"},
      {"../d.xml", "/srv/a/s.xsl", "/srv/d.xml"},
      {"x/..//./d.xml", "/srv/a/s.xsl", "/srv/a/d.xml"},
      {"my%20d.xml", "/srv/a/s.xsl", "/srv/a/my d.xml"},
      {"file:sub/d.xml", "/srv/a/s.xsl", "/srv/a/sub/d.xml"},
      {"file:///etc/d.xml", "/srv/a/s.xsl", "/etc/d.xml"},
      {"/etc/d.xml", "/srv/a/s.xsl", "/etc/d.xml"},
      {"d.xml", "/srv/100%/s#1.xsl", "/srv/100%/d.xml"},
  };
  // Streams the href and base into the failure message, so a failing row can be told apart from
  // the rest.
  for (const AddressCase& c : cases) EXPECT_EQ(Resolved(c.Href, c.Base), c.Address) << c.Href << " in " << c.Base;
}

TEST(DocumentAddress, WithoutABaseResolvesBelowTheCurrentFolder) {
  // The expectation is built at run time from the working folder, so the test holds wherever it
  // runs. For example, "x/../d.xml" with an empty base collapses to folder + "/d.xml".
  const std::string folder = std::filesystem::current_path().string();
  EXPECT_EQ(Resolved("x/../d.xml", ""), folder + "/d.xml");
  // A relative base is first placed below the working folder, so "sheets/s.xsl" puts d.xml in
  // folder/sheets.
  EXPECT_EQ(Resolved("d.xml", "sheets/s.xsl"), folder + "/sheets/d.xml");
}

TEST(DocumentAddress, ANetworkDocumentNeverLeadsToALocalFile) {
  // Local files are refused both by scheme ("file:", including the "jar:file:" nesting) and by
  // drive-letter paths written with either slash.
  const AddressCase refused[] = {
      {"file:///etc/passwd", "http://h/a/s.xsl", ""}, {"file:/etc/passwd", "https://h/s.xsl", ""},
      {"C:/secret.xml", "http://h/s.xsl", ""},        {"c:\\secret.xml", "ftp://h/s.xsl", ""},
      {"jar:file:///x!/y", "http://h/s.xsl", ""},
  };
  for (const AddressCase& c : refused) {
    try {
      Resolved(c.Href, c.Base);
      // Reached only when resolution returned instead of throwing, which counts as a failure for
      // that row.
      ADD_FAILURE() << c.Href << " in " << c.Base << " was not refused";
    } catch (const EXpXSLException& error) {
      // Only this message fragment is checked, so the surrounding wording may change without
      // breaking the test.
      EXPECT_NE(std::string(error.what()).find("may not read local files"), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace wendrel::xslt
