/*
 * Checks that a settings file that cannot be read at start-up, or cannot be written at the close,
 * gives a message naming the file and the reason, and that the program still starts with the
 * defaults and still ends. Each test puts something at the settings path: a folder, binary bytes,
 * or a regular file where a parent folder should be. It then starts the desktop and reads
 * services_.messages and the parameters. Finally it closes the program and checks what the close
 * reported and left on disk.
 */
#include <QSignalSpy>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "desktop_fixture.h"

namespace kivra::ui::testing {
namespace {

namespace fs = std::filesystem;

// A settings file that cannot be read at start-up or written at the close:
// the user is told which file and why, and the program goes on.
class SettingsFileFailuresTest : public DesktopTest {
 protected:
  // Replaces any earlier desktop_ with one that reads the given path and starts it, for tests
  // whose settings path is not settings_path().
  Desktop& start_with(const fs::path& settings) {
    desktop_ = std::make_unique<Desktop>(services_, settings);
    desktop_->start();
    return *desktop_;
  }

  // Closes the main window; true when the program ended.
  bool close_program() {
    // The spy must exist before close() so the program_ends emitted during the close is counted.
    QSignalSpy ends(&main_window(), &MainWindow::program_ends);
    main_window().close();
    // The program counts as ended only with exactly one program_ends and the main window hidden.
    return ends.count() == 1 && !main_window().isVisible();
  }

  // These are the values a first start gives, the same ones StartUpTest checks.
  void expect_defaults() {
    const TSimParams& p = sim().params;
    EXPECT_EQ(p.w_width, 22);
    EXPECT_EQ(p.w_height, 22);
    EXPECT_EQ(p.ini_n_agents, 100);
    EXPECT_EQ(p.delay, 300);
    EXPECT_EQ(p.n_cycles, 1200);
  }

  // True only when the message holds both the file's path as text and the reason text.
  static bool names(const QString& message, const fs::path& file, const std::string& why) {
    return message.contains(QString::fromStdString(file.string())) && message.contains(QString::fromStdString(why));
  }
};

TEST_F(SettingsFileFailuresTest, AFolderInItsPlaceIsSetAsideAndTheCloseSavesTheSettings) {
  fs::create_directory(settings_path());
  start();
  // The reason is whatever strerror gives on this platform, so the test compares against that
  // rather than fixed wording.
  const std::string why = std::strerror(EISDIR);
  ASSERT_EQ(services_.messages.size(), 2) << services_.messages.join(" | ").toStdString();
  EXPECT_TRUE(names(services_.messages[0], settings_path(), why)) << services_.messages[0].toStdString();
  // The folder is set aside under the settings path with ".bad" appended, and the first message
  // names that new path.
  EXPECT_TRUE(services_.messages[0].contains(QString::fromStdString(settings_path().string() + ".bad")));
  EXPECT_EQ(services_.messages[1], first_start_message(settings_path())) << "the defaults: a first start";
  expect_defaults();

  services_.messages.clear();
  EXPECT_TRUE(close_program());
  EXPECT_TRUE(services_.messages.isEmpty()) << services_.messages.join(" | ").toStdString();
  EXPECT_TRUE(fs::is_regular_file(settings_path()));
  // After the close a regular settings file stands at the path, and the set-aside folder is still
  // there.
  EXPECT_TRUE(fs::is_directory(settings_path().string() + ".bad"));
}

TEST_F(SettingsFileFailuresTest, BinaryDataIsReportedOnceAndTheSaveMakesItASettingsFileAgain) {
  {
    std::ofstream f(settings_path(), std::ios::binary);
    // These 11 bytes are written 200 times, making a 2200-byte file that the reader refuses as not
    // text.
    const char junk[] = {'\x7f', 'E', 'L', 'F', '\0', '\x02', '\0', '\0', '\x91', '[', '\0'};
    for (int i = 0; i < 200; ++i) f.write(junk, sizeof junk);
  }
  start();
  ASSERT_EQ(services_.messages.size(), 2) << services_.messages.join(" | ").toStdString();
  EXPECT_TRUE(names(services_.messages[0], settings_path(), "not a text file")) << services_.messages[0].toStdString();
  expect_defaults();
  sim().params.n_cycles = 700;  // as the options would set it

  EXPECT_TRUE(close_program());
  // Only the two start-up messages remain, so the save added none.
  EXPECT_EQ(services_.messages.size(), 2) << "the save went through: " << services_.messages.last().toStdString();

  // The old desktop is destroyed first, so the next start reads the file the close just wrote.
  desktop_.reset();
  services_.messages.clear();
  start();
  EXPECT_TRUE(services_.messages.isEmpty()) << services_.messages.join(" | ").toStdString();
  EXPECT_EQ(sim().params.n_cycles, 700);
}

TEST_F(SettingsFileFailuresTest, AFolderThatCannotBeMadeIsReportedAtTheCloseAndTheProgramStillEnds) {
  // Because plain is a regular file, no folder can be made under it, and the save fails with
  // ENOTDIR.
  const fs::path plain = settings_path().parent_path() / "plain";
  std::ofstream(plain) << "a regular file where the settings folder should be\n";
  const fs::path settings = plain / "kivra" / "kivraopt.ini";

  start_with(settings);
  // Nothing is there to read: a first start, with no word about the file.
  EXPECT_EQ(services_.messages, QStringList({first_start_message(settings)}));
  expect_defaults();

  services_.messages.clear();
  EXPECT_TRUE(close_program());
  ASSERT_EQ(services_.messages.size(), 1);
  EXPECT_TRUE(names(services_.messages[0], settings, std::strerror(ENOTDIR))) << services_.messages[0].toStdString();
  // The failed save leaves the regular file in place.
  EXPECT_TRUE(fs::is_regular_file(plain));
}

}  // namespace
}  // namespace kivra::ui::testing
