/*
 * Checks the message table and its formatter. XpMessage must give the exact text for a numeric id,
 * or an empty string for an id outside the table. Named MessageId values must give the same texts
 * as their numbers, and XpFormat must fill %s and %d placeholders from an argument list in order.
 */
#include "xml/messages.h"

#include <gtest/gtest.h>

namespace wendrel::xml {
namespace {

TEST(Messages, TextsAreExactIncludingTrailingBlanksAndQuotes) {
  struct Case {
    int id;
    std::u16string_view text;
  } cases[] = {
      {65200, u"String %s cannot be converted into a valid number."},
      {65207, u"Invalid (big-endian) UTF-16 character encoding"},
      {65209, u"Badly formed UTF-8 character in stream"},
      {65216, u"Invalid PublicID character: "},
      {65236, u"Expected \" or '"},
      {65245, u"Invalid characters in element's character data: "},
      {65253, u"File: %s. Line: %d Col: %d Error: %s"},
      {65257, u"System identifier missing "},
      {65273, u"Cannot open WININET, Microsoft IE required"},
      {65279, u"Unable to open Internet"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(XpMessage(c.id), c.text) << "id " << c.id;
  }
}

TEST(Messages, TableCoversItsThreeRangesAndNothingElse) {
  for (int id = 65190; id < 65290; ++id) {
    // The table holds 65200–65212, 65216–65263 and 65273–65279, and the loop runs from ten below
    // the first to ten past the last, so both gaps and both outer edges must come back empty.
    const bool inTable = (id >= 65200 && id <= 65212) || (id >= 65216 && id <= 65263) || (id >= 65273 && id <= 65279);
    EXPECT_EQ(!XpMessage(id).empty(), inTable) << "id " << id;
  }
}

TEST(Messages, NamedIdsMatchTheirNumbers) {
  EXPECT_EQ(XpMessage(MessageId::InvalidUtf16LE), XpMessage(65208));
  EXPECT_EQ(XpMessage(MessageId::MismatchedEndTag), u"Mismatched end tag: ");
  EXPECT_EQ(XpMessage(MessageId::CannotOpenInternet), XpMessage(65279));
}

TEST(Messages, FormatFillsPlaceholdersInOrder) {
  EXPECT_EQ(XpFormat(MessageId::ErrorListLine, {u"a.xml", 3, 14, u"Invalid comment text"}),
            u"File: a.xml. Line: 3 Col: 14 Error: Invalid comment text");
  EXPECT_EQ(XpFormat(MessageId::IllegalCharInReference, {u"&#0;", 0}), u"Illegal character in reference: &#0; (0)");
  // A doubled %% yields one %, a placeholder with no argument left yields nothing, and a lone
  // trailing % is copied as is.
  EXPECT_EQ(XpFormat(u"100%% of %s", {u"x"}), u"100% of x");
  EXPECT_EQ(XpFormat(u"%s and %s", {u"one"}), u"one and ");
  EXPECT_EQ(XpFormat(u"%d", {-2147483648LL}), u"-2147483648");
  EXPECT_EQ(XpFormat(u"trailing %", {}), u"trailing %");
}

}  // namespace
}  // namespace wendrel::xml
