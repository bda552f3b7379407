// Coded bodies come from strangers: any bytes under any chain of codings must decode or fail with a
// reason, without a crash, a hang or a leak, and the same bytes must decode the same whether they come in
// one block or in many.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/store/body_decoder.h"

namespace {

// What a fuzzer's first byte picks: the codings in the order they were applied.
const std::vector<std::string> kChains[] = {
    {"chunked"}, {"gzip"}, {"deflate"}, {"gzip", "chunked"}, {"deflate", "gzip"}, {"gzip", "gzip", "chunked"},
};
// Output beyond this is not needed to find a fault: the sink stops the decoding.
constexpr std::size_t kMaxOutputBytes = 4 << 20;

struct Result {
  std::string output;
  bool going = true;
  std::string failure;
  bool ended = false;
  bool operator==(const Result&) const = default;
};

Result Decode(const std::vector<std::string>& chain, std::string_view body, std::size_t block) {
  Result result;
  std::string why;
  auto decoder = wendrel::app::BodyDecoder::For(chain, why);
  if (!decoder) std::abort();
  const auto sink = [&result](std::string_view piece) {
    result.output.append(piece);
    return result.output.size() <= kMaxOutputBytes;
  };
  for (std::size_t at = 0; at < body.size() && result.going; at += block)
    result.going = decoder->Decode(body.substr(at, block), sink);
  result.failure = decoder->failure();
  result.ended = decoder->Ended();
  if (result.going && !result.failure.empty()) std::abort();
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::vector<std::string>& chain = kChains[data[0] % std::size(kChains)];
  const std::size_t block = data[1] % 64 + 1;
  const std::string_view body(reinterpret_cast<const char*>(data) + 2, size - 2);
  const Result whole = Decode(chain, body, body.size() + 1);
  // A decoding that the sink stopped may stop at another piece; only whole decodings are compared.
  if (whole.output.size() > kMaxOutputBytes) return 0;
  if (!(Decode(chain, body, block) == whole)) std::abort();
  return 0;
}
