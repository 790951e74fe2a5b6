#pragma once
// A phase diagram as two heat maps side by side, painted in the report's
// font: the regime outcome's mean in each cell of two keys' values, and the
// share of the cell's runs at or above the threshold, each with its colour
// scale, the number written in each cell that has room for it.

#include <QColor>
#include <string>

#include "report/regime_model.h"

namespace kivra::batch {

inline constexpr int kPhaseWidth = 1280;
inline constexpr int kPhaseHeight = 520;

// The colour of a value from 0 (dark blue) to 1 (yellow), a scale that is
// read the same in grey and by readers with common colour blindness.
QColor heat_colour(double fraction);

// The two maps drawn and encoded as PNG; "" when it could not be encoded.
// `decimals`: of the mean written in a cell.
std::string png_of_phase(const PhaseChart& chart, Scale scale, int decimals);

}  // namespace kivra::batch
