/*
 * Starts the built desktop program, and kivra-batch, as child processes with chosen environment
 * variables and checks their exit codes and output, and also feeds argument lists straight to the
 * desktop's command-line reader. Removing DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM leaves the
 * program with no display: a plain start must then fail with one line of advice, while --help,
 * --version and --write-report must still answer. KIVRA_PROGRAM and KIVRA_BATCH_PROGRAM name the
 * executables under test.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>
#include <string>
#include <vector>

#include "temp_folder.h"
#include "ui/about_box.h"
#include "ui/desktop_command_line.h"

namespace {

TEST(ProgramStart, WithoutADisplaySaysHowToRunItInOneLineAndFails) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Without these three variables, Qt has no platform it can open a window on.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
  QProcess program;
  program.setProcessEnvironment(env);
  program.start(KIVRA_PROGRAM, {});
  ASSERT_TRUE(program.waitForFinished(30000));
  EXPECT_NE(program.exitCode(), 0);
  const QString said = QString::fromLocal8Bit(program.readAllStandardError());
  // A single newline means the whole advice fits on one line.
  EXPECT_EQ(said.count('\n'), 1) << said.toStdString();
  EXPECT_TRUE(said.contains("xvfb-run make run")) << said.toStdString();
  EXPECT_TRUE(said.contains("kivra-batch")) << said.toStdString();
}

}  // namespace

namespace kivra::ui {
namespace {

// What the program prints and how it ends, started with `args` and the
// environment without `unset` and with `set`.
struct Finished {
  // -1 stays when the process does not finish within 30 s, so a hang shows up as a wrong exit code
  // rather than a wait without end.
  int code = -1;
  QString out, err;
};
Finished run_program(const QString& program, const QStringList& args, const QStringList& unset = {},
                     const QStringList& set = {}) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const QString& name : unset) env.remove(name);
  // Each entry is split at its first '=': "QT_QPA_PLATFORM=offscreen" sets QT_QPA_PLATFORM to
  // offscreen, and any later '=' stays in the value.
  for (const QString& pair : set) env.insert(pair.section('=', 0, 0), pair.section('=', 1));
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(program, args);
  Finished f;
  if (!p.waitForFinished(30000)) return f;
  f.code = p.exitCode();
  f.out = QString::fromLocal8Bit(p.readAllStandardOutput());
  f.err = QString::fromLocal8Bit(p.readAllStandardError());
  return f;
}

TEST(DesktopCommandLine, ReadsAFileHelpVersionAndRefusesTheRest) {
  using A = DesktopCommandLine::Action;
  // "--" ends the options, so the argument after it is a file name even when it starts with '-'.
  // Help and version win over an earlier file or unknown option, so "--bogus --version" prints the
  // version.
  struct Case {
    std::vector<std::string> args;
    A action;
    std::string file;
    std::string said;  // a part of the text
  } const cases[] = {
      {{}, A::open_windows, "", ""},
      {{"run.checkpoint"}, A::open_windows, "run.checkpoint", ""},
      {{"--", "-odd name"}, A::open_windows, "-odd name", ""},
      {{"-"}, A::open_windows, "-", ""},
      {{"--help"}, A::print_help, "", "Usage: kivra [FILE]"},
      {{"run.checkpoint", "-h"}, A::print_help, "", "--version"},
      {{"--bogus", "--version"}, A::print_version, "", "kivra 1.0\nresults version"},
      {{"--", "--help"}, A::open_windows, "--help", ""},
      {{"--bogus"}, A::refuse, "", "unknown option '--bogus'; kivra --help"},
      {{"a.checkpoint", "b.checkpoint"}, A::refuse, "", "one file at a time"},
      {{""}, A::refuse, "", "empty file name"},
      {{"--open-run", "s/run_0003", "--cycle", "12"}, A::open_windows, "", ""},
      {{"--open-run", "s/run_0003", "--cycle", "0"}, A::refuse, "", "--cycle expects a cycle of 1 or more, got '0'"},
      {{"--open-run"}, A::refuse, "", "--open-run needs a value"},
      {{"--cycle", "5"}, A::refuse, "", "go with --open-run"},
      {{"--open-run", "s/run_0003", "run.checkpoint"}, A::refuse, "", "give no file beside it"},
      {{"--write-report", "s"}, A::write_report, "", ""},
      {{"--write-report"}, A::refuse, "", "--write-report needs a value"},
      {{"--write-report", "s", "run.checkpoint"}, A::refuse, "", "opens no window"},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& a : c.args) joined += "[" + a + "]";
    SCOPED_TRACE(joined);
    const DesktopCommandLine got = read_desktop_command_line(c.args);
    EXPECT_EQ(got.action, c.action);
    EXPECT_EQ(got.file, c.file);
    // An empty `said` is found at position 0, so cases that expect no text pass whatever text was
    // produced.
    EXPECT_NE(got.text.find(c.said), std::string::npos) << got.text;
  }
}

// --help and --version answer without a display; a refused argument ends the
// program with exit code 2 before any window opens.
TEST(ProgramStart, HelpAndVersionNeedNoDisplayAndAnUnknownOptionIsRefused) {
  const QStringList no_display = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
  const Finished help = run_program(KIVRA_PROGRAM, {"--help"}, no_display);
  EXPECT_EQ(help.code, 0) << help.err.toStdString();
  EXPECT_TRUE(help.out.startsWith("Usage: kivra [FILE]")) << help.out.toStdString();
  const Finished version = run_program(KIVRA_PROGRAM, {"--version"}, no_display);
  EXPECT_EQ(version.code, 0) << version.err.toStdString();
  EXPECT_TRUE(version.out.startsWith("kivra 1.0\n")) << version.out.toStdString();
  // The study window's report is written without a display, by kivra-batch's report code.
  kivra::testing::TempFolder empty("kivra-no-study");
  // An empty folder holds no study, so the report is refused with exit code 2 and a message from
  // the batch code.
  const Finished report = run_program(KIVRA_PROGRAM, {"--write-report", QString::fromStdString(empty.path().string())},
                                      no_display);
  EXPECT_EQ(report.code, 2) << report.err.toStdString();
  EXPECT_TRUE(report.err.startsWith("kivra-batch: ")) << report.err.toStdString();
  // The offscreen platform is set for this run only.
  const Finished refused = run_program(KIVRA_PROGRAM, {"--bogus"}, {}, {"QT_QPA_PLATFORM=offscreen"});
  EXPECT_EQ(refused.code, 2);
  // (Qt may have its own notes before.)
  EXPECT_TRUE(refused.err.endsWith("\nkivra: unknown option '--bogus'; kivra --help lists the options\n") ||
              refused.err == "kivra: unknown option '--bogus'; kivra --help lists the options\n")
      << refused.err.toStdString();
  EXPECT_EQ(refused.out, "");
}

// Both programs and the About box name the same build, line for line.
TEST(ProgramStart, BothProgramsAndTheAboutBoxNameOneBuild) {
  const Finished desktop = run_program(KIVRA_PROGRAM, {"--version"});
  const Finished batch = run_program(KIVRA_BATCH_PROGRAM, {"--version"});
  ASSERT_EQ(desktop.code, 0);
  ASSERT_EQ(batch.code, 0);
  // The first line names the program and its version; everything after it, trimmed, is the build
  // identity, which must be the same for both programs.
  const QString desktop_first = desktop.out.section('\n', 0, 0), batch_first = batch.out.section('\n', 0, 0);
  const QString desktop_build = desktop.out.section('\n', 1).trimmed(), batch_build = batch.out.section('\n', 1).trimmed();
  EXPECT_EQ(desktop_first, "kivra 1.0");
  EXPECT_EQ(batch_first, "kivra-batch 1.0");
  EXPECT_EQ(desktop_build, batch_build);
  for (const char* line : {"results version ", "commit ", "compiler ", "build ", "flags "})
    EXPECT_TRUE(desktop_build.contains(QString("\n") + line) || desktop_build.startsWith(line)) << line;

  AboutBox about;
  EXPECT_EQ(about.findChild<QLabel*>("Version")->text(), "Version 1.0");
  // The About box shows exactly the build text that --version prints.
  EXPECT_EQ(about.findChild<QLabel*>("BuildIdentity")->text(), desktop_build);
}

}  // namespace
}  // namespace kivra::ui
