/*
 * Gives the options dialog's pages and fields their titles and labels, holds the table of fifteen
 * option checks, and makes those checks on parameters. check_numbers_of turns parameters into the
 * numbers the checks read, first_failed_check walks the table in order and returns the first check
 * that fails, and the two refusal functions put that message ahead of the engine's own refusal of
 * a run or of a continued run. The table is built once and lives for the whole program, so the
 * pointers handed out stay valid.
 */
#include "settings/option_checks.h"

#include "engine/run_checks.h"
#include "engine/simulation.h"
#include "settings/number_text.h"

namespace kivra {

std::string_view page_title(OptionsPage page) {
  switch (page) {
    case OptionsPage::general_1: return "General Options I";
    case OptionsPage::general_2: return "General Options II";
    case OptionsPage::prisoners_dilemma: return "Prisoner's Dilemma";
    case OptionsPage::collective_action: return "Collective Action";
  }
  // Reached only for a value outside the enumeration, which gets an empty title.
  return "";
}

std::string_view field_label(OptionsField f) {
  using F = OptionsField;
  switch (f) {
    case F::w_height: return "Height";
    case F::w_width: return "Width";
    case F::ini_n_agents: return "Number of Agents";
    case F::n_cycles: return "How many cycles must be executed?";
    case F::cycletosave: return "Cycle number";
    case F::image_every: return "the number of pictures of the World";
    case F::image_name: return "the name of the pictures";
    case F::malthus_max: return "% of the available space is occupied";
    case F::malthus_rate: return "% of the agents die in this occasion";
    case F::seed: return "Random Seed";
    case F::repro_age: return "Age of Reprod. (Aver.)";
    case F::repro_std: return "Age of Reprod. (Std. Dev.)";
    case F::age: return "Death Age (Aver.)";
    case F::age_std: return "Death Age (Std. Dev.)";
    case F::mutation: return "Mutation Rate";
    case F::wealth_to_rel: return "% of its wealth goes to their relatives";
    case F::wealth_to_socty: return "% of its wealth goes to the society as a whole";
    case F::DC: return "DC";
    case F::CC: return "CC";
    case F::DD: return "DD";
    case F::CD: return "CD";
    case F::cost_coop: return "Cost of cooperation";
    case F::socty_gain: return "Increase in society's wealth";
    case F::punishment: return "Cost of being punished";
    case F::enf_c: return "Enforcement cost";
  }
  return "";
}

// Fields not listed below fall to the default and lie on the second general page: the Malthusian,
// reproduction, death-age, wealth, seed and mutation fields.
OptionsPage page_of(OptionsField f) {
  using F = OptionsField;
  switch (f) {
    case F::w_height:
    case F::w_width:
    case F::ini_n_agents:
    case F::n_cycles:
    case F::cycletosave:
    case F::image_every:
    case F::image_name: return OptionsPage::general_1;
    case F::DC:
    case F::CC:
    case F::DD:
    case F::CD: return OptionsPage::prisoners_dilemma;
    case F::cost_coop:
    case F::socty_gain:
    case F::punishment:
    case F::enf_c: return OptionsPage::collective_action;
    default: return OptionsPage::general_2;
  }
}

// Example: field DC with text "1x" gives "'1x' is not a valid integer value for \"DC\".".
std::string not_an_integer_in(OptionsField field, std::string_view text) {
  return not_an_integer_message(text) + " for \"" + std::string(field_label(field)) + "\".";
}

OptionsField field_of(CheckedValue v) {
  switch (v) {
    case CheckedValue::w_height: return OptionsField::w_height;
    case CheckedValue::w_width: return OptionsField::w_width;
    case CheckedValue::ini_n_agents: return OptionsField::ini_n_agents;
    case CheckedValue::malthus_max: return OptionsField::malthus_max;
    case CheckedValue::malthus_rate: return OptionsField::malthus_rate;
    case CheckedValue::repro_age: return OptionsField::repro_age;
    case CheckedValue::repro_std: return OptionsField::repro_std;
    case CheckedValue::age: return OptionsField::age;
    case CheckedValue::age_std: return OptionsField::age_std;
    case CheckedValue::DC: return OptionsField::DC;
    case CheckedValue::CC: return OptionsField::CC;
    case CheckedValue::DD: return OptionsField::DD;
    case CheckedValue::CD: return OptionsField::CD;
    case CheckedValue::wealth_to_rel: return OptionsField::wealth_to_rel;
    case CheckedValue::wealth_to_socty: return OptionsField::wealth_to_socty;
    case CheckedValue::mutation: return OptionsField::mutation;
  }
  // A value outside the enumeration maps to the height field.
  return OptionsField::w_height;
}

// Order is significant, as callers stop at the first check that fails. Check 15 dereferences the
// mutation rate, and reaches it with a value only because check 14, made before it, fails on a
// missing one. Checks 10 to 12 together demand DC > CC > DD > CD: with DD 1, CC 3, DC 5 and CD 0
// all pass, while DD 0 and CD 0 fail check 10.
const std::vector<OptionCheck>& option_checks() {
  using V = CheckedValue;
  using F = OptionsField;
  using N = const CheckNumbers&;
  constexpr auto I = OptionsPage::general_1;
  constexpr auto II = OptionsPage::general_2;
  constexpr auto PD = OptionsPage::prisoners_dilemma;
  // Built on the first call and shared by every later one. Check 7, for example, fails for death
  // age 28, death deviation 5, reproduction age 20 and deviation 5, as 5 + 20 + 5 = 30 exceeds 28;
  // check 5 fails for a rate of 10 or of 60.
  static const std::vector<OptionCheck> checks = {
      {1, I, F::w_height, "The minimum world's height is 4!", {V::w_height}, false,
       [](N n) { return n[V::w_height] < 4; }},
      {2, I, F::w_width, "The minimum world's width is 4!", {V::w_width}, false,
       [](N n) { return n[V::w_width] < 4; }},
      {3, I, F::ini_n_agents, "The minimum number of agents is 7!", {V::ini_n_agents}, false,
       [](N n) { return n[V::ini_n_agents] < 7; }},
      {4, II, F::malthus_max, "The percentage of occupied cells can't be bigger than 50%.", {V::malthus_max}, false,
       [](N n) { return n[V::malthus_max] > 50; }},
      {5, II, F::malthus_rate, "During Malthusian correction between 15% and 50% of the population must die!",
       {V::malthus_rate}, false, [](N n) { return n[V::malthus_rate] > 50 || n[V::malthus_rate] < 15; }},
      {6, II, F::repro_age, "The minimal reproduction age is 3.", {V::repro_age}, false,
       [](N n) { return n[V::repro_age] < 3; }},
      {7, II, F::repro_age, "The death age is too small for the chosen reproduction age.",
       {V::age_std, V::repro_age, V::repro_std, V::age}, true,
       [](N n) { return n[V::age_std] + n[V::repro_age] + n[V::repro_std] > n[V::age]; }},
      {8, PD, F::DC, "The payoff for DC must be less than 121.", {V::DC}, false,
       [](N n) { return n[V::DC] >= 121; }},
      {9, PD, F::CD, "The payoff for CD can't be smaller than -30.", {V::CD}, false,
       [](N n) { return n[V::CD] < -30; }},
      {10, PD, F::DD, "The payoff for DD must be bigger than the payoff for CD.", {V::DD, V::CD}, false,
       [](N n) { return n[V::DD] <= n[V::CD]; }},
      {11, PD, F::CC, "The payoff for CC must be bigger than the payoff for DD.", {V::CC, V::DD}, false,
       [](N n) { return n[V::CC] <= n[V::DD]; }},
      {12, PD, F::DC, "The payoff for DC must be bigger than the payoff for CC.", {V::DC, V::CC}, false,
       [](N n) { return n[V::DC] <= n[V::CC]; }},
      {13, II, F::wealth_to_rel, "The wealth to be inherited can't be bigger than 100%",
       {V::wealth_to_rel, V::wealth_to_socty}, false,
       [](N n) { return n[V::wealth_to_rel] + n[V::wealth_to_socty] > 100; }},
      {14, II, F::mutation, "Please, digit a valid real number.", {V::mutation}, false,
       [](N n) { return !n.mutation_rate.has_value(); }},
      {15, II, F::mutation, "The mutation rate must be lower than 0.3!", {V::mutation}, false,
       [](N n) { return *n.mutation_rate >= 0.3; }},
  };
  return checks;
}

// The integer parameters go in by their CheckedValue index; the array's mutation slot stays 0, as
// checks 14 and 15 read mutation_rate instead. The mutation text is first mapped to the separator,
// so "0.05" and "0,05" both read as 0.05 when the separator is ','.
CheckNumbers check_numbers_of(const TSimParams& p, char decimal_separator) {
  CheckNumbers n;
  auto set = [&](CheckedValue v, long long x) { n.value[static_cast<int>(v)] = x; };
  set(CheckedValue::w_height, p.w_height);
  set(CheckedValue::w_width, p.w_width);
  set(CheckedValue::ini_n_agents, p.ini_n_agents);
  set(CheckedValue::malthus_max, p.malthus_max);
  set(CheckedValue::malthus_rate, p.malthus_rate);
  set(CheckedValue::repro_age, p.repro_age);
  set(CheckedValue::repro_std, p.repro_std);
  set(CheckedValue::age, p.age);
  set(CheckedValue::age_std, p.age_std);
  set(CheckedValue::DC, p.DC);
  set(CheckedValue::CC, p.CC);
  set(CheckedValue::DD, p.DD);
  set(CheckedValue::CD, p.CD);
  set(CheckedValue::wealth_to_rel, p.wealth_to_rel);
  set(CheckedValue::wealth_to_socty, p.wealth_to_socty);
  n.mutation_rate = to_real(with_decimal_separator(p.mutation, decimal_separator), decimal_separator);
  n.die_after_repro = p.die_after_repro;
  return n;
}

// Unlike the dialog, every value is converted before any check is made, since parameters already
// hold numbers; the death-age check is passed over while agents die after reproducing. Returns a
// pointer into the static table, or nullptr when every check passes.
const OptionCheck* first_failed_check(const TSimParams& params, char decimal_separator) {
  const CheckNumbers n = check_numbers_of(params, decimal_separator);
  for (const OptionCheck& c : option_checks()) {
    if (c.skipped_when_dying_after_reproducing && n.die_after_repro) continue;
    if (c.fails(n)) return &c;
  }
  return nullptr;
}

// The option checks come first; the engine's run_refusal is asked only when all fifteen pass, so
// at most one message is returned.
std::optional<std::string> run_refusal_with_option_checks(const Simulation& sim) {
  if (const OptionCheck* c = first_failed_check(sim.params, sim.output.decimal_separator))
    return std::string(c->message);
  return run_refusal(sim);
}

// As above, but the engine's part is cycle_refusal on the parameters alone.
std::optional<std::string> continue_refusal_with_option_checks(const Simulation& sim) {
  if (const OptionCheck* c = first_failed_check(sim.params, sim.output.decimal_separator))
    return std::string(c->message);
  return cycle_refusal(sim.params);
}

}  // namespace kivra
