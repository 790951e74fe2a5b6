/*
 * Draws a one-line progress bar on the given stream, redrawn in place by a leading carriage
 * return. A mutex guards the count and the time of the last drawing, so step_done may be called
 * from several threads.
 */
#include "app/batch/progress_bar.h"

#include <cstdio>

namespace kivra::batch {

ProgressBar::ProgressBar(std::ostream* err, std::size_t total, std::string what)
    : err_(err), total_(total), what_(std::move(what)), start_(std::chrono::steady_clock::now()) {
  if (err_) draw();
}

void ProgressBar::step_done() {
  if (!err_) return;
  std::lock_guard<std::mutex> lock(mutex_);
  ++done_;
  const auto now = std::chrono::steady_clock::now();
  // Redraws at most every 100 ms, but always on the last step, so the bar ends full.
  if (done_ < total_ && now - last_draw_ < std::chrono::milliseconds(100)) return;
  draw();
}

void ProgressBar::finish() {
  if (!err_) return;
  std::lock_guard<std::mutex> lock(mutex_);
  draw();
  *err_ << "\n" << std::flush;
}

void ProgressBar::draw() {
  constexpr std::size_t width = 30;
  last_draw_ = std::chrono::steady_clock::now();
  // For example, 7 of 20 done gives 30*7/20 = 10 marks; with a total of 0 the bar is full.
  const std::size_t filled = total_ > 0 ? width * done_ / total_ : width;
  const double seconds = std::chrono::duration<double>(last_draw_ - start_).count();
  const double rate = seconds > 0 ? static_cast<double>(done_) / seconds : 0.0;
  const std::string bar = std::string(filled, '#') + std::string(width - filled, ' ');
  char line[200];
  if (rate > 0) {
    // Time left is the steps remaining divided by the mean rate so far: 150 left at 2.5/s gives 60
    // s, shown as 1:00.
    const long left = static_cast<long>(static_cast<double>(total_ - done_) / rate);
    std::snprintf(line, sizeof line, "\r[%s] %zu/%zu %s  %.2f/s  %ld:%02ld left ", bar.c_str(), done_, total_,
                  what_.c_str(), rate, left / 60, left % 60);
  } else {
    std::snprintf(line, sizeof line, "\r[%s] %zu/%zu %s ", bar.c_str(), done_, total_, what_.c_str());
  }
  *err_ << line << std::flush;
}

}  // namespace kivra::batch
