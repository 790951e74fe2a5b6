/*
 * Tests load_settings, which reads a settings file into a Simulation and an OptionsModel and
 * reports what was loaded, whether applying the values failed, and notes on values that changed
 * once applied. Each StartUp test writes its file text into a fresh temporary folder, loads it
 * with a chosen decimal separator, then checks the parameters, the run values derived from them,
 * the dialog entries and the notes. A separate test feeds run_refusal_with_option_checks one
 * changed parameter per case and compares the single refusal message.
 */
#include "settings/start_up.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "settings/option_checks.h"
#include "temp_folder.h"

namespace kivra {
namespace {

using testing::TempFolder;
using testing::write_file;

class StartUp : public ::testing::Test {
 protected:
  // An empty text writes no file, so the load meets a missing settings file; any other text
  // replaces kivraopt.ini before the load.
  StartUpReport start(const std::string& file, char separator = '.') {
    if (!file.empty()) write_file(folder_ / "kivraopt.ini", file);
    return load_settings(*sim_, dialog_, folder_ / "kivraopt.ini", separator);
  }
  // True when any note contains the given text, so a note can be matched by its opening words
  // alone.
  bool has_note(const StartUpReport& r, const std::string& part) const {
    return std::any_of(r.notes.begin(), r.notes.end(),
                       [&](const std::string& n) { return n.find(part) != std::string::npos; });
  }

