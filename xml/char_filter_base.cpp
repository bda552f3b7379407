#include "xml/char_filters.h"

#include <algorithm>

namespace wendrel::xml {

TXpBaseCharFilter::TXpBaseCharFilter(TStream& stream, std::int32_t bufferSize, std::int32_t minimumBufferSize,
                                     std::vector<std::uint8_t>* lentBuffer)
    : stream_(stream),
      buffer_(lentBuffer != nullptr ? *lentBuffer : ownBuffer_),
      startPos_(stream.Position()),
      streamSize_(stream.Size()) {
  // A lent buffer keeps its capacity: only a larger size than it ever had allocates.
  buffer_.resize(static_cast<std::size_t>(std::max(bufferSize, minimumBufferSize)));
}

}  // namespace wendrel::xml
