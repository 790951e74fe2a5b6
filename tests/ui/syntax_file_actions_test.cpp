/*
 * Tests the opening of a run's output tables through open_output_table. For each table kind it
 * checks that the data file exists, writes a syntax file beside it only when none is there, and
 * asks the desktop services to open that syntax file. When no application opens it, the
 * spreadsheet program is started on the data file, and when that also fails a message names the
 * file that was written. RecordingServices keeps every message, document and program asked for,
 * and its documents_open and programs_start flags decide whether those requests succeed. The last
 * test presses the options dialog's buttons and menu entries against the simulation's output
 * folder.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "desktop_fixture.h"
#include "ui/syntax_file_actions.h"

namespace kivra::ui::testing {
namespace {

namespace fs = std::filesystem;

using kivra::testing::read_file;

// Turns a path into the QString form the recording services keep, so expectations compare like
// with like.
QString text(const fs::path& p) { return QString::fromStdString(p.string()); }

// The Open action on a folder of its own, with services that record.
class OpenOutputTable : public ::testing::Test {
 protected:
  fs::path folder() const { return dir_.path(); }
  void write_data(const char* name) { std::ofstream(folder() / name) << "header\n1\t2\n"; }
  // Each call works in this fixture's own temporary folder and passes a null parent widget.
  void open(SyntaxTable table) { open_output_table(table, folder(), services_, nullptr); }

  TempFolder dir_{"kivra-syntax"};
  RecordingServices services_;
};

TEST_F(OpenOutputTable, MissingDataFileIsReportedAndNothingIsWrittenOrOpened) {
  struct Case {
    SyntaxTable table;
    const char* message;
    const char* syntax;
  } cases[] = {
      {SyntaxTable::detailed, "The file kivradet.dat doesn't exist.", "kivradet.SPS"},
      {SyntaxTable::summary, "The file kivramr.dat doesn't exist.", "kivrasum.SPS"},
      {SyntaxTable::one_cycle, "The file kivracyc.dat doesn't exist.", "kivracyc.SPS"},
  };
  // Messages are cleared for each case so only that table's message is compared; documents and
  // programs are checked once after the loop, since no case may fill them.
  for (const Case& c : cases) {
    services_.messages.clear();
    open(c.table);
    EXPECT_EQ(services_.messages, QStringList({c.message}));
    EXPECT_FALSE(fs::exists(folder() / c.syntax));
  }
  EXPECT_TRUE(services_.documents.isEmpty());
  EXPECT_TRUE(services_.programs.isEmpty());
}

TEST_F(OpenOutputTable, FirstPressWritesTheSyntaxFileAndOpensIt) {
  write_data("kivradet.dat");
  open(SyntaxTable::detailed);
  const fs::path syntax = folder() / "kivradet.SPS";
  ASSERT_TRUE(fs::exists(syntax));
  const std::string written = read_file(syntax);
  // The written syntax names the data file by its full path on a FILE line ended by CRLF.
  EXPECT_NE(written.find(" /FILE = '" + (folder() / "kivradet.dat").string() + "'\r\n"), std::string::npos);
  EXPECT_EQ(services_.documents, QStringList({text(syntax)}));
  EXPECT_TRUE(services_.messages.isEmpty());
  EXPECT_TRUE(services_.programs.isEmpty());
}

TEST_F(OpenOutputTable, AnExistingSyntaxFileIsLeftAloneAndOpenedAgain) {
  write_data("kivramr.dat");
  const fs::path syntax = folder() / "kivrasum.SPS";
  // A syntax file the user has edited: both presses must open it and leave its text unchanged.
  std::ofstream(syntax) << "* my own changes\r\n";
  open(SyntaxTable::summary);
  open(SyntaxTable::summary);
  EXPECT_EQ(read_file(syntax), "* my own changes\r\n");
  EXPECT_EQ(services_.documents, QStringList({text(syntax), text(syntax)}));
}

TEST_F(OpenOutputTable, WithoutAnApplicationForTheSyntaxFileTheSpreadsheetGetsTheDataFileAsOneArgument) {
  // A folder name that a shell would split and run.
  const fs::path odd = folder() / "runs; touch $(whoami) & 'x'";
  fs::create_directory(odd);
  std::ofstream(odd / "kivracyc.dat") << "agent;age\n";
  // With documents refused, the syntax file is still written and libreoffice --calc is started on
  // the data file.
  services_.documents_open = false;
  open_output_table(SyntaxTable::one_cycle, odd, services_, nullptr);
  EXPECT_TRUE(fs::exists(odd / "kivracyc.SPS"));
  ASSERT_EQ(services_.programs.size(), 1);
  EXPECT_EQ(services_.programs[0], QStringList({"libreoffice", "--calc", text(odd / "kivracyc.dat")}));
}

TEST_F(OpenOutputTable, WhenNoApplicationOpensEitherFileTheUserIsToldWhichFileWasWritten) {
  write_data("kivradet.dat");
  services_.documents_open = false;
  services_.programs_start = false;
  open(SyntaxTable::detailed);
  ASSERT_EQ(services_.messages.size(), 1);
  // The message must equal the one no_application_message builds from the same two paths.
  EXPECT_EQ(services_.messages[0], no_application_message(folder() / "kivradet.SPS", folder() / "kivradet.dat"));
  EXPECT_TRUE(services_.messages[0].contains(text(folder() / "kivradet.SPS")));
  EXPECT_TRUE(services_.messages[0].contains("no application could open it"));
}

// The desktop's real opener, here one that finds no application for the
// file (as xdg-open answers with status 3): the user hears of it once the
// opener has answered, not never.
class OpenerThatFinds : public DesktopServices {
 public:
  void show_message(QWidget*, const QString& text, const QWidget*) override { messages << text; }
  // Program starts always fail, and opening documents is left to DesktopServices itself, so only
  // the desktop opener found on PATH is tried.
  bool start_program(const QString&, const QStringList&) override { return false; }
  QStringList messages;
};

TEST_F(OpenOutputTable, TheDesktopsOpenerFailingLaterStillEndsInTheMessage) {
  write_data("kivramr.dat");
  const fs::path bin = folder() / "bin";
  fs::create_directory(bin);
  std::ofstream(bin / "xdg-open") << "#!/bin/sh\necho \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n";
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  const QByteArray path = qgetenv("PATH");
  // PATH is put in front for this call only; the opener is launched during the call, so PATH is
  // restored before its answer arrives.
  qputenv("PATH", QByteArray(bin.c_str()) + ":" + path);
  OpenerThatFinds services;
  open_output_table(SyntaxTable::summary, folder(), services, nullptr);
  qputenv("PATH", path);
  // The call returns before the opener ends; its answer comes through the event loop, which
  // QTRY_COMPARE_WITH_TIMEOUT turns for up to 5 seconds.
  EXPECT_TRUE(services.messages.isEmpty()) << "the opener answers later";
  QTRY_COMPARE_WITH_TIMEOUT(services.messages.size(), 1, 5000);
  EXPECT_EQ(services.messages[0], no_application_message(folder() / "kivrasum.SPS", folder() / "kivramr.dat"));
}

// The dialog's three Open buttons and the two Program menu entries.
class OpenButtonsAndMenuEntries : public DesktopTest {};

TEST_F(OpenButtonsAndMenuEntries, EachOpensItsOwnTableFromTheRunsFolder) {
  write_settings("");
  start();
  // Points the output folder at the test folder and writes all three data files, so no press meets
  // the missing-file message.
  sim().output.dir = dir_.dir();
  std::ofstream(fs::path(sim().output.dir) / "kivradet.dat") << "x\n";
  std::ofstream(fs::path(sim().output.dir) / "kivramr.dat") << "x\n";
  std::ofstream(fs::path(sim().output.dir) / "kivracyc.dat") << "x\n";
  struct Case {
    std::function<void()> press;
    const char* syntax;
  } cases[] = {
      {[&] { QTest::mouseClick(options().findChild<QPushButton*>("OpenDetailedButton"), Qt::LeftButton); },
       "kivradet.SPS"},
      {[&] { QTest::mouseClick(options().findChild<QPushButton*>("OpenSummaryButton"), Qt::LeftButton); },
       "kivrasum.SPS"},
      {[&] { QTest::mouseClick(options().findChild<QPushButton*>("BtOpenCycle"), Qt::LeftButton); }, "kivracyc.SPS"},
      {[&] { main_window().findChild<QAction*>("OpenDetailedMenu")->trigger(); }, "kivradet.SPS"},
      {[&] { main_window().findChild<QAction*>("OpenSummaryMenu")->trigger(); }, "kivrasum.SPS"},
  };
  options().show();
  for (const Case& c : cases) {
    // Cleared for each press, so each one must open exactly its own syntax file; messages are
    // checked once, after every press.
    services_.documents.clear();
    c.press();
    EXPECT_EQ(services_.documents, QStringList({text(fs::path(sim().output.dir) / c.syntax)}));
  }
  EXPECT_TRUE(services_.messages.isEmpty()) << services_.messages.join(" | ").toStdString();
}

}  // namespace
}  // namespace kivra::ui::testing
