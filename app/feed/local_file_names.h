#pragma once

#include <string>
#include <string_view>

namespace wendrel::app {

// Local file names made from addresses that strangers control. A name is always one plain file
// name inside its folder: no "/", no "..", no control characters, never empty, never over-long.
// The same address always gives the same name. A name cut to its length keeps a fingerprint of the
// whole address, so that long addresses stay apart.

// The article file of a feed: the address behind its "//" with every character that is unsafe in
// a file name turned into "_", and ".xml".
std::string Strip(std::string_view url);

// The local file of an enclosure: made like Strip's from the address without its query and fragment,
// ending in the address's own file extension. An address with a query has a fingerprint of the address it
// fetches (all but its fragment) before the extension, so that two episodes told apart by their query ("get.mp3?id=11",
// "get.mp3?id=12") never share a file. The one name of an enclosure's local file: whatever names or looks
// for it uses this.
std::string StripPod(std::string_view url);

// The file extension of the last segment of the address's path (never of its query or fragment), with
// its dot (".mp3"); empty when it has none, or none made only of ASCII letters and digits.
std::string_view UrlFileExtension(std::string_view url);

}  // namespace wendrel::app
