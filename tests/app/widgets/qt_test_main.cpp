#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

// Widget tests run on a real Qt application; without a display they use the offscreen platform.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
