#pragma once
// --chart: every run also saves its history chart as history.png in its
// folder, drawn by the desktop program's own chart code. The chart's text
// needs Qt's fonts, which kivra-batch loads on the offscreen platform, so no
// display is needed.

#include <QtGlobal>
#include <filesystem>
#include <memory>
#include <string>

class QGuiApplication;

namespace kivra {
struct Simulation;
}

namespace kivra::batch {

inline constexpr const char* kHistoryChartFile = "history.png";

// While it lives, charts can be drawn: a Qt application on the offscreen
// platform, unless the process already has one. Create it on the main thread
// before the runs start, and let it go once they have all ended.
class ChartDrawing {
 public:
  ChartDrawing();
  ~ChartDrawing();
  ChartDrawing(const ChartDrawing&) = delete;
  ChartDrawing& operator=(const ChartDrawing&) = delete;

 private:
  int argc_ = 3;
  char* argv_[4];
  QtMessageHandler previous_handler_ = nullptr;
  std::unique_ptr<QGuiApplication> app_;
};

// Saves the chart of the run's history into `folder`; returns why it could
// not, or an empty text.
std::string save_history_chart(const Simulation& sim, const std::filesystem::path& folder);

}  // namespace kivra::batch
