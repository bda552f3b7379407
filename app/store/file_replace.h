#pragma once

#include "platform/file_replace.h"

namespace wendrel::app {

// The reader's stored files are written and read through the platform's safe replacement; a
// failure leaves what was stored before as it was.
using StoreError = platform::FileError;
using platform::Disk;
using platform::ReadFileBytes;
using platform::RealDisk;
using platform::ReplaceFile;

}  // namespace wendrel::app
