#pragma once

#include <filesystem>
#include <string_view>

#include "app/store/file_replace.h"

namespace wendrel::app {

// The small lists shipped beside the program, from which a first start makes the user's feed list and
// topic list: one category each, so that every command has a place to put what it adds.
inline constexpr std::string_view kStartingFeedList = "wendrel.start.xml";
inline constexpr std::string_view kStartingTopicList = "topics.start.xml";

// Makes the list file a copy of the starting list when there is no list file yet; an existing list is
// never overwritten. True when the file was made; false when it exists or no starting list is shipped.
// Raises StoreError when the list file cannot be written.
bool ProvideStartingList(const std::filesystem::path& listFile, const std::filesystem::path& startingList,
                         const Disk& disk = RealDisk());

}  // namespace wendrel::app
