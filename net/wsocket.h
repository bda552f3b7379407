#pragma once

#include "net/custom_wsocket.h"

namespace wendrel::net {

// The socket the rest of the system uses: everything of TCustomWSocket, published.
class TWSocket : public TCustomWSocket {
 public:
  TWSocket() = default;
};

}  // namespace wendrel::net
