#pragma once

#include "net/line_wsocket_detail.h"

namespace wendrel::net {

// The socket the rest of the system uses: everything of TCustomWSocket with SOCKS, line mode and
// waiting, published.
class TWSocket : public TCustomSyncWSocket {
 public:
  using TCustomSyncWSocket::TCustomSyncWSocket;
};

}  // namespace wendrel::net
