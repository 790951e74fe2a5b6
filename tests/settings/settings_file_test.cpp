#include "settings/settings_file.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "settings/options_model.h"
#include "fault_injection.h"
#include "temp_folder.h"

namespace kivra {
namespace {

using testing::read_file;
using testing::TempFolder;
using testing::write_file;

class SettingsFile : public ::testing::Test {
 protected:
  std::filesystem::path ini() const { return folder_ / "kivraopt.ini"; }
  LoadedSettings read(const std::string& bytes) {
    write_file(ini(), bytes);
    return read_settings(ini(), params_);
  }

  TempFolder folder_;
  TSimParams params_;
};

TEST_F(SettingsFile, NoFileGivesEveryDefaultAndAFirstStart) {
  // Start from values unlike the defaults, so that each default is seen.
  params_.w_width = params_.w_height = 9;
  params_.ini_n_agents = 7;
  params_.delay = 0;
  params_.n_cycles = 5;
  params_.mutation = "0.1";
  params_.CD = 0;
  params_.ref_pay = 0;
  params_.sexual = false;
  params_.norms = false;
  const LoadedSettings loaded = read_settings(ini(), params_);
  EXPECT_TRUE(loaded.first_time);
  EXPECT_EQ(loaded.new_agent, (NewAgentPositions{5, 5, 5, 5}));
  EXPECT_EQ(params_.w_width, 22);
  EXPECT_EQ(params_.w_height, 22);
  EXPECT_EQ(params_.ini_n_agents, 100);
  EXPECT_EQ(params_.delay, 300);
  EXPECT_EQ(params_.n_cycles, 1200);
  EXPECT_EQ(params_.mutation, "0.02");
  EXPECT_EQ(params_.CD, -3);
  EXPECT_EQ(params_.ref_pay, -7);
  EXPECT_TRUE(params_.sexual);
  EXPECT_TRUE(params_.norms);
}

TEST_F(SettingsFile, IntegersWrapToTheirFieldsWidth) {
  read("[general]\nw_width=200\nini_n_agents=40000\nn_cycles=-5\n[pd]\nDC=-129\n");
  EXPECT_EQ(params_.w_width, -56);
  EXPECT_EQ(params_.ini_n_agents, -25536);
  EXPECT_EQ(params_.n_cycles, -5);
  EXPECT_EQ(params_.DC, 127);
}

TEST_F(SettingsFile, ValuesAreReadAsTheFileHasAlwaysBeenRead) {
  const struct {
    const char* value;
    int expected;  // w_height, default 22
  } cases[] = {
      {"0x1E", 30}, {"0X1e", 30}, {"0xFF", -1},  // hexadecimal after 0x, stored in 8 bits
      {"0x000000003", 3}, {"0x00000000000000000000001E", 30},  // leading zeros, however many
      {"0x0000000001FF", -1}, {"0xFFFFFFFF", -1},              // wrapped to 8 bits like any value
      {"0x100000000", 22}, {"0x0000000100000000", 22},         // beyond 32 bits, as in decimal
      {"0x", 22},   {"0xG1", 22},                // not hexadecimal: the default
      {"0000000000030", 30},
      {"+15", 15},  {"-4", -4},
      {"", 22},     {"abc", 22},  {"12a", 22},   {"1.5", 22}, {"99999999999", 22},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    params_.w_height = 0;
    read(std::string("[general]\nw_height=") + c.value + "\n");
    EXPECT_EQ(params_.w_height, c.expected);
  }
}

TEST_F(SettingsFile, SectionAndKeyNamesMatchWithoutRegardToCase) {
  read("[GENERAL]\nW_WIDTH=40\nShow_World=0\n[Pd]\ndc=9\n[init]\nFIRST_TIME=0\n");
  EXPECT_EQ(params_.w_width, 40);
  EXPECT_FALSE(params_.show_world);
  EXPECT_EQ(params_.DC, 9);
}

TEST_F(SettingsFile, BooleansAreIntegersAndFirstTimeEndsOnceSaved) {
  LoadedSettings loaded = read("[Init]\nfirst_time=0\n[general]\nflat=7\nshow_world=no\n[pd]\ntrust_game=0\n");
  EXPECT_FALSE(loaded.first_time);
  EXPECT_TRUE(params_.flat);        // any non-zero integer
  EXPECT_TRUE(params_.show_world);  // not an integer: the default
  EXPECT_FALSE(params_.trust_game);
}

TEST_F(SettingsFile, NewAgentListsKeepPositionsZeroToTenOnly) {
  const LoadedSettings loaded = read("[NewAgent]\nbold=0\nveng=10\ngrat=11\nremb=-1\n");
  EXPECT_EQ(loaded.new_agent, (NewAgentPositions{0, 10, -1, -1}));
}

TEST_F(SettingsFile, MutationIsTextAsTyped) {
  read("[general]\nmutation=0,05\n");
  EXPECT_EQ(params_.mutation, "0,05");
  read("[general]\nmutation=" + std::string(3000, '7') + "\n");
  EXPECT_EQ(params_.mutation.size(), 2047u);
}

TEST_F(SettingsFile, SaveKeepsUnknownKeysAndReplacesKnownOnesInPlace) {
  write_file(ini(),
             "; kept comment\n[general]\nW_WIDTH=30\nmy_note=keep me\n[pd]\nDC=9\n[custom]\nanswer=42\n");
  TSimParams p;
  p.w_width = 40;
  p.DC = 7;
  OptionsModel dialog;
  ASSERT_TRUE(save_settings(ini(), p, dialog, {1, 2, 3, 4}));
  const std::string text = read_file(ini());
  EXPECT_NE(text.find("; kept comment"), std::string::npos);
  EXPECT_NE(text.find("W_WIDTH=40\nmy_note=keep me\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[custom]\nanswer=42"), std::string::npos);
  EXPECT_NE(text.find("DC=7"), std::string::npos);
  EXPECT_EQ(text.find(" ="), std::string::npos);
  EXPECT_EQ(text.find("= "), std::string::npos);

  TSimParams back;
  const LoadedSettings loaded = read_settings(ini(), back);
  EXPECT_FALSE(loaded.first_time);
  EXPECT_EQ(loaded.new_agent, (NewAgentPositions{1, 2, 3, 4}));
  EXPECT_EQ(back.w_width, 40);
  EXPECT_EQ(back.DC, 7);
}

// Joins lines with the line end given; the last line gets none.
std::string lines_ending(const std::vector<std::string>& lines, const std::string& eol) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? eol : "") + lines[i];
  return text;
}

