/*
 * These tests cover OptionsModel, which holds an options dialog's state without a window. They
 * check the coupling between the world-size fields and sliders and the agents slider. The agents
 * slider's maximum is height × width × malthus_max / 110, rounded half to even. A remembered agent
 * count is put back when the world grows again, and set_text returns a message only when some
 * field's text is not an integer. They also check how check boxes enable, clear or show other
 * controls, and how params_to_controls fills every control from a TSimParams.
 */
#include "settings/options_model.h"

#include <gtest/gtest.h>

namespace kivra {
namespace {

using F = OptionsField;
using B = OptionsBox;

// The dialog after an OK with the given world and agents, as the user finds it
// when opening it again.
OptionsModel confirmed(int height, int width, int agents) {
  // Loads the dialog from the parameters and then clicks OK, so the agents memo holds the
  // confirmed count; the later tests start from 100 agents in a 22 × 22 world.
  TSimParams p;
  p.w_height = static_cast<int8_t>(height);
  p.w_width = static_cast<int8_t>(width);
  p.ini_n_agents = static_cast<int16_t>(agents);
  OptionsModel dialog;
  dialog.params_to_controls(p);
  RunState run;
  // The click must not report a failure, or every test built on this helper would start from a
  // dialog that was never accepted.
  EXPECT_FALSE(dialog.ok_button_click(p, run, '.').failure);
  return dialog;
}

// Worked example: 15 × 15 × 50 / 110 = 102.27, so the maximum is 102; a negative percentage is
// held at 0.
TEST(OptionsCoupling, AgentsSliderMaximumIsTheWorldsShareOverHundredAndTen) {
  const struct {
    const char* height;
    const char* width;
    const char* percent;
    int maximum;
  } cases[] = {
      {"15", "15", "50", 102},  // 102.27
      {"22", "22", "50", 220},
      {"10", "10", "50", 45},   // 45.45
      {"11", "10", "11", 11},   // 11.0 exactly
      {"10", "10", "33", 30},
      {"7", "10", "11", 7},     // 7.0
      {"5", "11", "10", 5},     // 5.0
      {"10", "10", "-5", 0},    // a negative percentage gives an empty range, not a negative one
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.height) + "x" + c.width + " at " + c.percent);
    OptionsModel dialog;
    dialog.set_text(F::malthus_max, c.percent);
    EXPECT_FALSE(dialog.set_text(F::w_width, c.width));
    // Height goes through 1 first, so the final set is a real change even when the case's height
    // equals the current 22.
    EXPECT_FALSE(dialog.set_text(F::w_height, "1"));  // a change of height recomputes it
    EXPECT_FALSE(dialog.set_text(F::w_height, c.height));
    EXPECT_EQ(dialog.agents_slider_max(), c.maximum);
  }
}

// Exact halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4, not 3 and 4.
TEST(OptionsCoupling, HalvesRoundToEven) {
  OptionsModel dialog;
  dialog.set_text(F::malthus_max, "11");
  dialog.set_text(F::w_width, "5");
  dialog.set_text(F::w_height, "5");  // 5 * 5 * 11 / 110 = 2.5
  EXPECT_EQ(dialog.agents_slider_max(), 2);
  dialog.set_text(F::w_height, "7");  // 3.5
  EXPECT_EQ(dialog.agents_slider_max(), 4);
}

// Shrinking to 10 × 10 lowers the maximum to 45, which clamps the field, but the memo keeps 100.
// Growing back to 22 × 22 raises the maximum to 220, so the remembered 100 returns to both the
// field and the slider.
TEST(OptionsCoupling, DraggingTheWorldSmallerAndBackRestoresTheChosenCount) {
  OptionsModel dialog = confirmed(22, 22, 100);
  EXPECT_EQ(dialog.agents_memo(), 100);
  for (int h = 21; h >= 10; --h) dialog.move_height_slider(h);
  for (int w = 21; w >= 10; --w) dialog.move_width_slider(w);
  EXPECT_EQ(dialog.text(F::w_height), "10");
  EXPECT_EQ(dialog.text(F::w_width), "10");
  // 10 × 10 × 50 / 110 = 45.45, so the maximum is 45.
  EXPECT_EQ(dialog.agents_slider_max(), 45);
  EXPECT_EQ(dialog.text(F::ini_n_agents), "45");
  for (int h = 11; h <= 22; ++h) dialog.move_height_slider(h);
  for (int w = 11; w <= 22; ++w) dialog.move_width_slider(w);
  EXPECT_EQ(dialog.text(F::ini_n_agents), "100");
  EXPECT_EQ(dialog.agents_slider(), 100);
}

