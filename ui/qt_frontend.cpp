#include "ui/qt_frontend.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QTimer>

#include "engine/simulation.h"
#include "ui/end_of_run_tone.h"
#include "ui/history_window.h"
#include "ui/main_window.h"
#include "ui/news_window.h"
#include "ui/world_picture_writer.h"
#include "ui/world_window.h"
#include "ui/world_picture.h"

namespace kivra::ui {

void QtFrontend::wait_ms(unsigned ms) {
  QElapsedTimer clock;  // monotonic
  clock.start();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  while (clock.elapsed() < static_cast<qint64>(ms)) {
    // Sleep until an event comes or the time is up, whichever is first.
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(static_cast<int>(static_cast<qint64>(ms) - clock.elapsed()));
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
}

void QtFrontend::process_events() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

int QtFrontend::screen_height() const {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().height() : Frontend::screen_height();
}

WorldPicture* QtFrontend::picture() {
  if (!windows_.world) return nullptr;
  WorldPicture& pic = windows_.world->picture();
  pic.fit_to(sim_.params);
  return &pic;
}

void QtFrontend::show_changed(int x, int y) {
  if (WorldPicture* pic = picture()) windows_.world->show_changed(pic->cell_rect(x, y));
}

void QtFrontend::show_changed_square(int left, int top) {
  const int s = sim_.params.cell_size;
  windows_.world->show_changed(QRect(left, top, s, s));
}

void QtFrontend::draw_disc(int x, int y, int32_t color) {
  if (WorldPicture* pic = picture()) {
    pic->draw_disc(x, y, color);
    show_changed(x, y);
  }
}

void QtFrontend::paint_empty(int x, int y) {
  if (WorldPicture* pic = picture()) {
    pic->paint_empty(x, y);
    show_changed(x, y);
  }
}

void QtFrontend::paint_obstacle(int x, int y) {
  if (WorldPicture* pic = picture()) {
    pic->paint_obstacle(x, y);
    show_changed(x, y);
  }
}

void QtFrontend::highlight_cell(int x, int y, bool defected) {
  if (WorldPicture* pic = picture()) {
    pic->highlight_cell(x, y, defected);
    show_changed(x, y);
  }
}

void QtFrontend::draw_disc_at(int left, int top, int32_t color) {
  if (WorldPicture* pic = picture()) {
    pic->draw_disc_at(left, top, color);
    show_changed_square(left, top);
  }
}

void QtFrontend::erase_disc_at(int left, int top) {
  if (WorldPicture* pic = picture()) {
    pic->erase_disc_at(left, top);
    show_changed_square(left, top);
  }
}

void QtFrontend::world_view_sized(const Simulation& sim) {
  if (windows_.picture_writer) windows_.picture_writer->fit_to(sim.params);
  if (!windows_.world) return;
  windows_.world->fit_to(sim.params);
  if (sim.params.show_world) windows_.world->show();
  if (windows_.news && windows_.news->isVisible()) windows_.news->raise();
}

void QtFrontend::run_started(const Simulation&) {
  if (windows_.main) windows_.main->show_run_started();
  if (windows_.history) windows_.history->show_run_started();
}

void QtFrontend::pause_changed(const Simulation& sim) {
  if (windows_.main) windows_.main->show_pause_state(sim.paused);
}

void QtFrontend::run_ended(const Simulation&) {
  if (windows_.main) windows_.main->show_run_ended();
  if (windows_.history) windows_.history->show_run_ended();
}

// 500 Hz for 500 ms, or the system bell where there is no audio device.
void QtFrontend::beep() { play_end_of_run_tone(); }

void QtFrontend::progress(int history_len) {
  if (windows_.main) windows_.main->set_progress(history_len);
}

void QtFrontend::clear_history_chart() {
  if (windows_.history) windows_.history->clear_history_chart();
}

void QtFrontend::plot_history_sample(const Simulation&, int k) {
  if (windows_.history) windows_.history->plot_history_sample(k);
}

void QtFrontend::set_news_layout(bool ca_only) {
  if (windows_.news) windows_.news->set_news_layout(ca_only);
}

void QtFrontend::reset_news(const Simulation& sim) {
  if (windows_.news) windows_.news->reset_news();
  // The run has fixed its seed by now, chosen or from the clock.
  if (windows_.main) windows_.main->show_run_seed(sim.params.seed);
}

void QtFrontend::show_news_agents(const Simulation&) {
  if (windows_.news) windows_.news->show_news_agents();
}

void QtFrontend::draw_news(const Simulation&) {
  if (windows_.news) windows_.news->draw_news();
}

// Drawn off screen, so pictures are taken whether or not the world is shown.
void QtFrontend::save_world_picture(const Simulation& sim) {
  if (windows_.picture_writer) windows_.picture_writer->save_world_picture(sim);
}

}  // namespace kivra::ui
