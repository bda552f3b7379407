#pragma once

#include <string>
#include <string_view>

namespace wendrel::app {

// Addresses as feeds give them: relative references resolved against the feed's own address.

// The reference resolved against base (an absolute address) as a browser resolves a link: "post.html",
// "/2026/12/post", "//cdn.example/x.mp3", "?page=2" and "#top" become absolute. Tabs, CR and LF inside
// and blanks and control characters around the reference are dropped first. An absolute reference is
// returned with its scheme in lower case; a relative one is returned as it stands when base is not
// absolute.
std::string ResolveUrl(std::string_view base, std::string_view reference);

// True for an absolute http or https address with a host.
bool IsWebAddress(std::string_view url);

// The reference resolved against base when that gives an http or https address; empty otherwise, so that
// no "javascript:", "data:" or "file:" link and no link to a local file is ever kept.
std::string WebAddress(std::string_view base, std::string_view reference);

// True when the text begins with a scheme ("mailto:", "javascript:"); false for a relative reference.
bool HasUrlScheme(std::string_view url);

}  // namespace wendrel::app
