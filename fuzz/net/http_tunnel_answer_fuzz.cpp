// A proxy's answer to CONNECT from strangers' bytes: never reads past them, never opens a tunnel
// without a 2xx status line, and never accepts more than the limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "net/http_tunnel_answer_detail.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using wendrel::net::HttpTunnelAnswer;
  const std::string_view received(reinterpret_cast<const char*>(data), size);
  const HttpTunnelAnswer answer = wendrel::net::ReadHttpTunnelAnswer(received);
  if (answer.headerBytes > received.size() || answer.headerBytes > wendrel::net::kMaxTunnelAnswer) std::abort();
  if (answer.result == HttpTunnelAnswer::Result::Opened && answer.statusLine.compare(9, 1, "2") != 0) std::abort();
  return 0;
}
