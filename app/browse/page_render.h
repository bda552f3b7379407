#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace wendrel::app {

// Forbids every script, plug-in and frame on a rendered page, so that markup copied from a feed runs
// nothing whatever browser shows the page.
inline constexpr std::string_view kPageSecurityPolicy = "script-src 'none'; object-src 'none'; frame-src 'none'";

// A local file as the browser is to receive it.
struct LocalPage {
  std::string mimeType;
  std::string body;  // for text/html: UTF-8
};

// The bytes a local file shows as. An XML file whose xml-stylesheet instruction names a sheet beside it
// is transformed by that sheet and written by the html output method, headed by the security policy;
// an XML file naming no sheet is served as XML; other files as they are, typed by their extension. A
// page that cannot be read or transformed becomes a short HTML page that says why.
LocalPage RenderLocalPage(const std::filesystem::path& file);

// The page with a meta element carrying kPageSecurityPolicy before its content (after a leading
// document type declaration), where the HTML parser places it into the head.
std::string WithSecurityPolicy(std::string_view html);

}  // namespace wendrel::app
