#pragma once

#include <stdexcept>
#include <string>

namespace wendrel::net {

// Every failure of the socket layer that is raised rather than reported to OnError.
class ESocketException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The fixed English text for a WinSock error number ("Not a WinSock error" for any other number).
std::string WSocketErrorDesc(int error);

}  // namespace wendrel::net
