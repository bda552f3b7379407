// A feed list as the reader stores it, for the benchmarks that load or edit one.
#pragma once

#include <string>

namespace wendrel::bench {

// The feed-list file text with the given number of categories ("Category c"), each holding
// feedsPerCategory feeds ("Feed c-f" at http://feeds.example/c-f/rss.xml), lines ended by CR LF.
std::string FeedListText(int categories, int feedsPerCategory);

}  // namespace wendrel::bench