TEST_F(SettingsFile, ASaveChangesOnlyTheLinesOfItsKeysAndAddsTheMissingOnes) {
  // A file edited by hand over the weeks, without a final line end.
  const std::vector<std::string> users = {
      "; study 7, keep", "[Init]", "first_time=1", "[General]", "W_WIDTH = 30", "my_note = keep me",
      "my_note = twice", "a line without an equals sign", "=orphan value", "", "[general]", "w_width=31",
      "n_cycles=500", "[pd]", "DC=9", "[custom]", "answer = 42"};
  // Of a key given twice the line whose value is read changes, the last one.
  const std::vector<std::string> saved = {
      "; study 7, keep", "[Init]", "first_time=0", "[General]", "W_WIDTH = 30", "my_note = keep me",
      "my_note = twice", "a line without an equals sign", "=orphan value", "", "[general]", "w_width=40",
      "n_cycles=500",
      // The missing keys at the end of their section, in the order of the file.
      "ini_n_agents=100", "w_height=22", "delay=200", "flat=0", "show_world=1", "once_a_cycle=0", "show_history=1",
      "show_news=1", "play_sound=1", "save_details=0", "save_summary=0", "save_onecycle=0", "cycletosave=2",
      "pd_only=0", "ca_only=0", "recognize_rel=0", "die_after_repro=0", "sexual=1", "malthus_max=50",
      "malthus_rate=20", "wealth_to_rel=0", "wealth_to_socty=0", "repro_age=25", "repro_std=5", "age=60",
      "age_std=10", "mutation=0.02", "[pd]", "DC=7", "trust_game=1", "move_rand=0", "intentional=1", "t_best=1",
      "av_worst=1", "CC=3", "DD=0", "CD=-3", "ref_pay=-7", "bold=50", "veng=50", "grat=50", "remb=50",
      "[custom]", "answer = 42",
      // Missing sections at the end of the file.
      "", "[ca]", "norms=1", "metanorms=1", "cost_coop=4", "socty_gain=6", "v_vr=2", "punishment=4", "enf_c=3",
      "", "[NewAgent]", "bold=1", "veng=2", "grat=3", "remb=4"};
  TSimParams p;
  p.w_width = 40;
  p.n_cycles = 500;
  p.DC = 7;
  OptionsModel dialog;
  for (const std::string eol : {"\n", "\r\n"}) {
    SCOPED_TRACE(eol == "\n" ? "LF" : "CRLF");
    write_file(ini(), lines_ending(users, eol));
    ASSERT_TRUE(save_settings(ini(), p, dialog, {1, 2, 3, 4}));
    EXPECT_EQ(read_file(ini()), lines_ending(saved, eol));
    // Saving the same settings again changes nothing.
    ASSERT_TRUE(save_settings(ini(), p, dialog, {1, 2, 3, 4}));
    EXPECT_EQ(read_file(ini()), lines_ending(saved, eol));
  }
}

