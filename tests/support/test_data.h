#pragma once

// The public test data (conformance suites, feed corpus) lives outside the project, in the folder the build
// was configured with.

#include <filesystem>
#include <string>

namespace wendrel::testsupport {

// Why a data-driven test found nothing to run: where it looked, and how to point the build elsewhere.
inline std::string MissingTestData(const std::filesystem::path& lookedIn) {
  return "no test data found in " + lookedIn.string() +
         "; the public test data folder is fixed when the build is configured: point it elsewhere with "
         "cmake -DWENDREL_TESTDATA=<folder> and build again";
}

}  // namespace wendrel::testsupport
