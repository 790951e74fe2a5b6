#pragma once
// What the engine needs from a user interface: a place to draw the world, a
// way to let pending user input through while time passes, and the windows'
// notifications. The engine calls these at the points where the model changes;
// it never knows which windows exist. Every method does nothing by default, so
// the headless frontend is simply the base class, and a test overrides only
// what it watches.

#include <cstdint>

namespace kivra {

struct Simulation;

class Frontend {
 public:
  virtual ~Frontend() = default;

  // Pacing. wait_ms processes pending user events, at least once, until at
  // least ms milliseconds have passed; process_events processes them once.
  virtual void wait_ms(unsigned /*ms*/) {}
  virtual void process_events() {}
  virtual int screen_height() const { return 768; }

  // World view primitives, in cells of the grid; colours are packed
  // blue * 65536 + green * 256 + red. Every shape has a black outline.
  virtual void draw_disc(int /*x*/, int /*y*/, int32_t /*color*/) {}
  virtual void paint_empty(int /*x*/, int /*y*/) {}
  virtual void paint_obstacle(int /*x*/, int /*y*/) {}
  // The encounter display: the cell square white (cooperated) or red (defected).
  virtual void highlight_cell(int /*x*/, int /*y*/, bool /*defected*/) {}
  // The move glide, in pixels of the world view's client area: a disc whose
  // bounding square of cell_size pixels starts at (left, top).
  virtual void draw_disc_at(int /*left*/, int /*top*/, int32_t /*color*/) {}
  virtual void erase_disc_at(int /*left*/, int /*top*/) {}
  // The world's size or cell size was set: size the world window and the
  // off-screen picture, bring the news window to the front.
  virtual void world_view_sized(const Simulation&) {}

  // Run control.
  virtual void run_started(const Simulation&) {}
  virtual void pause_changed(const Simulation&) {}
  virtual void cycle_ended(const Simulation&) {}
  virtual void run_ended(const Simulation&) {}
  virtual void beep() {}

  // The windows fed by the statistics.
  virtual void progress(int /*history_len*/) {}
  virtual void clear_history_chart() {}
  virtual void plot_history_sample(const Simulation&, int /*k*/) {}
  virtual void set_news_layout(bool /*ca_only*/) {}
  virtual void reset_news(const Simulation&) {}
  virtual void show_news_agents(const Simulation&) {}
  virtual void draw_news(const Simulation&) {}
  virtual void save_world_picture(const Simulation&) {}
};

// Draws nothing and never waits: what tests and the batch runner use.
class HeadlessFrontend final : public Frontend {};

}  // namespace kivra
