#pragma once
// A frontend that hands every call on to another one: a test puts it between
// the engine and the desktop's frontend and overrides what it wants to watch
// or to act on, while the windows still see everything the run does.

#include "engine/frontend.h"
#include "engine/simulation.h"

namespace kivra::ui::testing {

class ForwardingFrontend : public Frontend {
 public:
  explicit ForwardingFrontend(Frontend& inner) : inner_(inner) {}

  void wait_ms(unsigned ms) override { inner_.wait_ms(ms); }
  void process_events() override { inner_.process_events(); }
  int screen_height() const override { return inner_.screen_height(); }

  void draw_disc(int x, int y, int32_t color) override { inner_.draw_disc(x, y, color); }
  void paint_empty(int x, int y) override { inner_.paint_empty(x, y); }
  void paint_obstacle(int x, int y) override { inner_.paint_obstacle(x, y); }
  void highlight_cell(int x, int y, bool defected) override { inner_.highlight_cell(x, y, defected); }
  void draw_disc_at(int left, int top, int32_t color) override { inner_.draw_disc_at(left, top, color); }
  void erase_disc_at(int left, int top) override { inner_.erase_disc_at(left, top); }
  void world_view_sized(const Simulation& sim) override { inner_.world_view_sized(sim); }

  void run_started(const Simulation& sim) override { inner_.run_started(sim); }
  void pause_changed(const Simulation& sim) override { inner_.pause_changed(sim); }
  void cycle_ended(const Simulation& sim) override { inner_.cycle_ended(sim); }
  void run_ended(const Simulation& sim) override { inner_.run_ended(sim); }
  void beep() override { inner_.beep(); }

  void progress(int history_len) override { inner_.progress(history_len); }
  void clear_history_chart() override { inner_.clear_history_chart(); }
  void plot_history_sample(const Simulation& sim, int k) override { inner_.plot_history_sample(sim, k); }
  void set_news_layout(bool ca_only) override { inner_.set_news_layout(ca_only); }
  void reset_news(const Simulation& sim) override { inner_.reset_news(sim); }
  void show_news_agents(const Simulation& sim) override { inner_.show_news_agents(sim); }
  void draw_news(const Simulation& sim) override { inner_.draw_news(sim); }
  void save_world_picture(const Simulation& sim) override { inner_.save_world_picture(sim); }

 protected:
  Frontend& inner() { return inner_; }

 private:
  Frontend& inner_;
};

}  // namespace kivra::ui::testing