  TempFolder folder_;
  // Google Test builds the fixture anew for each test, so every test starts from a new simulation
  // whose params and run values it can read.
  std::unique_ptr<Simulation> sim_ = make_simulation();
  OptionsModel dialog_;
};

TEST_F(StartUp, WithoutAFileTheDefaultsApplyAndTheDerivedValuesAreSet) {
  // Zeroing these first shows that the load itself sets the derived values and the switch, rather
  // than the constructor.
  sim_->run.malthus_limit = 0;
  sim_->run.mutation_rate = 0;
  sim_->params.show_bold_veng = false;
  const StartUpReport r = start("");
  EXPECT_TRUE(r.loaded.first_time);
  EXPECT_FALSE(r.apply.failure);
  EXPECT_TRUE(r.notes.empty());
  const TSimParams& p = sim_->params;
  EXPECT_EQ(p.w_width, 22);
  EXPECT_EQ(p.ini_n_agents, 100);
  EXPECT_EQ(p.delay, 300);
  EXPECT_EQ(dialog_.entry(OptionsList::delay), "300");
  EXPECT_EQ(p.n_cycles, 1200);
  EXPECT_EQ(sim_->run.malthus_limit, 242);
  EXPECT_EQ(sim_->run.mutation_rate, 0.02f);
  EXPECT_TRUE(p.show_bold_veng);
  ASSERT_TRUE(r.apply.effects.texts);
  EXPECT_EQ(r.apply.effects.texts->main_caption, "Kivra");
}

TEST_F(StartUp, TheAgentsCountIsLimitedByTheWorldAtTheInitialFiftyPercent) {
  // The occupied-space field is filled after the size fields, so the bound
  // is 15 * 15 * 50 / 110 = 102, not 15 * 15 * 30 / 110 = 61.
  const StartUpReport r = start("[general]\nw_width=15\nw_height=15\nini_n_agents=200\nmalthus_max=30\n");
  EXPECT_FALSE(r.apply.failure);
  EXPECT_EQ(sim_->params.ini_n_agents, 102);
  EXPECT_EQ(sim_->params.malthus_max, 30);
  // The half in 67.5 is rounded, giving 68.
  EXPECT_EQ(sim_->run.malthus_limit, 68);  // 30 * 15 * 15 / 100 = 67.5
  // The note quotes the value as stored and as applied, so the user can see the file was changed.
  EXPECT_TRUE(has_note(r, "general/ini_n_agents is 200 in the settings file and 102 once applied."));
}

TEST_F(StartUp, StoredValuesAreNormalisedByTheApply) {
  const StartUpReport r = start(
      "[general]\ndelay=250\nmutation=0,05\n[pd]\nbold=55\nveng=45\nintentional=1\nmove_rand=0\nt_best=0\n"
      "av_worst=0\n[ca]\nnorms=0\nmetanorms=1\ncost_coop=-3\n");
  ASSERT_FALSE(r.apply.failure);
  const TSimParams& p = sim_->params;
  EXPECT_EQ(p.delay, 200);  // the preselected entry
  EXPECT_EQ(p.mutation, "0.05");
  EXPECT_EQ(sim_->run.mutation_rate, 0.05f);
  // 55 and 45 come back as 60 and 40, and the negative cost as 3; each change leaves a note naming
  // section/key and the stored value.
  EXPECT_EQ(p.bold, 60);
  EXPECT_EQ(p.veng, 40);
  EXPECT_FALSE(p.intentional);
  EXPECT_TRUE(p.move_rand);
  EXPECT_FALSE(p.metanorms);
  EXPECT_EQ(p.cost_coop, 3);
  for (const char* note : {"general/delay is 250", "general/mutation is 0,05", "pd/bold is 55", "pd/veng is 45",
                           "pd/intentional is 1", "pd/move_rand is 0", "ca/metanorms is 1", "ca/cost_coop is -3"})
    EXPECT_TRUE(has_note(r, note)) << note;
  // norms=0 is kept as read, so no note names it, while metanorms=1 is turned off and is noted.
  EXPECT_FALSE(has_note(r, "ca/norms"));
}

// The failing check stops the apply: w_width=200 stays as read, wrapped into a signed byte (200 -
// 256 = -56), bold keeps 55, the run's rate is not derived, and asking for the run later gives the
// same message.
TEST_F(StartUp, AFailedCheckLeavesTheValuesAsReadAndTheRunRefused) {
  sim_->run.mutation_rate = 0.5f;
  const StartUpReport r = start("[general]\nw_width=200\nini_n_agents=150\n[pd]\nbold=55\n");
  ASSERT_TRUE(r.apply.failure);
  EXPECT_EQ(r.apply.failure->message, "The minimum world's width is 4!");
  EXPECT_TRUE(has_note(r, "The settings were not applied: The minimum world's width is 4!"));
  const TSimParams& p = sim_->params;
  EXPECT_EQ(p.w_width, -56);
  EXPECT_EQ(p.bold, 55);
  EXPECT_EQ(sim_->run.mutation_rate, 0.5f);  // not derived
  EXPECT_FALSE(r.apply.effects.texts);
  EXPECT_EQ(run_refusal_with_option_checks(*sim_), "The minimum world's width is 4!");
}

// The failure comes from converting an empty text, and w_width, read before grat, is already 30.
TEST_F(StartUp, AStoredValueOutsideItsListStopsTheApplyAtItsConversion) {
  const StartUpReport r = start("[general]\nw_width=30\n[pd]\ngrat=200\n");
  ASSERT_TRUE(r.apply.failure);
  EXPECT_TRUE(r.apply.failure->conversion_error);
  EXPECT_EQ(r.apply.failure->message, "'' is not a valid integer value");
  EXPECT_EQ(sim_->params.w_width, 30);
}

// With ',' as the separator, the '.' of the file is stored as a comma in the parameter text, while
// the derived rate is still 0.05.
TEST_F(StartUp, ReadsTheFileWrittenOnAMachineWithADecimalComma) {
  start("[general]\nmutation=0.05\n", ',');
  EXPECT_EQ(sim_->params.mutation, "0,05");
  EXPECT_EQ(sim_->run.mutation_rate, 0.05f);
}

// A fresh simulation passes; each case changes one parameter of a new simulation, or only the
// Mutation Rate text, and expects exactly that message.
TEST(RunRefusal, TheOptionChecksApplyToTheParameters) {
  auto sim = make_simulation();
  EXPECT_EQ(run_refusal_with_option_checks(*sim), std::nullopt);

  const struct {
    void (*change)(TSimParams&);
    const char* message;
    const char* mutation = nullptr;  // the Mutation Rate text, when the case sets one
  } cases[] = {
      {[](TSimParams& p) { p.ini_n_agents = 5; }, "The minimum number of agents is 7!"},
      {[](TSimParams& p) { p.malthus_rate = 60; }, "During Malthusian correction between 15% and 50% of the population must die!"},
      {[](TSimParams& p) { p.age = 30; }, "The death age is too small for the chosen reproduction age."},
      {[](TSimParams& p) { p.DD = p.CD; }, "The payoff for DD must be bigger than the payoff for CD."},
      {[](TSimParams&) {}, "Please, digit a valid real number.", "x"},
      {[](TSimParams&) {}, "The mutation rate must be lower than 0.3!", "0,4"},
      // Past the option checks, the engine's own refusal.
      {[](TSimParams& p) { p.v_vr = 7; }, "The range of vision must be between 0 and 4 (it is 7)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    auto s = make_simulation();
    c.change(s->params);
    // Only cases with a third value set the text; the others keep the simulation's own.
    if (c.mutation) s->params.mutation = c.mutation;
    EXPECT_EQ(run_refusal_with_option_checks(*s), c.message);
  }

  auto dying = make_simulation();
  dying->params.die_after_repro = true;
  dying->params.age = 2;  // not compared: the reproduction age serves as death age
  EXPECT_EQ(run_refusal_with_option_checks(*dying), std::nullopt);
}

}  // namespace
}  // namespace kivra
