#pragma once

namespace wendrel::xml {

// Base of the library's components (parser, document model, XSLT processor, output filters): what a filter's
// events name as their sender.
class TXpComponent {
 public:
  virtual ~TXpComponent() = default;
};

}  // namespace wendrel::xml
