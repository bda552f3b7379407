#pragma once

#include <string>

namespace wendrel::app {

// The internal DTD placed in every normalised feed: it declares the HTML 4 Latin-1 entities
// (&nbsp; to &yuml;) so that feeds using them still parse. Lines end in CR LF.
std::string DTDList();

}  // namespace wendrel::app