TEST_F(SettingsFile, FirstTimeIsWrittenFirstSoAFileWithoutItGetsItsSectionFirstAtTheEnd) {
  write_file(ini(), "[general]\nw_width=30\n");
  OptionsModel dialog;
  ASSERT_TRUE(save_settings(ini(), TSimParams{}, dialog, {5, 5, 5, 5}));
  const std::string text = read_file(ini());
  EXPECT_EQ(text.find("[general]\nw_width=22\nini_n_agents=100\n"), 0u) << text;
  EXPECT_NE(text.find("mutation=0.02\n\n[Init]\nfirst_time=0\n\n[pd]\ntrust_game=1\n"), std::string::npos) << text;
  EXPECT_TRUE(text.ends_with("\n\n[NewAgent]\nbold=5\nveng=5\ngrat=5\nremb=5\n")) << text;
}

TEST_F(SettingsFile, SaveWritesEveryKeyInOrderFromTheParametersAndTheDialog) {
  TSimParams p;
  p.ini_n_agents = 100;
  p.delay = 0;          // switched off for a run: the list still says 600
  p.mutation = "0.01";  // the field's text is what is saved
  p.n_cycles = 777;
  p.CD = -5;
  p.flat = true;
  OptionsModel dialog;
  dialog.set_text(OptionsField::ini_n_agents, "0150");
  dialog.select(OptionsList::delay, 7);
  dialog.set_text(OptionsField::mutation, "0,07");
  ASSERT_TRUE(save_settings(ini(), p, dialog, {5, 5, 5, 5}));
  const std::string text = read_file(ini());
  EXPECT_EQ(text.find("[Init]\nfirst_time=0\n"), 0u) << text;
  EXPECT_NE(text.find("[general]\nini_n_agents=150\nw_width=22\nw_height=22\ndelay=600\nn_cycles=777\nflat=1\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("mutation=0,07\n"), std::string::npos);
  EXPECT_NE(text.find("CD=-5\nref_pay=-7\n"), std::string::npos);
  EXPECT_NE(text.find("[NewAgent]\nbold=5\nveng=5\ngrat=5\nremb=5\n"), std::string::npos);
}

TEST(SettingValueRefusal, AValueGivenOutsideTheFileMustBeOneThatTheFileCanHold) {
  const struct {
    const char* key;
    std::string value;
    std::optional<std::string> refusal;
  } cases[] = {
      {"mutation", "0,05", std::nullopt},
      // The file holds a value on one line: the rest would be lost on saving.
      {"mutation", "0.05\n[pd]\nDC=9", "general.mutation is one line of text, not '0.05\n[pd]\nDC=9'"},
      {"mutation", "0.05\r", "general.mutation is one line of text, not '0.05\r'"},
      {"w_width", "0x0000000010", std::nullopt},  // hexadecimal with leading zeros
      {"w_width", "0x100", "general.w_width holds -128 to 127, not 0x100"},
  };
  for (const auto& c : cases) EXPECT_EQ(setting_value_refusal("general", c.key, c.value), c.refusal) << c.key;
}

TEST_F(SettingsFile, ANonNumericAgentsFieldStopsTheSaveAtItsKey) {
  write_file(ini(), "[general]\nw_width=30\n");
  OptionsModel dialog;
  dialog.set_text(OptionsField::ini_n_agents, "");  // the field may be empty when the program closes
  TSimParams p;
  p.w_width = 50;
  EXPECT_FALSE(save_settings(ini(), p, dialog, {5, 5, 5, 5}));
  TSimParams back;
  EXPECT_FALSE(read_settings(ini(), back).first_time);  // written before the agents key
  EXPECT_EQ(back.w_width, 30);                          // after it: the previous value
}

TEST_F(SettingsFile, SaveCreatesTheConfigurationFolder) {
  const std::filesystem::path deep = folder_ / "config" / "kivra" / "kivraopt.ini";
  OptionsModel dialog;
  ASSERT_TRUE(save_settings(deep, TSimParams{}, dialog, {5, 5, 5, 5}));
  EXPECT_TRUE(std::filesystem::exists(deep));
}

class SettingsLocation : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* v = std::getenv("XDG_CONFIG_HOME")) saved_xdg_ = v;
    if (const char* v = std::getenv("HOME")) saved_home_ = v;
    setenv("XDG_CONFIG_HOME", (folder_ / "xdg").c_str(), 1);
  }
  void TearDown() override {
    restore("XDG_CONFIG_HOME", saved_xdg_);
    restore("HOME", saved_home_);
  }
  static void restore(const char* name, const std::optional<std::string>& v) {
    if (v) setenv(name, v->c_str(), 1);
    else unsetenv(name);
  }
  // Where a program in `exe` keeps its settings, as the text
  // "file|starting values|file read".
  static std::string place_of(const std::filesystem::path& exe) {
    const SettingsPlace place = settings_place(exe);
    return place.file.string() + "|" + (place.starting_values ? place.starting_values->string() : "") + "|" +
           place.read_from().string();
  }
  std::optional<std::string> saved_xdg_, saved_home_;
  TempFolder folder_;
};

