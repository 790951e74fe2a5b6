/*
 * Holds the table of measures in page order, each with its summary and detail columns, title,
 * notes, scale and decimals. It also parses a table's fields into numbers. The table is built
 * once, on first use. Its last entry, the number of agents, has no summary column.
 */
#include "app/batch/report/measures.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace kivra::batch {

namespace {

constexpr const char* kLast20 = "mean of the run's last 20 cycles";
constexpr const char* kLastCycle = "at the run's last cycle";
constexpr const char* kShare = "share (0 to 1)";
constexpr const char* kTrait = "mean trait (0 to 10)";

}  // namespace

const std::array<Measure, kMeasureCount>& measures() {
  // Entries must keep the page's order, and the agents measure must stay last, since
  // kAgentsMeasure is kMeasureCount - 1.
  static const std::array<Measure, kMeasureCount> table = {{
      {"C_in_CA", "c_in_CA", "Cooperation in the Collective Action game", kLast20, kShare, Scale::share, 3},
      {"CC_in_PD", "CC", "Mutual cooperation (CC) in the Prisoner's Dilemma", kLast20, kShare, Scale::share, 3},
      {"DD_in_PD", "DD", "Mutual defection (DD) in the Prisoner's Dilemma", kLast20, kShare, Scale::share, 3},
      {"av_bld_s", "b_str", "Boldness towards strangers", kLastCycle, kTrait, Scale::trait, 2},
      {"av_vg_s", "v_str", "Vengefulness towards strangers", kLastCycle, kTrait, Scale::trait, 2},
      {"av_gt_s", "g_str", "Gratefulness towards strangers", kLastCycle, kTrait, Scale::trait, 2},
      {"av_rb_s", "r_str", "Remembrance towards strangers", kLastCycle, kTrait, Scale::trait, 2},
      {"av_bld_r", "b_rel", "Boldness towards relatives", kLastCycle, kTrait, Scale::trait, 2},
      {"av_vg_r", "v_rel", "Vengefulness towards relatives", kLastCycle, kTrait, Scale::trait, 2},
      {"av_gt_r", "g_rel", "Gratefulness towards relatives", kLastCycle, kTrait, Scale::trait, 2},
      {"av_rb_r", "r_rel", "Remembrance towards relatives", kLastCycle, kTrait, Scale::trait, 2},
      {"av_wealt", "av_wealt", "Mean wealth per cycle of life", kLastCycle, "wealth per cycle of life", Scale::free, 2},
      {"", "n_agents", "Number of agents", kLastCycle, "agents", Scale::free, 1},
  }};
  return table;
}

double table_number(std::string_view field, char decimal_separator) {
  // A trailing carriage return from CRLF line ends is dropped before parsing.
  if (!field.empty() && field.back() == '\r') field.remove_suffix(1);
  // An empty field gives NaN. So does a field over 64 characters, which could not fit the copy
  // buffer.
  if (field.empty() || field.size() > 64) return std::numeric_limits<double>::quiet_NaN();
  char text[64];
  // from_chars reads only '.' as the decimal point, so the separator is swapped for it: with ','
  // as separator, "0,25" becomes "0.25".
  std::replace_copy(field.begin(), field.end(), text, decimal_separator, '.');
  double v = 0;
  const auto r = std::from_chars(text, text + field.size(), v);
  // Only a parse that consumes the whole field gives a number: "12x" stops early and yields NaN.
  return r.ec == std::errc() && r.ptr == text + field.size() ? v : std::numeric_limits<double>::quiet_NaN();
}

}  // namespace kivra::batch
