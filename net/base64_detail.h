#pragma once

#include <string>
#include <string_view>

namespace wendrel::net {

// Standard Base64 alphabet, padded with '=' to a multiple of four characters.
std::string Base64Encode(std::string_view data);

}  // namespace wendrel::net
