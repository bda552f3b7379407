#pragma once

#include <string>

#include "xml/exceptions.h"

namespace wendrel::xslt {

// A failure of the style-sheet engine: compiling patterns, ranking templates, running a style sheet.
class EXpXSLException : public xml::EXpException {
 public:
  using EXpException::EXpException;
};

// A formatting-object result that breaks the structure of an XSL-FO document.
class TXpXSLFOException : public xml::EXpException {
 public:
  using EXpException::EXpException;
};

}  // namespace wendrel::xslt
