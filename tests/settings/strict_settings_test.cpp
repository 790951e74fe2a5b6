#include "settings/strict_settings.h"

#include <gtest/gtest.h>

#include "settings/ini_file.h"
#include "settings/options_model.h"
#include "settings/settings_file.h"
#include "temp_folder.h"

namespace kivra {
namespace {

TEST(StrictSettings, NamesTheFirstLineThatTheDesktopWouldPassOverOrReadOtherwise) {
  const struct {
    const char* text;
    std::optional<std::string> refusal;
  } cases[] = {
      // What the desktop reads as written: names in any case, comments,
      // blank lines, hexadecimal, spaces around "=", a text value, CR LF.
      {"; settings\n\n[GENERAL]\nW_Width = 10\r\nw_height=0x10\n[pd]\nDC=-0\n[general]\nmutation=0,05\n", std::nullopt},
      {"[Init]\nfirst_time=0\n[NewAgent]\nbold=11\n", std::nullopt},
      {"", std::nullopt},
      // Unknown sections and keys; keys the parameters do not have.
      {"[general]\n\n# c\nw_widht=10\n", "line 4: w_widht is not a key of the section [general]"},
      {"[generl]\nsave_summary=1\n", "line 1: [generl] is not a section of the settings file"},
      {"[pd]\nfirst_time=0\n", "line 2: first_time is not a key of the section [pd]"},
      {"[NewAgent]\nbold=5\nwealth=3\n", "line 3: wealth is not a key of the section [NewAgent]"},
      {"w_width=10\n", "line 1: w_width=10 stands before the first [section]"},
      // Lines the reader passes over.
      {"[general]\r\nw_width 10\r\n", "line 2: 'w_width 10' is no KEY=VALUE line, no [section] and no comment"},
      {"[general]\n=10\n", "line 2: '=10' is no KEY=VALUE line, no [section] and no comment"},
      {"[general\nw_width=10\n", "line 1: '[general' opens a section that is never closed with ']'"},
      // Values that would take the default, wrap, or name a switch twice.
      {"[general]\nw_width=10x\n", "line 2: general.w_width=10x: '10x' is not a valid integer value"},
      {"[general]\nn_cycles=\n", "line 2: general.n_cycles=: '' is not a valid integer value"},
      {"[general]\nw_width=200\n", "line 2: general.w_width holds -128 to 127, not 200"},
      {"[ca]\nMetanorms=2\n", "line 2: ca.Metanorms is a switch, 0 or 1, not 2"},
      {"[Init]\nfirst_time=5\n", "line 2: Init.first_time is a switch, 0 or 1, not 5"},
      {"[NewAgent]\nveng=five\n", "line 2: NewAgent.veng=five: 'five' is not a valid integer value"},
  };
  for (const auto& c : cases) EXPECT_EQ(strict_settings_refusal(c.text), c.refusal) << c.text;
}

TEST(StrictSettings, EveryKeyTheDesktopWritesIsKnown) {
  testing::TempFolder folder;
  const auto file = folder / "kivraopt.ini";
  ASSERT_TRUE(save_settings(file, TSimParams(), OptionsModel(), {5, 5, 5, 5}));
  IniFile ini;
  ASSERT_TRUE(ini.load(file));
  EXPECT_EQ(strict_settings_refusal(ini.text()), std::nullopt) << ini.text();
}

}  // namespace
}  // namespace kivra
