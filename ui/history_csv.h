#pragma once
// The history samples as CSV text, for R, Python or a spreadsheet: a header,
// then one line per sample with its cycle, the population, the mean wealth
// per cycle of life and the eleven series of the history chart.
//
// Fields are separated by ',' and numbers use '.' as the decimal point
// whatever the desktop's locale: a comma cannot be both, and '.' is what
// R's read.csv and Python's csv module and pandas read without being told.
// (The program's own tables keep the locale's separator and a tab.) Each
// value is written as the shortest decimal text that reads back as the very
// float the run computed, so nothing is lost on the way to a plot; three
// decimals, as in the tables, would flatten small wealth values and the
// slow drift of a trait.

#include <span>
#include <string>

#include "drawing/history_series.h"

namespace kivra::ui {

// The detailed table's column names, in its order, so that a saved history
// lines up with kivradet.dat column for column.
inline constexpr const char* kHistoryCsvHeader =
    "cycle,n_agents,av_wealt,c_in_CA,CC,DD,b_str,v_str,g_str,r_str,b_rel,v_rel,g_rel,r_rel";

// One line per sample after the header. offered[i] holds the series that the
// game settings offered when samples[i] was taken: a series they did not
// offer (the Prisoner's Dilemma's with only the Collective Action game, the
// relatives' without kinship, ...) is an empty field, never a 0 that would
// read as a measured value. Every line ends with '\n'.
std::string history_csv(std::span<const THistorySample> samples, std::span<const drawing::SeriesLayout> offered);

// The shortest text with '.' that reads back as exactly this float; empty for
// a value that is not a finite number.
std::string csv_number(float value);

}  // namespace kivra::ui
