/*
 * Maps measures to outcome names and back, chooses the trend threshold from the outcome's scale
 * when none is given, and writes the --regime option's text.
 */
#include "report/regime_choices.h"

#include <strings.h>

#include "report/chart_csv.h"
#include "report/trajectory_trend.h"

namespace kivra::batch {

std::string outcome_name(std::size_t measure) {
  const char* column = measures()[measure].summary_column;
  // A measure whose summary column is empty is named n_agents_end.
  return column[0] ? column : "n_agents_end";
}

std::optional<std::size_t> measure_of_outcome(const std::string& name) {
  for (std::size_t m = 0; m < kMeasureCount; ++m)
    if (::strcasecmp(outcome_name(m).c_str(), name.c_str()) == 0) return m;
  return std::nullopt;
}

std::optional<double> trend_threshold_of(const RegimeChoices& choices) {
  if (choices.trend_threshold) return choices.trend_threshold;
  switch (measures()[choices.measure].scale) {
    case Scale::share: return report::kDefaultTrendThreshold;
    case Scale::trait: return report::kDefaultTrendThreshold * 10;
    case Scale::free: return std::nullopt;
  }
  return std::nullopt;
}

std::string regime_option_text(const RegimeChoices& choices) {
  return "--regime " + outcome_name(choices.measure) + "=" + csv_number(choices.threshold);
}

}  // namespace kivra::batch
