#pragma once

#include <string>
#include <string_view>

namespace wendrel::net {

// Splits URL into its parts. Path holds the base on entry (for "./" and "../" forms) and the
// request path (with its query) on return; every other output is cleared first.
void ParseURL(const std::string& URL, std::string& Proto, std::string& User, std::string& Pass, std::string& Host,
              std::string& Port, std::string& Path);

// The port a scheme's servers listen on when the address names none: 443 for "https", else 80.
std::string_view DefaultPort(std::string_view scheme);

// The value of the Host field: the host, and its port when that is not the scheme's default, so that
// a server that builds an address from the field (a redirection, a virtual host) keeps the port.
std::string HostFieldValue(std::string_view scheme, std::string_view host, std::string_view port);

// The name under which a fetched document is known: the last path segment without its query,
// "document.htm" for a folder.
std::string DocNameFromPath(std::string_view path);

// The path as it may stand in a request line: control bytes, blanks and bytes above 126 are
// percent-encoded so they can never break the request text.
std::string EncodeRequestPath(std::string_view path);

// True when a header value holds a byte that would break or forge a header line (CR, LF or
// another control byte; a tab is allowed).
bool HasHeaderControlBytes(std::string_view value);

}  // namespace wendrel::net
