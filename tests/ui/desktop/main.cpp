// The windows' tests on a real X display with a window manager (openbox),
// started by with_openbox.sh: what the window manager makes of the program's
// windows, which offscreen tests cannot see.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>
#include <stdlib.h>

int main(int argc, char** argv) {
  // The decimal point of the tests' locale is ".", whatever the machine's:
  // the tables take it from the environment, the windows from the toolkit.
  ::setenv("LC_ALL", "C.UTF-8", 1);
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests needs no display.
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  QApplication app(argc, argv);
  QLocale::setDefault(QLocale::c());
  return RUN_ALL_TESTS();
}
