#pragma once
// The fifteen checks that the options must pass before they are applied,
// defined once. The options dialog makes them on the texts of its fields
// (converting each value as a check first needs it); a run makes them on the
// parameters, so that values that never passed the dialog (a settings file
// that failed at start-up) cannot start a run either.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/params.h"

namespace kivra {

struct Simulation;

// The pages of the options dialog.
enum class OptionsPage { general_1, general_2, prisoners_dilemma, collective_action };

// "General Options I", "General Options II", "Prisoner's Dilemma", "Collective Action".
std::string_view page_title(OptionsPage page);

// The text fields of the options dialog, named after the parameter each one
// edits (the windows' control in brackets).
enum class OptionsField {
  w_height,         // "Height:" (Edit1)
  w_width,          // "Width:" (Edit2)
  ini_n_agents,     // "Number of Agents:" (Edit3)
  n_cycles,         // "How many cycles must be executed?" (Edit18)
  cycletosave,      // "Cycle number:" (Edit26)
  image_every,      // the number of pictures (Edit5)
  image_name,       // the pictures' name (Edit25)
  malthus_max,      // "% of the available space is occupied." (Edit11)
  malthus_rate,     // "% of the agents die in this occasion" (Edit12)
  seed,             // the chosen seed (Edit4)
  repro_age,        // "Age of Reprod." average (Edit17)
  repro_std,        // "Age of Reprod." deviation (Edit20)
  age,              // "Death Age" average (Edit6)
  age_std,          // "Death Age" deviation (Edit8)
  mutation,         // "Mutation Rate:" (Edit19)
  wealth_to_rel,    // "% of its wealth goes to their relatives" (Edit9)
  wealth_to_socty,  // "% of its wealth goes to the society as a whole" (Edit10)
  DC,               // (Edit13)
  CC,               // (Edit14)
  DD,               // (Edit15)
  CD,               // (Edit16)
  cost_coop,        // "Cost of cooperation:" (Edit7)
  socty_gain,       // "Increase in society's wealth:" (Edit21)
  punishment,       // "Cost of being punished:" (Edit22)
  enf_c,            // "Enforcement cost:" (Edit23)
};
constexpr int kOptionsFieldCount = 25;

// How the dialog names a field, for messages about its text: "Width",
// "Number of Agents", "DC", ...
std::string_view field_label(OptionsField field);
// The page that holds the field.
OptionsPage page_of(OptionsField field);

// The conversion error of a field's text, naming the field:
// "'abc' is not a valid integer value for \"Width\"."
std::string not_an_integer_in(OptionsField field, std::string_view text);

// The values the checks read. The height and width are the sliders' positions
// in the dialog; mutation is the Mutation Rate text after its separator step.
enum class CheckedValue {
  w_height, w_width, ini_n_agents, malthus_max, malthus_rate, repro_age, repro_std,
  age, age_std, DC, CC, DD, CD, wealth_to_rel, wealth_to_socty, mutation,
};
constexpr int kCheckedValueCount = 16;

// The field a checked value is read from.
OptionsField field_of(CheckedValue value);

// The numbers one check is made on.
struct CheckNumbers {
  std::array<long long, kCheckedValueCount> value{};  // by CheckedValue; mutation unused
  std::optional<double> mutation_rate;                // nothing: not a real number
  bool die_after_repro = false;

  long long operator[](CheckedValue v) const { return value[static_cast<int>(v)]; }
};

struct OptionCheck {
  int number;  // 1..15, the order in which the checks are made
  OptionsPage page;
  OptionsField field;  // the field selected and focused when the check fails
  std::string_view message;
  std::vector<CheckedValue> reads;  // converted in this order before the check is made
  // The death-age check is not made (and the death ages not read) while
  // agents die right after reproducing.
  bool skipped_when_dying_after_reproducing;
  bool (*fails)(const CheckNumbers&);
};

// The fifteen checks, in the order in which they are made.
const std::vector<OptionCheck>& option_checks();

// The numbers of the checks read from the parameters; the mutation text goes
// through the separator step with `decimal_separator`.
CheckNumbers check_numbers_of(const TSimParams& params, char decimal_separator);

// The first check that the parameters fail, if any.
const OptionCheck* first_failed_check(const TSimParams& params, char decimal_separator);

// Why a run cannot start on the simulation's parameters: the message of the
// first option check they fail (the mutation text read with the tables'
// decimal separator), else the engine's refusal of unsafe values; nothing
// when the run may start.
std::optional<std::string> run_refusal_with_option_checks(const Simulation& sim);
// The same for a saved run about to go on: its population is already in the
// world, so only the values every cycle needs are the engine's to refuse.
std::optional<std::string> continue_refusal_with_option_checks(const Simulation& sim);

}  // namespace kivra
