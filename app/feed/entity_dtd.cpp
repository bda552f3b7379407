/*
 * Keeps one table of Latin-1 entity names, in which a name's index plus 160 is its character code.
 * DTDList, DeclaredEntityCharacter and RefersToDtdEntity all read that same table, so its order is
 * the mapping.
 */
#include "app/feed/entity_dtd.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace wendrel::app {
namespace {

// The HTML 4 Latin-1 entity names for the codes 160 to 255, in code order.
constexpr int kFirstLatin1Entity = 160;
// Position is code minus 160, so inserting, removing or reordering a name shifts every character
// after it.
constexpr std::array<std::string_view, 96> kLatin1EntityNames = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",   "ordf",
    "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",
    "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave",
    "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",
    "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",
    "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute",
    "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave",
    "iacute", "icirc",  "iuml",   "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide",
    "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};
// Names are padded to this width so the quoted values line up. The longest name has six letters,
// so at least one space always follows.
constexpr std::size_t kEntityNameWidth = 7;

}  // namespace

std::string DTDList() {
  // Each entity line reads like <!ENTITY nbsp   "&#160;"> with CR LF after it.
  std::string dtd = "<!DOCTYPE xsl:stylesheet[\r\n";
  int code = kFirstLatin1Entity;
  for (std::string_view name : kLatin1EntityNames) {
    dtd += "<!ENTITY ";
    dtd += name;
    dtd.append(kEntityNameWidth - name.size(), ' ');
    dtd += "\"&#" + std::to_string(code++) + ";\">\r\n";
  }
  dtd += "]>\r\n";
  return dtd;
}

char32_t DeclaredEntityCharacter(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, char32_t>, 5> kXmlEntities = {
      {{"amp", U'&'}, {"lt", U'<'}, {"gt", U'>'}, {"quot", U'"'}, {"apos", U'\''}}};
  // The five XML names are checked before the table. 0 can mark an unknown name because every
  // listed character is nonzero.
  for (const auto& [known, character] : kXmlEntities)
    if (known == name) return character;
  const auto latin1 = std::find(kLatin1EntityNames.begin(), kLatin1EntityNames.end(), name);
  if (latin1 == kLatin1EntityNames.end()) return 0;
  // "copy" sits at index 9, giving 169.
  return static_cast<char32_t>(kFirstLatin1Entity + (latin1 - kLatin1EntityNames.begin()));
}

bool IsDeclaredEntity(std::string_view name) { return DeclaredEntityCharacter(name) != 0; }

bool RefersToDtdEntity(std::string_view markup) {
  for (std::size_t at = markup.find('&'); at != std::string_view::npos; at = markup.find('&', at + 1)) {
    const std::size_t end = markup.find(';', at);
    // Once an '&' has no ';' after it, no later '&' can have one either, so the scan stops.
    if (end == std::string_view::npos) return false;
    const std::string_view name = markup.substr(at + 1, end - at - 1);
    // Only table names need the DTD; "&amp;" and "&#160;" parse without it. The name is everything
    // up to the next ';', so "& x;" yields " x" and matches nothing.
    if (std::find(kLatin1EntityNames.begin(), kLatin1EntityNames.end(), name) != kLatin1EntityNames.end()) return true;
  }
  return false;
}

}  // namespace wendrel::app
