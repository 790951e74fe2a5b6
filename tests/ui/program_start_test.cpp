#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

namespace {

TEST(ProgramStart, WithoutADisplaySaysHowToRunItInOneLineAndFails) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
  QProcess program;
  program.setProcessEnvironment(env);
  program.start(KIVRA_PROGRAM, {});
  ASSERT_TRUE(program.waitForFinished(30000));
  EXPECT_NE(program.exitCode(), 0);
  const QString said = QString::fromLocal8Bit(program.readAllStandardError());
  EXPECT_EQ(said.count('\n'), 1) << said.toStdString();
  EXPECT_TRUE(said.contains("xvfb-run make run")) << said.toStdString();
  EXPECT_TRUE(said.contains("kivra-batch")) << said.toStdString();
}

}  // namespace
