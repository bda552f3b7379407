#include "platform/host_name.h"

#include <idn2.h>

#include <algorithm>

namespace wendrel::platform {

namespace {

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// libidn2's look-up form of a UTF-8 name under the given processing flags; IDN2_OK or its error.
int LookupForm(const std::string& host, int flags, std::string& ascii) {
  char* output = nullptr;
  const int status =
      idn2_lookup_u8(reinterpret_cast<const uint8_t*>(host.c_str()), reinterpret_cast<uint8_t**>(&output), flags);
  if (status == IDN2_OK) ascii = output;
  idn2_free(output);
  return status;
}

}  // namespace

AsciiHostName HostNameToAscii(std::string_view host) {
  if (IsAscii(host)) return {std::string(host), {}};
  const std::string name(host);
  if (name.find('\0') != std::string::npos)
    return {{}, "Host name '" + name + "' has no ASCII form: it holds a NUL byte"};
  std::string ascii;
  int status = LookupForm(name, IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL, ascii);
  // Names that only the older rules allow (a symbol, a joiner out of context) are still reached by the
  // transitional mapping, as browsers reach them.
  if (status != IDN2_OK && LookupForm(name, IDN2_NFC_INPUT | IDN2_TRANSITIONAL, ascii) == IDN2_OK) status = IDN2_OK;
  if (status != IDN2_OK) return {{}, "Host name '" + name + "' has no ASCII form: " + idn2_strerror(status)};
  return {std::move(ascii), {}};
}

}  // namespace wendrel::platform
