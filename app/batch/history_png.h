#pragma once
// --chart: every run also saves its history chart as history.png in its
// folder, drawn by the desktop program's own chart code, offscreen while a
// ChartDrawing lives (offscreen_drawing.h).

#include <filesystem>
#include <string>

namespace kivra {
struct Simulation;
}

namespace kivra::batch {

inline constexpr const char* kHistoryChartFile = "history.png";

// Saves the chart of the run's history into `folder`; returns why it could
// not, or an empty text.
std::string save_history_chart(const Simulation& sim, const std::filesystem::path& folder);

}  // namespace kivra::batch
