#pragma once

#include <string>

namespace wendrel::xml {

// Base of the library's components (parser, document model, XSLT processor).
class TXpComponent {
 public:
  virtual ~TXpComponent() = default;

  // The library version, "2.5300". Assigning is accepted and ignored.
  std::u16string Version() const;
  void SetVersion(const std::u16string& value);
};

}  // namespace wendrel::xml