TEST(OptionsCoupling, TypingIntoTheAgentsFieldIsTheUsersChoice) {
  OptionsModel dialog = confirmed(22, 22, 100);
  // The memo changes only while the agents field or the agents slider has the focus.
  dialog.set_focus(AgentsFocus::agents_field);
  dialog.set_text(F::ini_n_agents, "5");
  // "5" then "50" mimics typing one key at a time; the memo follows the last text.
  dialog.set_text(F::ini_n_agents, "50");
  EXPECT_EQ(dialog.agents_slider(), 50);
  EXPECT_EQ(dialog.agents_memo(), 50);
  // Beyond the maximum: the field shows the maximum, even when the slider is
  // already there.
  dialog.set_text(F::ini_n_agents, "220");
  dialog.set_text(F::ini_n_agents, "2200");
  EXPECT_EQ(dialog.text(F::ini_n_agents), "220");
  EXPECT_EQ(dialog.agents_slider(), 220);
  // Empty: the slider goes to 0 and the field stays empty.
  dialog.set_text(F::ini_n_agents, "");
  EXPECT_EQ(dialog.text(F::ini_n_agents), "");
  EXPECT_EQ(dialog.agents_slider(), 0);
  EXPECT_EQ(dialog.set_text(F::ini_n_agents, "-"), "'-' is not a valid integer value for \"Number of Agents\".");

  // Dragging past the maximum stops at 220, and with the slider focused, that clamped value
  // becomes the memo.
  dialog.set_focus(AgentsFocus::agents_slider);
  dialog.move_agents_slider(300);
  EXPECT_EQ(dialog.agents_slider(), 220);
  EXPECT_EQ(dialog.text(F::ini_n_agents), "220");
  EXPECT_EQ(dialog.agents_memo(), 220);
}

TEST(OptionsCoupling, ChangesMadeElsewhereAreNotRemembered) {
  OptionsModel dialog = confirmed(22, 22, 100);
  // No focus has been set, so the slider moves the field to 60 but the memo stays at the confirmed
  // 100.
  dialog.move_agents_slider(60);  // focus elsewhere
  EXPECT_EQ(dialog.text(F::ini_n_agents), "60");
  EXPECT_EQ(dialog.agents_memo(), 100);
}

TEST(OptionsCoupling, SizeFieldsAreLimitedAsTyped) {
  OptionsModel dialog;
  // Height is held at 100 and the text is rewritten to match.
  EXPECT_FALSE(dialog.set_text(F::w_height, "150"));
  EXPECT_EQ(dialog.text(F::w_height), "100");
  EXPECT_EQ(dialog.height_slider(), 100);
  // Width's lowest value is 1, while height's lowest is 0, as the next lines show.
  dialog.set_text(F::w_width, "-7");
  EXPECT_EQ(dialog.text(F::w_width), "1");
  dialog.set_text(F::w_height, "-7");
  EXPECT_EQ(dialog.text(F::w_height), "0");
  EXPECT_EQ(dialog.height_slider(), 0);
  dialog.set_text(F::w_height, "012");  // the slider writes its position back
  EXPECT_EQ(dialog.text(F::w_height), "12");
}

// Each size change reads width, height and malthus_max, so a bad text in any of them blocks the
// recomputation.
TEST(OptionsCoupling, ASizeChangeReportsAFieldThatIsNotANumber) {
  OptionsModel dialog;
  // Each message names the field that holds the text, which need not be
  // the one edited.
  EXPECT_EQ(dialog.set_text(F::w_width, "-"), "'-' is not a valid integer value for \"Width\".");
  EXPECT_EQ(dialog.error_field(), F::w_width);
  EXPECT_EQ(dialog.width_slider(), 22);  // nothing else moved
  // Setting height to a valid 30 still fails, because width still holds "-".
  EXPECT_EQ(dialog.set_text(F::w_height, "30"), "'-' is not a valid integer value for \"Width\".");
  EXPECT_EQ(dialog.error_field(), F::w_width);
  dialog.set_text(F::w_width, "20");
  dialog.set_text(F::malthus_max, "x");
  EXPECT_EQ(dialog.set_text(F::w_height, "31"),
            "'x' is not a valid integer value for \"% of the available space is occupied\".");
  EXPECT_EQ(dialog.error_field(), F::malthus_max);
  // An emptied size field waits for the user's next key.
  EXPECT_FALSE(dialog.set_text(F::w_height, ""));
}

