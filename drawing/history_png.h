#pragma once
// A run's history chart saved as history.png in its folder, drawn by the
// desktop program's own chart code, offscreen while an OffscreenDrawing
// lives (offscreen_drawing.h).

#include <filesystem>
#include <string>

namespace kivra {
struct Simulation;
}

namespace kivra::drawing {

inline constexpr const char* kHistoryChartFile = "history.png";

// Saves the chart of the run's history into `folder`; returns why it could
// not, or an empty text.
std::string save_history_chart(const Simulation& sim, const std::filesystem::path& folder);

}  // namespace kivra::drawing