// The settings live where they can be saved: beside the program only when
// they can be written there and the program is not installed in a system
// folder; else in the user's configuration folder, where a first start takes
// the values of a settings file beside the program that it cannot write.
// Read-only folders and the system folder /opt are made in a child process
// with mounts of its own, which root's permissions cannot make read-only.
TEST_F(SettingsLocation, BesideTheProgramOnlyWhereTheSettingsCanBeSaved) {
  const std::filesystem::path exe = folder_ / "bin", beside = exe / "kivraopt.ini",
                              mine = folder_ / "xdg" / "kivra" / "kivraopt.ini";
  std::filesystem::create_directory(exe);
  const std::string in_config = mine.string() + "||" + mine.string();
  const std::string from_beside = mine.string() + "|" + beside.string() + "|" + beside.string();
  struct Case {
    const char* what;
    bool file_beside;
    std::function<std::string()> fault;  // nothing: a writable folder
    std::string expected;
  } cases[] = {
      {"a writable folder", false, nullptr, beside.string() + "||" + beside.string()},
      {"a writable folder with the file", true, nullptr, beside.string() + "||" + beside.string()},
      {"a read-only folder", false, [&] { return testing::make_read_only(exe); }, in_config},
      {"a read-only folder with the file", true, [&] { return testing::make_read_only(exe); }, from_beside},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(beside);
    if (c.file_beside) write_file(beside, "[general]\nn_cycles=77\n");
    if (!c.fault) {
      EXPECT_EQ(place_of(exe), c.expected);
      continue;
    }
    const testing::ChildOutcome child = testing::in_child(c.fault, [&] { return place_of(exe); });
    if (!child.ran) GTEST_SKIP() << child.text;
    EXPECT_EQ(child.text, c.expected);
  }

  // Once the user's own file is there, it is read, not the one beside the program.
  std::filesystem::create_directories(mine.parent_path());
  write_file(mine, "[general]\nn_cycles=88\n");
  const testing::ChildOutcome child =
      testing::in_child([&] { return testing::make_read_only(exe); }, [&] { return place_of(exe); });
  if (!child.ran) GTEST_SKIP() << child.text;
  EXPECT_EQ(child.text, mine.string() + "|" + beside.string() + "|" + mine.string());
}

TEST_F(SettingsLocation, NeverBesideAProgramInstalledUnderOpt) {
  // /opt of the child's own: a memory file system over it.
  const testing::ChildOutcome child = testing::in_child(
      [] { return testing::mount_small_disk("/opt", 1 << 20); },
      [&] {
        std::filesystem::create_directories("/opt/kivra/bin");
        return place_of("/opt/kivra/bin");
      });
  if (!child.ran) GTEST_SKIP() << child.text;
  const std::string mine = (folder_ / "xdg" / "kivra" / "kivraopt.ini").string();
  EXPECT_EQ(child.text, mine + "||" + mine);
}

TEST_F(SettingsLocation, TheConfigurationFolderFollowsXdgConfigHomeOrHome) {
  const std::filesystem::path missing = folder_ / "no-such-folder";  // not writable: it does not exist
  EXPECT_EQ(settings_place(missing).file, folder_ / "xdg" / "kivra" / "kivraopt.ini");
  setenv("XDG_CONFIG_HOME", "relative/path", 1);  // ignored: not absolute
  setenv("HOME", (folder_ / "home").c_str(), 1);
  EXPECT_EQ(settings_place(missing).file, folder_ / "home" / ".config" / "kivra" / "kivraopt.ini");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(settings_place(missing).file, folder_ / "home" / ".config" / "kivra" / "kivraopt.ini");
}

}  // namespace
}  // namespace kivra
