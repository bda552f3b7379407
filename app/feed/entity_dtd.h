#pragma once

#include <string>
#include <string_view>

namespace wendrel::app {

// The internal DTD placed in every normalised feed: it declares the HTML 4 Latin-1 entities
// (&nbsp; to &yuml;) so that feeds using them still parse. Lines end in CR LF.
std::string DTDList();

// True when name is an entity the DTD declares or one of the five XML entities (amp, lt, gt, quot,
// apos); names are case-sensitive.
bool IsDeclaredEntity(std::string_view name);
// The character a declared entity stands for; 0 when the name is not declared.
char32_t DeclaredEntityCharacter(std::string_view name);
// Whether markup refers to an entity only the DTD declares, so that it parses only with the DTD.
bool RefersToDtdEntity(std::string_view markup);

}  // namespace wendrel::app
