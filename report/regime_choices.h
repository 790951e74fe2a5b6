#pragma once
// What the report's regimes are measured against: the outcome that tells a
// run's regime (cooperation in the Collective Action game unless the user
// names another), the threshold that splits its runs, and the trend over the
// last fifth of a run beyond which the run counts as still changing.

#include <optional>
#include <string>

#include "report/measures.h"
#include "report/outcome_regimes.h"

namespace kivra::batch {

struct RegimeChoices {
  std::size_t measure = 0;  // cooperation in the Collective Action game
  double threshold = report::kDefaultRegimeThreshold;
  std::optional<double> trend_threshold;  // nothing: the outcome's scale gives it
};

// The outcome's name as the report's CSV files give it: the summary's column
// ("C_in_CA"), or "n_agents_end" for the number of agents at the end.
std::string outcome_name(std::size_t measure);

// The measure of an outcome's name (any case); nothing when no outcome has it.
std::optional<std::size_t> measure_of_outcome(const std::string& name);

// The trend threshold the page states: the one given, else 0.05 on a share
// and 0.5 on a trait; nothing for wealth and agents, whose scale is the
// study's own (the user gives one with --trend-threshold).
std::optional<double> trend_threshold_of(const RegimeChoices& choices);

// "--regime C_in_CA=0.5", as the page names the option.
std::string regime_option_text(const RegimeChoices& choices);

}  // namespace kivra::batch
