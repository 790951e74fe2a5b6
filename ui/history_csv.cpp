#include "ui/history_csv.h"

#include <charconv>
#include <cmath>

namespace kivra::ui {

namespace {

using S = drawing::HistorySeries;

// The series in the header's order, after cycle, n_agents and av_wealt.
constexpr S kColumns[] = {S::c_in_CA, S::CC,    S::DD,    S::b_str, S::v_str, S::g_str,
                          S::r_str,   S::b_rel, S::v_rel, S::g_rel, S::r_rel};

}  // namespace

std::string csv_number(float value) {
  if (!std::isfinite(value)) return {};
  char text[32];
  // Without a format, to_chars gives the shortest text that reads back as
  // the same float, with '.' in every locale.
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

std::string history_csv(std::span<const THistorySample> samples, std::span<const drawing::SeriesLayout> offered) {
  std::string csv = kHistoryCsvHeader;
  csv += '\n';
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const THistorySample& h = samples[i];
    csv += std::to_string(h.cycle);
    csv += ',';
    csv += std::to_string(h.n_agents);
    csv += ',';
    csv += csv_number(h.av_wealt);
    for (S s : kColumns) {
      csv += ',';
      if (i < offered.size() && offered[i].is_shown(s)) csv += csv_number(drawing::sample_value(h, s));
    }
    csv += '\n';
  }
  return csv;
}

}  // namespace kivra::ui
