// The windows' tests need an application object; they run offscreen, so they
// need no display (the test runner sets QT_QPA_PLATFORM, and so does this when
// the program is started by hand).

#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>
#include <stdlib.h>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The decimal point of the tests' locale is ".", whatever the machine's:
  // the tables take it from the environment, the windows from the toolkit.
  ::setenv("LC_ALL", "C.UTF-8", 1);
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  QLocale::setDefault(QLocale::c());
  return RUN_ALL_TESTS();
}
