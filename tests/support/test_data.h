#pragma once

// The public test data (conformance suites, feed corpus) lives outside the project, in the folder the build
// was configured with. A test that reads it starts with WENDREL_NEED_TEST_DATA(folder): without the folder
// the test is skipped with the reason, or fails where WENDREL_REQUIRE_TESTDATA is set (as CI sets it), so
// that a run without the data cannot pass unnoticed there.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace wendrel::testsupport {

// Why a data-driven test found nothing to run: where it looked, and how to point the build elsewhere.
inline std::string MissingTestData(const std::filesystem::path& lookedIn) {
  return "no test data found in " + lookedIn.string() +
         "; the public test data folder is fixed when the build is configured: point it elsewhere with "
         "cmake -DWENDREL_TESTDATA=<folder> and build again";
}

// True when missing test data fails the test instead of skipping it: WENDREL_REQUIRE_TESTDATA set to
// anything but empty or "0".
inline bool TestDataRequired() {
  const char* value = std::getenv("WENDREL_REQUIRE_TESTDATA");
  return value && *value && std::string_view(value) != "0";
}

}  // namespace wendrel::testsupport

// Skips the running test, or fails it where the data is required, when the folder (or file) is missing.
#define WENDREL_NEED_TEST_DATA(where)                                            \
  do {                                                                           \
    const std::filesystem::path wendrelTestData_ = (where);                      \
    if (!std::filesystem::exists(wendrelTestData_)) {                            \
      if (::wendrel::testsupport::TestDataRequired())                            \
        FAIL() << ::wendrel::testsupport::MissingTestData(wendrelTestData_);     \
      GTEST_SKIP() << ::wendrel::testsupport::MissingTestData(wendrelTestData_); \
    }                                                                            \
  } while (false)
