#pragma once
// The engine's frontend on Qt: the drawing primitives paint the world
// window's picture, the waits let Qt process pending events, and the run's
// notifications reach the windows.

#include "engine/frontend.h"
#include "ui/windows.h"

namespace kivra::ui {

class WorldPicture;

class QtFrontend final : public Frontend {
 public:
  QtFrontend(Simulation& sim, Windows& windows) : sim_(sim), windows_(windows) {}

  void wait_ms(unsigned ms) override;
  void process_events() override;
  int screen_height() const override;

  void draw_disc(int x, int y, int32_t color) override;
  void paint_empty(int x, int y) override;
  void paint_obstacle(int x, int y) override;
  void highlight_cell(int x, int y, bool defected) override;
  void draw_disc_at(int left, int top, int32_t color) override;
  void erase_disc_at(int left, int top) override;
  void world_view_sized(const Simulation& sim) override;

  void run_started(const Simulation& sim) override;
  void pause_changed(const Simulation& sim) override;
  void run_ended(const Simulation& sim) override;
  void beep() override;
  void progress(int history_len) override;
  void clear_history_chart() override;
  void plot_history_sample(const Simulation& sim, int k) override;
  void set_news_layout(bool ca_only) override;
  void reset_news(const Simulation& sim) override;
  void show_news_agents(const Simulation& sim) override;
  void draw_news(const Simulation& sim) override;
  void save_world_picture(const Simulation& sim) override;

 private:
  // The world window's picture, with the geometry of the current cell size
  // and world; null before the windows exist.
  WorldPicture* picture();
  void show_changed(int x, int y);
  void show_changed_square(int left, int top);

  Simulation& sim_;
  Windows& windows_;
};

}  // namespace kivra::ui
