#pragma once

#include <cstdint>
#include <string>

namespace wendrel::net {

// Name and number conversions of the socket layer. Each raises ESocketException on failure.

// A host name or dotted quad to an IPv4 address in network order.
std::uint32_t WSocketResolveHost(const std::string& host);
// A decimal port or a service name to a port number in host order; never above 65535.
std::uint16_t WSocketResolvePort(const std::string& port, const std::string& proto);
// A protocol number or name ("tcp", "udp") to its number.
int WSocketResolveProto(const std::string& proto);

}  // namespace wendrel::net
