#pragma once

#include <string>
#include <string_view>

namespace wendrel::xslt {

// Resolves the address of a style-sheet module or of a document() argument against the address of the
// document that names it, as a URL reference (RFC 3986): "." and ".." segments are removed, so one document
// has one address however it is spelt.
//
// base is an absolute URL ("http://host/dir/sheet.xsl"), a local path, or empty; a relative or empty base
// stands for a place below the current folder, the only base a sheet given as text has. "\" separates
// segments like "/". The answer is an absolute URL for a network document and an absolute local path (the
// file URL decoded) for a local one; a fragment is dropped.
//
// A document loaded from the network never leads to a local file: a file URL, a drive path or an address
// with a scheme the loader does not fetch, under an "http", "https" or "ftp" base, raises EXpXSLException.
std::u16string ResolveDocumentAddress(std::u16string_view href, std::u16string_view base);

}  // namespace wendrel::xslt