// Turning norms off clears and disables metanorms and disables the norm-related list and fields;
// turning it back on only re-enables them.
TEST(OptionsHandlers, NormsOffClearsAndDisablesMetanormsAndTheirControls) {
  OptionsModel dialog;
  dialog.set_checked(B::norms, false);
  EXPECT_FALSE(dialog.checked(B::metanorms));
  EXPECT_FALSE(dialog.enabled(B::metanorms));
  EXPECT_FALSE(dialog.enabled(OptionsList::v_vr));
  EXPECT_FALSE(dialog.enabled(F::punishment));
  EXPECT_FALSE(dialog.enabled(F::enf_c));
  // While disabled, metanorms cannot be checked.
  dialog.set_checked(B::metanorms, true);  // does nothing visible
  EXPECT_FALSE(dialog.checked(B::metanorms));
  dialog.set_checked(B::norms, true);
  EXPECT_TRUE(dialog.enabled(B::metanorms));
  EXPECT_TRUE(dialog.enabled(F::enf_c));
  EXPECT_FALSE(dialog.checked(B::metanorms));  // not checked again by itself
}

// Intentional moves need t_best or av_worst. Clearing the last of the two switches to random and
// disables both boxes, and choosing intentional again checks both.
TEST(OptionsHandlers, IntentionalMovesNeedAnAim) {
  OptionsModel dialog;
  dialog.set_checked(B::t_best, false);
  EXPECT_TRUE(dialog.intentional());
  dialog.set_checked(B::av_worst, false);
  EXPECT_FALSE(dialog.intentional());
  EXPECT_FALSE(dialog.enabled(B::t_best));
  EXPECT_FALSE(dialog.enabled(B::av_worst));
  dialog.set_intentional(true);
  EXPECT_TRUE(dialog.checked(B::t_best));
  EXPECT_TRUE(dialog.checked(B::av_worst));
  EXPECT_TRUE(dialog.enabled(B::t_best));
  dialog.set_intentional(false);  // Random keeps the boxes' states, disabled
  EXPECT_TRUE(dialog.checked(B::t_best));
  EXPECT_FALSE(dialog.enabled(B::t_best));
}

// Each pair checks a control before and after its box changes, so the default state is proven too.
TEST(OptionsHandlers, BoxesEnableAndShowTheirControls) {
  OptionsModel dialog;
  EXPECT_TRUE(dialog.enabled(B::once_a_cycle));
  dialog.set_checked(B::show_world, false);
  EXPECT_FALSE(dialog.enabled(B::once_a_cycle));

  EXPECT_TRUE(dialog.enabled(F::age));
  dialog.set_checked(B::die_after_repro, true);
  EXPECT_FALSE(dialog.enabled(F::age));
  EXPECT_FALSE(dialog.enabled(F::age_std));

  EXPECT_FALSE(dialog.enabled(F::wealth_to_rel));
  dialog.set_checked(B::recognize_rel, true);
  EXPECT_TRUE(dialog.enabled(F::wealth_to_rel));
  EXPECT_TRUE(dialog.enabled(F::wealth_to_socty));

  EXPECT_FALSE(dialog.shown(F::seed));
  dialog.set_choose_seed(true);
  EXPECT_TRUE(dialog.shown(F::seed));

  EXPECT_FALSE(dialog.shown(F::cycletosave));
  dialog.set_checked(B::save_onecycle, true);
  EXPECT_TRUE(dialog.shown(F::cycletosave));

  EXPECT_FALSE(dialog.shown(F::image_every));
  dialog.set_checked(B::save_images, true);
  EXPECT_TRUE(dialog.shown(F::image_every));
  EXPECT_TRUE(dialog.shown(F::image_name));
}

// The agents maximum is 30 × 40 × 50 / 110 = 545.45, so 545. The list values bold, veng, grat and
// remb are divided by 10 and rounded half to even to get a list position.
TEST(OptionsParamsToControls, FillsTheControlsFromTheParameters) {
  TSimParams p;
  p.w_height = 30;
  p.w_width = 40;
  p.ini_n_agents = 300;
  p.delay = 1000;
  p.flat = true;
  p.ca_only = true;
  p.choose_seed = true;
  p.bold = 55;  // 5.5 rounds to 6
  p.veng = 45;  // 4.5 rounds to 4
  p.grat = 0;
  p.remb = 101;  // 10.1 rounds to 10
  p.v_vr = 4;
  p.move_rand = true;
  p.intentional = false;
  // Mutation is kept as the text given, comma included.
  p.mutation = "0,05";
  OptionsModel dialog;
  EXPECT_FALSE(dialog.params_to_controls(p));
  EXPECT_EQ(dialog.text(F::w_height), "30");
  EXPECT_EQ(dialog.height_slider(), 30);
  EXPECT_EQ(dialog.text(F::w_width), "40");
  EXPECT_EQ(dialog.agents_slider_max(), 545);
  EXPECT_EQ(dialog.text(F::ini_n_agents), "300");
  EXPECT_EQ(dialog.entry(OptionsList::delay), "1000");
  EXPECT_TRUE(dialog.flat());
  EXPECT_EQ(dialog.games(), GameChoice::ca_only);
  EXPECT_TRUE(dialog.shown(F::seed));
  EXPECT_EQ(dialog.entry(OptionsList::bold), "6");
  EXPECT_EQ(dialog.entry(OptionsList::veng), "4");
  EXPECT_EQ(dialog.entry(OptionsList::grat), "0");
  EXPECT_EQ(dialog.entry(OptionsList::remb), "10");
  EXPECT_EQ(dialog.entry(OptionsList::v_vr), "4");
  EXPECT_FALSE(dialog.intentional());
  EXPECT_EQ(dialog.text(F::mutation), "0,05");
}

