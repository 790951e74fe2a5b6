#pragma once
// --chart: every run also saves its history chart as history.png in its
// folder, drawn by the desktop program's own chart code. The chart's text
// needs Qt's fonts, which kivra-batch loads on the offscreen platform, so no
// display is needed.

#include <filesystem>
#include <string>

namespace kivra {
struct Simulation;
}

namespace kivra::batch {

inline constexpr const char* kHistoryChartFile = "history.png";

// Makes Qt's fonts available without a display, once per process; call from
// the main thread before the runs start. A process that already has a Qt
// application keeps it.
void prepare_chart_drawing();

// Saves the chart of the run's history into `folder`; returns why it could
// not, or an empty text.
std::string save_history_chart(const Simulation& sim, const std::filesystem::path& folder);

}  // namespace kivra::batch
