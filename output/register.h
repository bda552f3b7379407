#pragma once

namespace wendrel::output {

// Registers the formatting objects (by element name) and the output methods of this layer. Call it once
// before style sheets are loaded; later calls do nothing.
void XpRegisterOutput();

}  // namespace wendrel::output
