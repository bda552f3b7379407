#include <gtest/gtest.h>

#include <QApplication>

// GoogleTest inside a running QApplication; CTest sets QT_QPA_PLATFORM=offscreen. Listing the tests
// (as the build does to register them) needs no display and makes no application.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  QApplication application(argc, argv);
  QApplication::setApplicationDisplayName("Wendrel");
  return RUN_ALL_TESTS();
}
