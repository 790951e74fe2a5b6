// Saving the settings when the program closes must never cost the user the
// file they had: a save that fails, wherever it fails, leaves the old file
// byte for byte and says which file and why.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>

#include "fault_injection.h"
#include "settings/ini_file.h"
#include "settings/options_model.h"
#include "settings/settings_file.h"
#include "temp_folder.h"

namespace kivra {
namespace {

using testing::read_file;
using testing::TempFolder;
using testing::write_file;

namespace fs = std::filesystem;

// A settings file as a user has it after some weeks: comments and keys of
// their own beside the program's.
const std::string kOldFile =
    "; study 7, do not lose\n[Init]\nfirst_time=0\n[general]\nw_width=30\nmy_note=keep me\n[pd]\nDC=9\n";

class SettingsSave : public ::testing::Test {
 protected:
  fs::path ini() const { return folder_ / "kivraopt.ini"; }

  SettingsSaved save(const fs::path& path) { return save_settings(path, params_, dialog_, {5, 5, 5, 5}); }

  // Nothing but the settings file itself is left in its folder.
  std::vector<std::string> folder_names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder_.path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  TempFolder folder_;
  TSimParams params_;
  OptionsModel dialog_;
};

TEST_F(SettingsSave, ASaveThatFailsPartWayLeavesTheOldFileByteForByteAndNoLeftovers) {
  write_file(ini(), kOldFile);
  params_.w_width = 40;
  // The disk fills up after a few bytes of the new file.
  const testing::ChildOutcome child = testing::in_child([] { return testing::limit_file_size(64); }, [&] {
    const SettingsSaved saved = save(ini());
    return saved ? std::string("saved") : saved.error;
  });
  ASSERT_TRUE(child.ran) << child.text;
  EXPECT_EQ(child.text, ini().string() + ": " + std::strerror(EFBIG));
  EXPECT_EQ(read_file(ini()), kOldFile);
  EXPECT_EQ(folder_names(), std::vector<std::string>{"kivraopt.ini"});

  // With room on the disk the same save goes through and keeps the user's lines.
  ASSERT_TRUE(save(ini()));
  const std::string text = read_file(ini());
  EXPECT_NE(text.find("; study 7, do not lose"), std::string::npos);
  EXPECT_NE(text.find("w_width=40\nmy_note=keep me\n"), std::string::npos) << text;
  EXPECT_EQ(folder_names(), std::vector<std::string>{"kivraopt.ini"});
}

TEST_F(SettingsSave, AReadOnlyFolderRefusesTheSaveNamingTheFileAndKeepsTheOldOne) {
  write_file(ini(), kOldFile);
  const testing::ChildOutcome child =
      testing::in_child([&] { return testing::make_read_only(folder_.path()); }, [&] {
        const SettingsSaved saved = save(ini());
        return saved ? std::string("saved") : saved.error;
      });
  if (!child.ran) GTEST_SKIP() << "a read-only folder cannot be made here: " << child.text;
  EXPECT_EQ(child.text, ini().string() + ": " + std::strerror(EROFS));
  EXPECT_EQ(read_file(ini()), kOldFile);
}

TEST_F(SettingsSave, WhatCannotBeReadIsNeitherTakenForSettingsNorReplaced) {
  struct Case {
    const char* what;
    std::function<fs::path(const fs::path&)> make;  // puts it in place, returns what to save to
    std::string reason;
    std::function<void(const fs::path&)> still_there;
  } cases[] = {
      {"a folder", [](const fs::path& p) { fs::create_directory(p); return p; }, std::strerror(EISDIR),
       [](const fs::path& p) { EXPECT_TRUE(fs::is_directory(p)); }},
      {"a link to a device", [](const fs::path& p) { fs::create_symlink("/dev/full", p); return p; },
       "not a regular file", [](const fs::path& p) { EXPECT_EQ(fs::read_symlink(p), "/dev/full"); }},
      {"a file too large",
       [](const fs::path& p) {
         write_file(p, "[general]\nw_width=9\n");
         fs::resize_file(p, std::uintmax_t{17} << 20);
         return p;
       },
       "too large for a settings file", [](const fs::path& p) { EXPECT_EQ(fs::file_size(p), std::uintmax_t{17} << 20); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path p = folder_ / (std::string(c.what) + ".ini");
    c.make(p);
    const SettingsSaved saved = save(p);
    EXPECT_FALSE(saved);
    EXPECT_EQ(saved.error, p.string() + ": " + c.reason);
    c.still_there(p);

    // Reading it gives the defaults, as a missing file does, and says why.
    IniFile file;
    EXPECT_FALSE(file.load(p));
    EXPECT_EQ(file.read_error(), c.reason);
    TSimParams read;
    read.w_width = 5;
    EXPECT_TRUE(read_settings(p, read).first_time);
    EXPECT_EQ(read.w_width, 22);
  }
}

// A file that is not text (zero bytes where a crash left them, or the user's
// own file damaged by one byte) holds what the user may want back: a save
// never writes over it. The program sets it aside first.
TEST_F(SettingsSave, AFileOfBinaryDataIsNoSettingsAndASaveLeavesItAsItIs) {
  std::string damaged = kOldFile;
  damaged[3] = '\0';
  write_file(ini(), damaged);
  TSimParams read;
  read.w_width = 5;
  EXPECT_TRUE(read_settings(ini(), read).first_time);
  EXPECT_EQ(read.w_width, 22);
  IniFile file;
  EXPECT_FALSE(file.load(ini()));
  EXPECT_EQ(file.read_error(), "not a text file");

  params_.w_width = 40;
  const SettingsSaved saved = save(ini());
  EXPECT_FALSE(saved);
  EXPECT_EQ(saved.error, ini().string() + ": not a text file");
  EXPECT_EQ(read_file(ini()), damaged);
}

// Set aside as FILE.bad, then FILE.bad2, ...: never over an earlier copy.
TEST_F(SettingsSave, AnUnreadableFileIsSetAsideNeverOverAnEarlierOne) {
  for (const char* kept : {"kivraopt.ini.bad", "kivraopt.ini.bad2", "kivraopt.ini.bad3"}) {
    const std::string damaged = std::string("damaged") + '\0' + kept;
    write_file(ini(), damaged);
    const SetAside aside = set_aside_unreadable_settings(ini());
    EXPECT_EQ(aside.error, "");
    EXPECT_EQ(aside.kept_as, folder_ / kept);
    EXPECT_EQ(read_file(folder_ / kept), damaged);
    EXPECT_FALSE(fs::exists(ini()));
  }
  EXPECT_EQ(read_file(folder_ / "kivraopt.ini.bad"), std::string("damaged") + '\0' + "kivraopt.ini.bad");
  EXPECT_NE(set_aside_unreadable_settings(ini()).error, "") << "nothing there to set aside";
}

TEST_F(SettingsSave, ALinkedSettingsFileIsSavedThroughTheLinkWithItsPermissions) {
  const fs::path real = folder_ / "dotfiles-kivraopt.ini";
  write_file(real, kOldFile);
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink(real.filename(), ini());  // a relative link, as users make them
  params_.w_width = 44;

  ASSERT_TRUE(save(ini()));
  EXPECT_TRUE(fs::is_symlink(ini()));
  EXPECT_NE(read_file(real).find("w_width=44"), std::string::npos);
  EXPECT_NE(read_file(real).find("my_note=keep me"), std::string::npos);
  EXPECT_EQ(fs::status(real).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(SettingsSave, AStoppedSaveStillReplacesTheFileWholeWithTheKeysBeforeTheStop) {
  write_file(ini(), kOldFile);
  dialog_.set_text(OptionsField::ini_n_agents, "x");  // the first key saved from the dialog
  params_.w_width = 40;                               // written after it: keeps the old value
  const SettingsSaved saved = save(ini());
  EXPECT_FALSE(saved);
  EXPECT_FALSE(saved.complete);
  EXPECT_EQ(saved.error, "");
  const std::string text = read_file(ini());
  EXPECT_NE(text.find("w_width=30\nmy_note=keep me\n"), std::string::npos) << text;
  EXPECT_EQ(folder_names(), std::vector<std::string>{"kivraopt.ini"});
}

}  // namespace
}  // namespace kivra
