#include "app/batch/progress_bar.h"

#include <cstdio>
#include <string>

namespace kivra::batch {

ProgressBar::ProgressBar(std::ostream* err, int total)
    : err_(err), total_(total), start_(std::chrono::steady_clock::now()) {
  if (err_) draw();
}

void ProgressBar::run_done() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++done_;
  if (err_) draw();
}

void ProgressBar::finish() {
  if (err_) *err_ << "\n" << std::flush;
}

void ProgressBar::draw() {
  constexpr int width = 30;
  const int filled = total_ > 0 ? width * done_ / total_ : width;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  const double rate = seconds > 0 ? done_ / seconds : 0.0;
  char line[160];
  if (rate > 0) {
    const long left = static_cast<long>((total_ - done_) / rate);
    std::snprintf(line, sizeof line, "\r[%s%s] %d/%d runs  %.2f runs/s  %ld:%02ld left ",
                  std::string(filled, '#').c_str(), std::string(width - filled, ' ').c_str(), done_, total_, rate,
                  left / 60, left % 60);
  } else {
    std::snprintf(line, sizeof line, "\r[%s%s] %d/%d runs ", std::string(filled, '#').c_str(),
                  std::string(width - filled, ' ').c_str(), done_, total_);
  }
  *err_ << line << std::flush;
}

}  // namespace kivra::batch
