#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace wendrel::app {

// Forbids every script, plug-in and frame on a rendered page, so that markup copied from a feed runs
// nothing whatever browser shows the page.
inline constexpr std::string_view kPageSecurityPolicy = "script-src 'none'; object-src 'none'; frame-src 'none'";

// A local file as the browser is to receive it.
struct LocalPage {
  std::string mimeType;
  std::string body;  // for text/html: UTF-8
};

// The bytes a local file of the served folders shows as. An XML file whose xml-stylesheet instruction
// names a sheet beside it is transformed by that sheet and written by the html output method; the sheet,
// and every document it reads (document(), xsl:import, xsl:include), must lie inside the folders. An XML
// file naming no sheet is served as XML, except that an XHTML page gets the policy in its head and any
// other XML that names the XHTML namespace is served as plain text; an HTML file gets the policy before
// its content; other files go as they are, typed by their extension. So every page that can run anything
// carries kPageSecurityPolicy. A page that cannot be read or transformed becomes a short HTML page that
// says why.
LocalPage RenderLocalPage(const std::filesystem::path& file, const std::vector<std::filesystem::path>& folders);

// The page with a meta element carrying kPageSecurityPolicy before its content (after a leading
// document type declaration), where the HTML parser places it into the head.
std::string WithSecurityPolicy(std::string html);

}  // namespace wendrel::app