// An unmatched delay keeps the current selection, "200". A position outside the list selects
// nothing and shows an empty entry.
TEST(OptionsParamsToControls, ValuesOutsideTheListsLeaveThemAsTheyAre) {
  TSimParams p;
  p.delay = 250;  // not in the list: the selection stays
  p.bold = 120;   // position 12: nothing selected
  p.veng = -6;    // position -1 (-0.6 rounds to -1): nothing selected
  // 7 lies outside the v_vr list, so nothing is selected.
  p.v_vr = 7;
  OptionsModel dialog;
  dialog.params_to_controls(p);
  EXPECT_EQ(dialog.entry(OptionsList::delay), "200");
  EXPECT_EQ(dialog.position(OptionsList::bold), -1);
  EXPECT_EQ(dialog.entry(OptionsList::bold), "");
  EXPECT_EQ(dialog.position(OptionsList::veng), -1);
  EXPECT_EQ(dialog.position(OptionsList::v_vr), -1);
}

// Norms are applied before metanorms, so clearing norms unchecks metanorms despite the parameter.
TEST(OptionsParamsToControls, NormsOffAndMetanormsOnEndsWithoutMetanorms) {
  TSimParams p;
  p.norms = false;
  p.metanorms = true;
  OptionsModel dialog;
  dialog.params_to_controls(p);
  EXPECT_FALSE(dialog.checked(B::norms));
  EXPECT_FALSE(dialog.checked(B::metanorms));
}

// Neither aim is set, so the intentional choice cannot stand and the dialog ends on random with
// both boxes cleared.
TEST(OptionsParamsToControls, IntentionalWithoutAnAimEndsRandom) {
  TSimParams p;
  p.intentional = true;
  p.move_rand = false;
  p.t_best = false;
  p.av_worst = false;
  OptionsModel dialog;
  dialog.params_to_controls(p);
  EXPECT_FALSE(dialog.intentional());
  EXPECT_FALSE(dialog.checked(B::t_best));
  EXPECT_FALSE(dialog.checked(B::av_worst));
}

// Every edit below is overwritten. The call still returns the malthus_max message, because a size
// handler runs while "zz" is in that field, before its own value is restored.
TEST(OptionsParamsToControls, CancelRestoresTheParametersOverTheEdits) {
  TSimParams p;
  OptionsModel dialog;
  dialog.params_to_controls(p);
  dialog.set_text(F::w_width, "30");
  dialog.set_text(F::DC, "9");
  dialog.set_checked(B::norms, false);
  dialog.select(OptionsList::grat, 9);
  dialog.select_games(GameChoice::pd_only);
  dialog.set_text(F::malthus_max, "zz");  // a coupling handler will meet it
  EXPECT_EQ(dialog.params_to_controls(p), "'zz' is not a valid integer value for \"% of the available space is occupied\".");
  EXPECT_EQ(dialog.text(F::w_width), "22");
  EXPECT_EQ(dialog.width_slider(), 22);
  EXPECT_EQ(dialog.agents_slider_max(), 220);
  EXPECT_EQ(dialog.text(F::ini_n_agents), "100");
  EXPECT_EQ(dialog.text(F::DC), "5");
  EXPECT_EQ(dialog.text(F::malthus_max), "50");
  EXPECT_TRUE(dialog.checked(B::norms));
  EXPECT_TRUE(dialog.checked(B::metanorms));
  EXPECT_EQ(dialog.entry(OptionsList::grat), "5");
  EXPECT_EQ(dialog.games(), GameChoice::both);
}

}  // namespace
}  // namespace kivra
