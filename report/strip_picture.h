#pragma once
// A strip of dots drawn by Qt Charts, as the report's other charts are: for
// each point a column of its runs' outcomes, spread sideways so that runs
// with the same value are told apart; on the regime outcome the dots at or
// above the threshold in one colour, those below in another, and the
// threshold a dashed line. Needs the offscreen Qt application (chart_picture.h).

#include <QtCharts/QChart>
#include <memory>
#include <string>

#include "report/regime_model.h"

namespace kivra::batch {

// For each column: its dots (one series, or at or above then below), then
// the threshold's line when there is one.
std::unique_ptr<QChart> qt_strip_chart_of(const StripChart& strip);

int strip_chart_width(const StripChart& strip);
int strip_chart_height(const StripChart& strip);

// The strip drawn and encoded as PNG; "" when it could not be encoded.
std::string png_of_strip(const StripChart& strip);

// The sideways place of the i-th dot of a column, within -0.3 to 0.3 of its
// middle: the golden ratio's steps, so that neighbours in run order lie apart.
double strip_offset(std::size_t i);

}  // namespace kivra::batch
