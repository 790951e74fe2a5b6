#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "engine/agent_table.h"
#include "engine/world_drawing.h"
#include "ui/desktop_services.h"
#include "ui/main_window.h"
#include "ui/qt_frontend.h"
#include "ui/window_layout.h"
#include "ui/world_window.h"

namespace kivra::ui {
namespace {

// A world window drawn by the engine through the Qt frontend.
class WorldViewTest : public ::testing::Test {
 protected:
  WorldViewTest() : sim_(make_simulation()), form_(), frontend_(*sim_, windows_) {
    windows_.world = &form_;
    sim_->frontend = &frontend_;
  }
  ~WorldViewTest() override { sim_->frontend = &sim_->headless; }

  void size_world(int width, int height) {
    sim_->params.w_width = static_cast<int8_t>(width);
    sim_->params.w_height = static_cast<int8_t>(height);
    size_world_view(*sim_);
  }

  QColor pixel(int x, int y) const { return form_.picture().image().pixelColor(x, y); }

  std::unique_ptr<Simulation> sim_;
  Windows windows_;
  WorldWindow form_;
  QtFrontend frontend_;
};

TEST_F(WorldViewTest, TenByTenWorldAtCellSizeTwelveCoversItsPixelsExactly) {
  ASSERT_GE(QGuiApplication::primaryScreen()->geometry().height(), 500);
  size_world(10, 10);
  EXPECT_EQ(sim_->params.cell_size, 12);
  EXPECT_EQ(form_.size(), QSize(126, 145));
  EXPECT_EQ(form_.picture().image().size(), QSize(126, 145));
  EXPECT_TRUE(form_.isVisible());

  // A highlighted square is one colour edge to edge, so it shows the pixels a cell covers.
  frontend_.highlight_cell(1, 1, false);
  frontend_.highlight_cell(10, 10, true);
  for (int i = 3; i <= 14; ++i) {
    EXPECT_EQ(pixel(i, 3), QColor(Qt::white)) << i;
    EXPECT_EQ(pixel(3, i), QColor(Qt::white)) << i;
    EXPECT_EQ(pixel(14, i), QColor(Qt::white)) << i;
  }
  EXPECT_EQ(pixel(2, 3), QColor(Qt::black));
  EXPECT_EQ(pixel(15, 3), QColor(Qt::black));
  EXPECT_EQ(pixel(3, 15), QColor(Qt::black));
  for (int i = 111; i <= 122; ++i) EXPECT_EQ(pixel(i, 111), QColor(255, 60, 60)) << i;
  EXPECT_EQ(pixel(110, 111), QColor(Qt::black));
  EXPECT_EQ(pixel(123, 122), QColor(Qt::black));
  EXPECT_EQ(pixel(111, 123), QColor(Qt::black));
}

TEST_F(WorldViewTest, ObstacleIsBlueInsideABlackOutlineAndEmptyIsBlack) {
  size_world(10, 10);
  frontend_.highlight_cell(2, 1, false);
  paint_obstacle(*sim_, 2, 1);  // cell (2, 1) covers 15..26 across, 3..14 down
  EXPECT_EQ(pixel(15, 3), QColor(Qt::black));
  EXPECT_EQ(pixel(26, 14), QColor(Qt::black));
  EXPECT_EQ(pixel(16, 4), QColor(0, 0, 255));
  EXPECT_EQ(pixel(25, 13), QColor(0, 0, 255));
  paint_empty(*sim_, 2, 1);
  EXPECT_EQ(pixel(20, 8), QColor(Qt::black));
}

TEST_F(WorldViewTest, AgentDiscTakesTheColourOfTheChosenScheme) {
  size_world(10, 10);
  const int slot = 2;
  TAgent& a = sim_->agents[slot];
  a.color_bv = trait_color(10, 10);
  a.color_rg = trait_color(0, 0);
  a.x = 3;
  a.y = 2;
  sim_->world[3][2] = slot;
  const QRect cell(cell_left(12, 3), cell_top(12, 2), 12, 12);
  struct Case {
    bool bold_veng;
    QColor centre;
  } cases[] = {{true, QColor(0xFF, 0xFF, 0x55)}, {false, QColor(0x55, 0x55, 0xFF)}};
  for (const Case& c : cases) {
    sim_->params.show_bold_veng = c.bold_veng;
    draw_agent(*sim_, slot);
    EXPECT_EQ(pixel(cell.center().x(), cell.center().y()), c.centre) << c.bold_veng;
    EXPECT_EQ(pixel(cell.left(), cell.top()), QColor(Qt::black)) << "the corner lies outside the disc";
  }
}

TEST_F(WorldViewTest, TheWindowShowsItsPictureWhenRepainted) {
  size_world(10, 10);
  frontend_.draw_disc(5, 5, trait_color(10, 0));
  const QImage shown = form_.grab().toImage();
  const QPoint centre(cell_left(12, 5) + 6, cell_top(12, 5) + 6);
  EXPECT_EQ(shown.pixelColor(centre), pixel(centre.x(), centre.y()));
  EXPECT_EQ(shown.pixelColor(centre), QColor(0xFF, 0x55, 0x55));
}

TEST_F(WorldViewTest, RedrawingTheWorldDrawsEveryCellFromTheGrid) {
  size_world(5, 5);
  sim_->params.delay = 0;
  sim_->world[1][1] = 1;
  frontend_.highlight_cell(5, 5, false);  // stale picture, empty in the grid
  redraw_world(*sim_);
  const int s = sim_->params.cell_size;
  EXPECT_EQ(pixel(cell_left(s, 1) + 2, cell_top(s, 1) + 2), QColor(0, 0, 255));
  EXPECT_EQ(pixel(cell_left(s, 5) + 2, cell_top(s, 5) + 2), QColor(Qt::black));
}

TEST(WorldWindowPlacement, GoesRightOfTheMainWindowWhenThereIsRoom) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  auto sim = make_simulation();
  Windows windows;
  DesktopServices services;
  MainWindow main_window(*sim, windows, services);
  main_window.move(screen.left(), screen.top() + 40);
  main_window.show();
  struct Case {
    int width_pixels;
    bool beside;
  } cases[] = {{-20, true}, {20, false}};  // against the room right of the main window
  for (const Case& c : cases) {
    WorldWindow form;
    windows.main = &main_window;
    windows.world = &form;
    WindowLayout layout(windows);
    const int room = screen.right() + 1 - layout.frame_of(main_window).right() - 1;
    form.move(screen.left() + 7, screen.top() + 50);
    // Framed as the main window is.
    form.setFixedSize(room + c.width_pixels - (layout.frame_of(main_window).width() - main_window.width()), 100);
    form.show();
    const int beside_left = layout.frame_of(main_window).right() + 1;
    QTest::qWait(50);
    EXPECT_EQ(form.frameGeometry().left() == beside_left, c.beside) << c.width_pixels;
    EXPECT_EQ(form.frameGeometry().top(), screen.top()) << c.width_pixels;
  }
}

TEST(QtFrontendWait, LetsPendingEventsThroughAtLeastOnceAndUntilTheTimeHasPassed) {
  auto sim = make_simulation();
  Windows windows;
  QtFrontend frontend(*sim, windows);

  bool posted_ran = false;
  QTimer::singleShot(0, [&] { posted_ran = true; });
  frontend.wait_ms(0);
  EXPECT_TRUE(posted_ran);

  bool timer_ran = false;
  QTimer::singleShot(30, [&] { timer_ran = true; });
  frontend.wait_ms(300);
  EXPECT_TRUE(timer_ran) << "a timer due within the wait fires during it";
}

}  // namespace
}  // namespace kivra::ui
