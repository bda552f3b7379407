#include "xml/char_filters.h"

#include <algorithm>

namespace wendrel::xml {

TXpBaseCharFilter::TXpBaseCharFilter(TStream& stream, std::int32_t bufferSize,
                                     std::int32_t minimumBufferSize)
    : stream_(stream),
      buffer_(static_cast<std::size_t>(std::max(bufferSize, minimumBufferSize))),
      startPos_(stream.Position()),
      streamSize_(stream.Size()) {}

}  // namespace wendrel::xml
