/*
 * Tests the options dialog's OK action. OptionsModel::ok_button_click reads the dialog's texts,
 * boxes and lists into TSimParams and RunState. It returns either a failure, naming the check
 * number, message, page and field, or effects that tell the caller which windows, texts and world
 * changes to make. The steps run in a fixed order and stop at the first failure. Values read
 * before a failing step may already be applied, while derived run values such as malthus_limit are
 * set only after every step passes. Each test starts from a dialog filled from the default
 * parameters and applied once.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "settings/options_model.h"
#include "settings/settings_file.h"

namespace kivra {
namespace {

using F = OptionsField;
using B = OptionsBox;
using Page = OptionsPage;

// The dialog as the program's start-up leaves it: filled from the default
// parameters (which pass every check) and applied once, which makes the agents
// count the one to come back to when the world's size is edited.
void start_up(OptionsModel& dialog, TSimParams& params, RunState& run) {
  // ASSERT_* in a void helper only returns from this helper. The calling test keeps running, but
  // the failure is still recorded.
  ASSERT_FALSE(dialog.params_to_controls(params));
  // '.' is the decimal mark that the mutation field is normalised to on this apply.
  ASSERT_FALSE(dialog.ok_button_click(params, run, '.').failure);
}

// One parameter set, run state and dialog are shared by successive ok() calls within a test, so a
// test can edit, apply, edit again and apply again.
class OkAction : public ::testing::Test {
 protected:
  void SetUp() override { start_up(dialog_, params_, run_); }
  // The separator defaults to '.'. Passing ',' applies as under a locale that writes decimal
  // commas.
  OkOutcome ok(char separator = '.') { return dialog_.ok_button_click(params_, run_, separator); }

  TSimParams params_;
  RunState run_;
  OptionsModel dialog_;
};

// One row of the check table: the field edits, applied in order, then the expected check number
// and message, and the page and field the failure points to. Rows with check 0 must pass.
struct CheckCase {
  std::vector<std::pair<F, const char*>> edits;
  int check;  // 0: passes
  const char* message;
  Page page;
  F field;
};

// Each row uses a fresh dialog, parameters and run state, so no row inherits another's edits. A
// failing row must leave every saved setting unchanged and keep the dialog open.
TEST_F(OkAction, EachCheckFailsWithItsMessagePageAndFieldAndAppliesNothing) {
  // Each limit is tried just past it and exactly at it. Height 3 fails and 4 passes; malthus_rate
  // fails at 14 and 51 and passes at 15 and 50. An empty height fails like 3. Age 34 with age_std
  // 5 fails against the repro age and reports on repro_age, while 35 passes. A mutation of -0.1
  // passes, since only the upper limit is checked.
  const CheckCase cases[] = {
      {{{F::w_height, "3"}}, 1, "The minimum world's height is 4!", Page::general_1, F::w_height},
      {{{F::w_height, "4"}}, 0, "", Page::general_1, F::w_height},
      {{{F::w_height, ""}}, 1, "The minimum world's height is 4!", Page::general_1, F::w_height},
      {{{F::w_width, "3"}}, 2, "The minimum world's width is 4!", Page::general_1, F::w_width},
      {{{F::ini_n_agents, "6"}}, 3, "The minimum number of agents is 7!", Page::general_1, F::ini_n_agents},
      {{{F::ini_n_agents, "7"}}, 0, "", Page::general_1, F::ini_n_agents},
      {{{F::malthus_max, "51"}}, 4, "The percentage of occupied cells can't be bigger than 50%.", Page::general_2,
       F::malthus_max},
      {{{F::malthus_max, "50"}}, 0, "", Page::general_2, F::malthus_max},
      {{{F::malthus_rate, "14"}}, 5, "During Malthusian correction between 15% and 50% of the population must die!",
       Page::general_2, F::malthus_rate},
      {{{F::malthus_rate, "51"}}, 5, "During Malthusian correction between 15% and 50% of the population must die!",
       Page::general_2, F::malthus_rate},
      {{{F::malthus_rate, "15"}}, 0, "", Page::general_2, F::malthus_rate},
      {{{F::malthus_rate, "50"}}, 0, "", Page::general_2, F::malthus_rate},
      {{{F::repro_age, "2"}}, 6, "The minimal reproduction age is 3.", Page::general_2, F::repro_age},
      {{{F::repro_age, "3"}}, 0, "", Page::general_2, F::repro_age},
      {{{F::age_std, "5"}, {F::age, "34"}}, 7, "The death age is too small for the chosen reproduction age.",
       Page::general_2, F::repro_age},
      {{{F::age_std, "5"}, {F::age, "35"}}, 0, "", Page::general_2, F::repro_age},
      {{{F::DC, "121"}}, 8, "The payoff for DC must be less than 121.", Page::prisoners_dilemma, F::DC},
      {{{F::DC, "120"}}, 0, "", Page::prisoners_dilemma, F::DC},
      {{{F::CD, "-31"}}, 9, "The payoff for CD can't be smaller than -30.", Page::prisoners_dilemma, F::CD},
      {{{F::CD, "-30"}}, 0, "", Page::prisoners_dilemma, F::CD},
      {{{F::DD, "-3"}}, 10, "The payoff for DD must be bigger than the payoff for CD.", Page::prisoners_dilemma, F::DD},
      {{{F::CC, "0"}}, 11, "The payoff for CC must be bigger than the payoff for DD.", Page::prisoners_dilemma, F::CC},
      {{{F::DC, "3"}}, 12, "The payoff for DC must be bigger than the payoff for CC.", Page::prisoners_dilemma, F::DC},
      // Several order failures at once: DD against CD is checked first.
      {{{F::DC, "0"}, {F::CC, "0"}, {F::DD, "-3"}}, 10, "The payoff for DD must be bigger than the payoff for CD.",
       Page::prisoners_dilemma, F::DD},
      {{{F::wealth_to_rel, "60"}, {F::wealth_to_socty, "41"}}, 13,
       "The wealth to be inherited can't be bigger than 100%", Page::general_2, F::wealth_to_rel},
      {{{F::wealth_to_rel, "60"}, {F::wealth_to_socty, "40"}}, 0, "", Page::general_2, F::wealth_to_rel},
      {{{F::mutation, "abc"}}, 14, "Please, digit a valid real number.", Page::general_2, F::mutation},
      {{{F::mutation, "0.3"}}, 15, "The mutation rate must be lower than 0.3!", Page::general_2, F::mutation},
      {{{F::mutation, "0.29"}}, 0, "", Page::general_2, F::mutation},
      {{{F::mutation, "-0.1"}}, 0, "", Page::general_2, F::mutation},
  };
  for (const CheckCase& c : cases) {
    // Passing rows have an empty message, so the trace names the first edited text instead.
    SCOPED_TRACE(c.message[0] ? c.message : "passes: " + std::string(c.edits.front().second));
    TSimParams p;
    RunState run;
    OptionsModel dialog;
    start_up(dialog, p, run);
    for (const auto& [f, t] : c.edits) dialog.set_text(f, t);
    // setting_values takes a snapshot of every saved setting, so any value applied before the
    // failing check would show up as a mismatch below.
    const std::vector<SettingValue> before = setting_values(p);
    const OkOutcome out = dialog.ok_button_click(p, run, '.');
    if (c.check == 0) {
      // gtest streams the message only when the expectation fails, that is, only when failure
      // holds a value.
      EXPECT_FALSE(out.failure) << out.failure->message;
      continue;
    }
    ASSERT_TRUE(out.failure);
    EXPECT_EQ(out.failure->check, c.check);
    EXPECT_EQ(out.failure->message, c.message);
    // Even check 14, a mutation text that is not a real number, reports conversion_error as false.
    // The flag marks the integer-field failures in the tests below.
    EXPECT_FALSE(out.failure->conversion_error);
    EXPECT_EQ(out.failure->page, c.page);
    EXPECT_EQ(out.failure->field, c.field);
    const std::vector<SettingValue> after = setting_values(p);
    for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(before[i].value, after[i].value) << before[i].key;
    EXPECT_FALSE(out.effects.dialog_closed);
  }
}

// With die_after_repro checked, the age-against-repro comparison is skipped. The age texts are
// still converted, so an empty age fails as a conversion error.
TEST_F(OkAction, TheDeathAgeIsNotComparedWhileAgentsDieAfterReproducing) {
  dialog_.set_checked(B::die_after_repro, true);
  dialog_.set_text(F::age, "");  // not even read
  dialog_.set_text(F::age_std, "");
  const OkOutcome out = ok();
  ASSERT_TRUE(out.failure);
  // The apply still reads the death-age fields, whether enabled or not.
  EXPECT_TRUE(out.failure->conversion_error);
  // The message quotes the empty text and the field's label.
  EXPECT_EQ(out.failure->message, "'' is not a valid integer value for \"Death Age (Aver.)\".");
  EXPECT_EQ(out.failure->field, F::age);
  EXPECT_EQ(out.failure->page, OptionsPage::general_2);

  // Age 1 would fail against any repro age of at least 3, so passing here shows that the
  // comparison is off.
  dialog_.set_text(F::age, "1");
  dialog_.set_text(F::age_std, "0");
  EXPECT_FALSE(ok().failure);
  EXPECT_EQ(params_.age, 1);
}

// The four costs are rewritten as positive in the dialog's own texts before the checks. The width
// check (2) then fails, yet the texts stay rewritten while params_ keeps the default cost of 4.
TEST_F(OkAction, TheFourCostsLoseTheirSignEvenWhenALaterCheckFails) {
  dialog_.set_text(F::cost_coop, "-3");
  dialog_.set_text(F::socty_gain, "-6");
  dialog_.set_text(F::punishment, "-4");
  dialog_.set_text(F::enf_c, "-1");
  dialog_.set_text(F::w_width, "3");
  const OkOutcome out = ok();
  ASSERT_TRUE(out.failure);
  EXPECT_EQ(out.failure->check, 2);
  EXPECT_EQ(dialog_.text(F::cost_coop), "3");
  EXPECT_EQ(dialog_.text(F::socty_gain), "6");
  EXPECT_EQ(dialog_.text(F::punishment), "4");
  EXPECT_EQ(dialog_.text(F::enf_c), "1");
  EXPECT_EQ(params_.cost_coop, 4);  // nothing applied
}

// An empty CC is written back into the field as "0" and compared as 0.
TEST_F(OkAction, EmptyFieldsBecomeZeroBeforeTheChecks) {
  dialog_.set_text(F::CC, "");
  const OkOutcome out = ok();
  ASSERT_TRUE(out.failure);
  EXPECT_EQ(out.failure->check, 11);  // 0 is not above DD's 0
  EXPECT_EQ(dialog_.text(F::CC), "0");
}

// Fields read before the cycle-to-save step keep their new values in params_ even though the apply
// fails.
TEST_F(OkAction, TheCycleNumberCheckLeavesTheFirstValuesApplied) {
  dialog_.set_text(F::w_height, "30");
  dialog_.set_text(F::w_width, "31");
  dialog_.set_text(F::ini_n_agents, "150");
  dialog_.set_text(F::age, "70");
  dialog_.set_text(F::malthus_max, "40");
  dialog_.set_text(F::malthus_rate, "30");
  dialog_.set_text(F::wealth_to_socty, "10");
  dialog_.set_text(F::DC, "9");
  dialog_.set_checked(B::save_onecycle, true);
  dialog_.set_text(F::cycletosave, "1300");
  const OkOutcome out = ok();
  ASSERT_TRUE(out.failure);
  EXPECT_EQ(out.failure->message, "The number of the cycle to be saved must be at most 1200.");
  EXPECT_EQ(out.failure->page, Page::general_1);
  EXPECT_EQ(out.failure->field, F::cycletosave);
  EXPECT_EQ(params_.w_height, 30);
  EXPECT_EQ(params_.w_width, 31);
  EXPECT_EQ(params_.ini_n_agents, 150);
  EXPECT_EQ(params_.age, 70);
  EXPECT_EQ(params_.malthus_max, 40);
  EXPECT_EQ(params_.malthus_rate, 30);
  EXPECT_EQ(params_.wealth_to_socty, 10);
  EXPECT_EQ(params_.DC, 5);  // a later step
  EXPECT_FALSE(params_.save_onecycle);
  EXPECT_EQ(run_.malthus_limit, 242);  // derived at the end only
  EXPECT_FALSE(out.effects.world_window_shown);

  // At exactly 1200 the same edits pass, and the box and the cycle are applied.
  dialog_.set_text(F::cycletosave, "1200");
  ASSERT_FALSE(ok().failure);
  EXPECT_TRUE(params_.save_onecycle);
  EXPECT_EQ(params_.cycletosave, 1200);
}

TEST_F(OkAction, AFieldThatIsNotAnIntegerStopsTheApplyWhereItIsRead) {
  dialog_.set_text(F::w_height, "30");
  // Exponent notation is rejected by the integer conversion, even though it names a whole number.
  dialog_.set_text(F::n_cycles, "1e3");
  dialog_.set_text(F::age, "70");
  const OkOutcome out = ok();
  ASSERT_TRUE(out.failure);
  EXPECT_TRUE(out.failure->conversion_error);
  EXPECT_EQ(out.failure->message, "'1e3' is not a valid integer value for \"How many cycles must be executed?\".");
  EXPECT_EQ(params_.w_height, 30);  // before the cycles
  EXPECT_EQ(params_.age, 60);       // after them
}

// The grat list is left without a usable selection, so its conversion fails on an empty text. DC
// and show_world, read earlier, are already applied, and world_window_shown is reported.
TEST_F(OkAction, ATraitListWithoutSelectionStopsTheApplyAfterTheEarlierSteps) {
  dialog_.select(OptionsList::grat, 11);
  dialog_.set_text(F::DC, "9");
  dialog_.set_checked(B::show_world, false);
  const OkOutcome out = ok();
  ASSERT_TRUE(out.failure);
  EXPECT_EQ(out.failure->message, "'' is not a valid integer value");
  EXPECT_EQ(params_.DC, 9);
  EXPECT_FALSE(params_.show_world);
  EXPECT_EQ(out.effects.world_window_shown, false);
  EXPECT_FALSE(out.effects.texts);  // a later step
}

// With '.', the text "0,05" is stored and shown as "0.05". With ',', the stored text takes a comma
// while the float rate stays the same. A text with two marks has each mark replaced and then fails
// check 14.
TEST_F(OkAction, TheMutationRateReadsEitherDecimalMarkAsTheLocalesOwn) {
  dialog_.set_text(F::mutation, "0,05");
  ASSERT_FALSE(ok('.').failure);
  EXPECT_EQ(params_.mutation, "0.05");
  EXPECT_EQ(run_.mutation_rate, 0.05f);
  EXPECT_EQ(dialog_.text(F::mutation), "0.05");

  dialog_.set_text(F::mutation, "0.1");
  ASSERT_FALSE(ok(',').failure);
  EXPECT_EQ(params_.mutation, "0,1");
  EXPECT_EQ(run_.mutation_rate, 0.1f);

  dialog_.set_text(F::mutation, "0,0,1");
  const OkOutcome out = ok('.');
  ASSERT_TRUE(out.failure);
  EXPECT_EQ(out.failure->check, 14);
  EXPECT_EQ(dialog_.text(F::mutation), "0.0.1");  // the field shows the replaced text
}

// "007" reads as 7 and the field is refilled from the parameters when the dialog closes. Bold
// index 7 is stored as 70, while v_vr and delay keep their indices.
TEST_F(OkAction, AppliesEveryControlAndDerivesTheLimits) {
  dialog_.set_text(F::w_height, "15");
  dialog_.set_text(F::w_width, "15");
  dialog_.set_text(F::ini_n_agents, "90");
  dialog_.set_text(F::DC, "007");
  dialog_.select(OptionsList::bold, 7);
  dialog_.select(OptionsList::v_vr, 3);
  dialog_.select(OptionsList::delay, 0);
  dialog_.set_choose_seed(true);
  dialog_.set_text(F::seed, "1234");
  dialog_.set_flat(true);
  dialog_.set_sexual(false);
  dialog_.set_checked(B::once_a_cycle, true);
  const OkOutcome out = ok();
  ASSERT_FALSE(out.failure);
  EXPECT_EQ(params_.w_height, 15);
  EXPECT_EQ(params_.ini_n_agents, 90);
  EXPECT_EQ(params_.DC, 7);
  EXPECT_EQ(params_.bold, 70);
  EXPECT_EQ(params_.v_vr, 3);
  EXPECT_EQ(params_.delay, 0);
  EXPECT_EQ(out.effects.delay_menu_entry, 0);
  EXPECT_TRUE(params_.choose_seed);
  EXPECT_EQ(params_.seed, 1234);
  EXPECT_TRUE(params_.flat);
  EXPECT_FALSE(params_.sexual);
  EXPECT_TRUE(params_.once_a_cycle);
  EXPECT_EQ(run_.malthus_limit, 112);  // 112.5, halves to even
  EXPECT_EQ(run_.mutation_rate, 0.02f);
  EXPECT_EQ(out.effects.history_cycles_label, 1200);
  EXPECT_TRUE(out.effects.dialog_closed);
  EXPECT_EQ(dialog_.text(F::DC), "7");  // the closed dialog shows the parameters
  // agents_memo now holds the newly applied starting count.
  EXPECT_EQ(dialog_.agents_memo(), 90);

  // Randomize keeps the seed chosen last.
  dialog_.set_choose_seed(false);
  dialog_.set_text(F::seed, "99");
  ASSERT_FALSE(ok().failure);
  EXPECT_EQ(params_.seed, 1234);
}

// malthus_limit is recomputed on every successful apply, so zeroing it first still ends at 242 for
// the default world.
TEST_F(OkAction, MalthusLimitOfTheDefaultWorld) {
  run_.malthus_limit = 0;
  ASSERT_FALSE(ok().failure);
  EXPECT_EQ(run_.malthus_limit, 242);
}

// clear_world is set only when the height or width differs from the last applied size.
// size_world_view also depends on show_world, so a hidden world window is not resized.
TEST_F(OkAction, TheWorldIsClearedOnlyWhenItsSizeChanges) {
  OkOutcome out = ok();
  EXPECT_FALSE(out.effects.clear_world);
  dialog_.set_text(F::w_width, "15");
  out = ok();
  EXPECT_TRUE(out.effects.clear_world);
  EXPECT_TRUE(out.effects.size_world_view);
  dialog_.set_checked(B::show_world, false);
  dialog_.set_text(F::w_height, "15");
  out = ok();
  EXPECT_TRUE(out.effects.clear_world);
  EXPECT_FALSE(out.effects.size_world_view);
  EXPECT_EQ(out.effects.world_window_shown, false);
}

// Each row sets the game choice and the norms box. CA alone shows vengefulness only with norms,
// and the window grows from 66 to 93. Any choice that includes PD shows both trait groups at 143.
TEST_F(OkAction, WindowTextsAndTheNewAgentWindowFollowTheGames) {
  const struct {
    GameChoice games;
    bool norms;
    const char* title;
    const char* caption;
    bool veng, grat_remb;
    int height;
  } cases[] = {
      {GameChoice::ca_only, false, "Collective Action Game", "Evolutionary CA", false, false, 66},
      {GameChoice::ca_only, true, "Collective Action Game", "Evolutionary CA", true, false, 93},
      {GameChoice::pd_only, false, "Prisoner's Dilemma Game", "Evolutionary PD", true, true, 143},
      {GameChoice::both, true, "Collective Action and Prisoner's Dilemma", "Kivra", true, true, 143},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    dialog_.select_games(c.games);
    dialog_.set_checked(B::norms, c.norms);
    const OkOutcome out = ok();
    ASSERT_FALSE(out.failure);
    EXPECT_EQ(params_.ca_only, c.games == GameChoice::ca_only);
    EXPECT_EQ(params_.pd_only, c.games == GameChoice::pd_only);
    ASSERT_TRUE(out.effects.texts);
    EXPECT_EQ(out.effects.texts->application_title, c.title);
    EXPECT_EQ(out.effects.texts->main_caption, c.caption);
    ASSERT_TRUE(out.effects.new_agent_layout);
    EXPECT_EQ(out.effects.new_agent_layout->vengefulness_shown, c.veng);
    EXPECT_EQ(out.effects.new_agent_layout->gratefulness_and_remembrance_shown, c.grat_remb);
    EXPECT_EQ(out.effects.new_agent_layout->client_height, c.height);
  }
}

// Unchecked news, history and bold/veng boxes are reported as false in the effects. The world
// window, whose box is untouched, stays shown.
TEST_F(OkAction, WindowsShownFollowTheirBoxes) {
  dialog_.set_checked(B::show_news, false);
  dialog_.set_checked(B::show_history, false);
  dialog_.set_checked(B::show_bold_veng, false);
  const OkOutcome out = ok();
  ASSERT_FALSE(out.failure);
  EXPECT_EQ(out.effects.news_window_shown, false);
  EXPECT_EQ(out.effects.history_window_shown, false);
  EXPECT_EQ(out.effects.bold_veng_colours, false);
  EXPECT_EQ(out.effects.world_window_shown, true);
  EXPECT_TRUE(out.effects.history_series_changed);
  EXPECT_FALSE(params_.show_news);
  EXPECT_FALSE(params_.show_bold_veng);
}

// A non-numeric image_every falls back to 4 and an empty image_name to "world", and the fallback
// is written back into the field. Valid values are taken as given.
TEST_F(OkAction, PicturesTakeTheirDefaultsWhenTheirFieldsAreEmptyOrNotANumber) {
  dialog_.set_checked(B::save_images, true);
  dialog_.set_text(F::image_every, "ab");
  dialog_.set_text(F::image_name, "");
  ASSERT_FALSE(ok().failure);
  EXPECT_TRUE(params_.save_images);
  EXPECT_EQ(params_.image_every, 4);
  EXPECT_EQ(params_.image_name, "world");
  EXPECT_EQ(dialog_.text(F::image_every), "4");
  dialog_.set_text(F::image_every, "6");
  dialog_.set_text(F::image_name, "run");
  ASSERT_FALSE(ok().failure);
  EXPECT_EQ(params_.image_every, 6);
  EXPECT_EQ(params_.image_name, "run");
}

// wealth_to_rel above 100 is clamped to 100 and rewritten in its field, while a negative
// wealth_to_socty is kept as given.
TEST_F(OkAction, TheRelativesShareIsLimitedToAHundred) {
  dialog_.set_text(F::wealth_to_rel, "120");
  dialog_.set_text(F::wealth_to_socty, "-30");
  ASSERT_FALSE(ok().failure);
  EXPECT_EQ(params_.wealth_to_rel, 100);
  EXPECT_EQ(params_.wealth_to_socty, -30);
  EXPECT_EQ(dialog_.text(F::wealth_to_rel), "100");
}

// Applying changes only the starting count. run_.n_agents, the run's live count, is not reset.
TEST_F(OkAction, TheLiveCountIsLeftToTheRun) {
  run_.n_agents = 250;
  dialog_.set_text(F::ini_n_agents, "80");
  ASSERT_FALSE(ok().failure);
  EXPECT_EQ(params_.ini_n_agents, 80);
  EXPECT_EQ(run_.n_agents, 250);
}

}  // namespace
}  // namespace kivra
