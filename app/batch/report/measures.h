#pragma once
// What a report measures of a run: cooperation in each game, the mean traits,
// the mean wealth and the number of agents. Each is a column of the run
// summary (the run's outcome) and of the detailed table (its trajectory); the
// number of agents at the end is only in the detailed table, whose last row
// gives it.

#include <array>
#include <string>
#include <string_view>

namespace kivra::batch {

enum class Scale {
  share,  // 0 to 1
  trait,  // 0 to 10
  free,   // as the numbers fall
};

struct Measure {
  const char* summary_column;  // "" when the summary has none
  const char* detail_column;
  const char* title;           // "Cooperation in the Collective Action game"
  const char* outcome_note;    // what the run's outcome is: "mean of the last 20 cycles"
  const char* unit;            // the axis of its charts: "share (0 to 1)"
  Scale scale;
  int decimals;                // on the page
};

inline constexpr std::size_t kMeasureCount = 13;

// In the order of the page: cooperation first, then the traits, wealth, agents.
const std::array<Measure, kMeasureCount>& measures();

// The measure whose outcome is the number of agents at the end.
inline constexpr std::size_t kAgentsMeasure = kMeasureCount - 1;

// A field of a table as a number: no number when it is empty (the run's games
// leave it so) or holds anything else.
double table_number(std::string_view field, char decimal_separator);

}  // namespace kivra::batch
