#include "ui/world_view.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include "engine/agent_table.h"
#include "engine/cycle_driver.h"
#include "engine/offspring.h"
#include "engine/prisoners_dilemma.h"
#include "engine/small_world.h"
#include "forwarding_frontend.h"
#include "ui/desktop_services.h"
#include "ui/main_window.h"
#include "ui/qt_frontend.h"
#include "ui/window_layout.h"
#include "ui/world_geometry.h"
#include "ui/world_picture.h"
#include "ui/world_window.h"

namespace kivra::ui {
namespace {

using kivra::testing::SmallWorld;
using kivra::testing::Traits;

// Stands in front of the Qt frontend, as a user's clicks do: notes every wait
// of the world view (which waits through the simulation's frontend) and what
// the picture shows then, and lets the events through without sleeping.
class Watch final : public testing::ForwardingFrontend {
 public:
  Watch(Frontend& inner, std::function<void(unsigned)> at_wait)
      : ForwardingFrontend(inner), at_wait_(std::move(at_wait)) {}
  void wait_ms(unsigned ms) override {
    waits.push_back(ms);
    if (at_wait_) at_wait_(ms);
    ForwardingFrontend::wait_ms(0);
  }
  std::vector<unsigned> waits;

 private:
  std::function<void(unsigned)> at_wait_;
};

// A world window drawn through the Qt frontend, over a small world.
class WorldViewTest : public ::testing::Test {
 protected:
  explicit WorldViewTest(int width = 10, int height = 10, bool flat = false)
      : w_(width, height, flat), frontend_(sim(), windows_, services_) {
    windows_.world = &form_;
    sim().frontend = &frontend_;
  }
  ~WorldViewTest() override { sim().frontend = &sim().headless; }

  Simulation& sim() { return w_.sim(); }
  const QImage& image() const { return form_.picture().image(); }
  QColor pixel(int x, int y) const { return image().pixelColor(x, y); }
  QColor centre_of(int x, int y) const { return image().pixelColor(form_.picture().cell_rect(x, y).center()); }
  QColor corner_of(int x, int y) const { return image().pixelColor(form_.picture().cell_rect(x, y).topLeft()); }

  // The picture a world view freshly painted from the grid shows.
  QImage fresh_picture() {
    WorldPicture fresh;
    fresh.fit_to(form_.cell_size(), sim().params);
    fresh.paint_world(sim());
    return fresh.image();
  }

  SmallWorld w_;
  Windows windows_;
  WorldWindow form_;
  DesktopServices services_;
  QtFrontend frontend_;
};

TEST_F(WorldViewTest, TenByTenWorldAtCellSizeTwelveCoversItsPixelsExactly) {
  ASSERT_GE(QGuiApplication::primaryScreen()->geometry().height(), 500);
  size_world_view(sim(), windows_);
  EXPECT_EQ(form_.cell_size(), 12);
  EXPECT_EQ(form_.size(), QSize(126, 145));
  EXPECT_EQ(image().size(), QSize(126, 145));
  EXPECT_TRUE(form_.isVisible());

  // A highlighted square is one colour edge to edge, so it shows the pixels a cell covers.
  form_.picture().highlight_cell(1, 1, false);
  form_.picture().highlight_cell(10, 10, true);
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

TEST(WorldGeometry, CellSizeIsTheSmallerOfTheWidthAndHeightLookups) {
  EXPECT_EQ(cell_size_for(768, 50, 20), 10);
  EXPECT_EQ(world_view_width(10, 50), 506);
  EXPECT_EQ(world_view_height(10, 20), 225);
  EXPECT_EQ(cell_size_for(768, 10, 10), 12);
  EXPECT_EQ(cell_size_for(768, 100, 100), 5);
  EXPECT_EQ(cell_size_for(480, 22, 22), 10);
  EXPECT_EQ(cell_size_for(480, 100, 100), 4);
  EXPECT_EQ(cell_size_for(768, 40, 33), 12);
  EXPECT_EQ(cell_left(12, 1), 3);
  EXPECT_EQ(cell_left(12, 10) + 11, 122);
}

TEST_F(WorldViewTest, ACellChangedByHandShowsWhatTheGridHoldsThere) {
  size_world_view(sim(), windows_);
  form_.picture().highlight_cell(2, 1, false);
  sim().world[2][1] = 1;
  frontend_.cell_changed(sim(), 2, 1);  // cell (2, 1) covers 15..26 across, 3..14 down
  EXPECT_EQ(pixel(15, 3), QColor(Qt::black));
  EXPECT_EQ(pixel(26, 14), QColor(Qt::black));
  EXPECT_EQ(pixel(16, 4), QColor(0, 0, 255));
  EXPECT_EQ(pixel(25, 13), QColor(0, 0, 255));
  sim().world[2][1] = 0;
  frontend_.cell_changed(sim(), 2, 1);
  EXPECT_EQ(pixel(20, 8), QColor(Qt::black));
}

TEST_F(WorldViewTest, AgentDiscTakesTheColourOfTheChosenScheme) {
  size_world_view(sim(), windows_);
  const int slot = w_.place(3, 2, {.bold = 10, .veng = 10});
  struct Case {
    bool bold_veng;
    QColor centre;
  } cases[] = {{true, QColor(0xFF, 0xFF, 0x55)}, {false, QColor(0x55, 0x55, 0xFF)}};
  for (const Case& c : cases) {
    sim().params.show_bold_veng = c.bold_veng;
    draw_agent(sim(), windows_, slot);
    EXPECT_EQ(centre_of(3, 2), c.centre) << c.bold_veng;
    EXPECT_EQ(corner_of(3, 2), QColor(Qt::black)) << "the corner lies outside the disc";
  }
}

TEST_F(WorldViewTest, TheWindowShowsItsPictureWhenRepainted) {
  size_world_view(sim(), windows_);
  form_.picture().draw_disc(5, 5, trait_color(10, 0));
  const QImage shown = form_.grab().toImage();
  const QPoint centre(cell_left(12, 5) + 6, cell_top(12, 5) + 6);
  EXPECT_EQ(shown.pixelColor(centre), pixel(centre.x(), centre.y()));
  EXPECT_EQ(shown.pixelColor(centre), QColor(0xFF, 0x55, 0x55));
}

TEST_F(WorldViewTest, RedrawingTheWorldDrawsEveryCellFromTheGridThenWaitsTheDelay) {
  size_world_view(sim(), windows_);
  sim().world[1][1] = 1;
  w_.place(4, 4, {.bold = 3});
  form_.picture().highlight_cell(5, 5, false);  // stale picture, empty in the grid
  for (int delay : {1, 2}) {
    sim().params.delay = static_cast<int16_t>(delay);
    Watch watch(frontend_, nullptr);
    sim().frontend = &watch;
    redraw_world(sim(), windows_);
    sim().frontend = &frontend_;
    EXPECT_TRUE(image() == fresh_picture()) << "delay " << delay;
    EXPECT_EQ(watch.waits, delay > 1 ? std::vector<unsigned>{2} : std::vector<unsigned>{}) << "delay " << delay;
  }
}

// --- The events of a run, as the world view shows them ----------------------

TEST_F(WorldViewTest, AnEncounterLightsBothCellsForEightDelaysThenShowsTheDiscsOnBlack) {
  size_world_view(sim(), windows_);
  sim().params.show_world = true;
  sim().params.delay = 10;
  const int a = w_.place(2, 2, {.bold = 10}), b = w_.place(2, 3, {.bold = 0});
  draw_agent(sim(), windows_, a);
  draw_agent(sim(), windows_, b);
  const QColor disc_a = packed_color(w_.agent(a).color_bv), disc_b = packed_color(w_.agent(b).color_bv);
  std::vector<QColor> seen;
  Watch watch(frontend_, [&](unsigned) {
    seen = {corner_of(2, 2), centre_of(2, 2), corner_of(2, 3), centre_of(2, 3)};
  });
  sim().frontend = &watch;
  pd_encounter(sim(), a, b);  // a defects, b cooperates
  EXPECT_EQ(watch.waits, std::vector<unsigned>{80});
  EXPECT_EQ(seen, (std::vector<QColor>{QColor(255, 60, 60), disc_a, QColor(Qt::white), disc_b}));
  EXPECT_TRUE(image() == fresh_picture()) << "afterwards the cells are black under the discs";
}

TEST_F(WorldViewTest, NoEncounterIsShownWithADelayBelowTenOrTheWorldHidden) {
  struct Case {
    bool show_world;
    int delay;
  } cases[] = {{true, 9}, {true, 0}, {false, 300}};
  size_world_view(sim(), windows_);
  const int a = w_.place(2, 2), b = w_.place(2, 3);
  for (const Case& c : cases) {
    sim().params.show_world = c.show_world;
    sim().params.delay = static_cast<int16_t>(c.delay);
    const QImage before = image();
    Watch watch(frontend_, nullptr);
    sim().frontend = &watch;
    pd_encounter(sim(), a, b);
    sim().frontend = &frontend_;
    EXPECT_TRUE(watch.waits.empty()) << "show_world " << c.show_world << ", delay " << c.delay;
    EXPECT_TRUE(image() == before) << "show_world " << c.show_world << ", delay " << c.delay;
  }
}

TEST_F(WorldViewTest, ANewbornIsDrawnInTheSchemeChosenOnlyWhileTheWorldIsShown) {
  size_world_view(sim(), windows_);
  sim().params.show_bold_veng = false;
  for (bool shown : {true, false}) {
    sim().params.show_world = shown;
    const int parent = w_.place(shown ? 3 : 7, 3, {2, 4, 6, 8});
    const int c = create_offspring_asexual(sim(), parent);
    ASSERT_GT(c, 0);
    const TAgent& child = w_.agent(c);
    EXPECT_EQ(centre_of(child.x, child.y), shown ? packed_color(child.color_rg) : QColor(Qt::black)) << shown;
  }
}

// A world of 6 x 6 cells of 6 pixels, where the glide of a move is easy to follow.
class GlideTest : public WorldViewTest {
 protected:
  GlideTest() : WorldViewTest(6, 6) {
    sim().params.show_world = true;
    form_.fit_to(6, sim().params);
  }

  // Where the disc of this colour lies: the corner of the cell-sized square it
  // was drawn in, told from the rows and columns its colour shows in (from the
  // far side where it has left the picture on the near one).
  std::optional<QPoint> disc_square(const QColor& colour) const {
    const std::optional<QRect> seen = colour_box(image(), colour);
    if (!seen) return std::nullopt;
    const QRect inside = reference_box();
    const int left = seen->left() > 0 ? seen->left() - inside.left() : seen->right() - inside.right();
    const int top = seen->top() > 0 ? seen->top() - inside.top() : seen->bottom() - inside.bottom();
    return QPoint(left, top);
  }

  // The pixels of this colour, as a box.
  static std::optional<QRect> colour_box(const QImage& img, const QColor& colour) {
    std::optional<QRect> box;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (img.pixelColor(x, y) == colour) box = box ? box->united(QRect(x, y, 1, 1)) : QRect(x, y, 1, 1);
    return box;
  }

  // Where a disc's colour lies within its square, the square's corner at (0, 0).
  static QRect reference_box() {
    WorldPicture reference;
    reference.set_geometry(6, 6, 6);
    reference.draw_disc_at(20, 20, trait_color(0, 0));
    return colour_box(reference.image(), packed_color(trait_color(0, 0)))->translated(-20, -20);
  }

  struct Step {
    unsigned wait;
    QPoint disc;
    bool operator==(const Step&) const = default;
  };

  // Shows the move of the agent in the slot to (tx, ty), noting each wait and
  // where the disc was then; then moves it in the grid, as the turn does.
  std::vector<Step> move(int slot, int tx, int ty) {
    const QColor colour = packed_color(w_.agent(slot).color_bv);
    std::vector<Step> steps;
    Watch watch(frontend_, [&](unsigned ms) { steps.push_back({ms, disc_square(colour).value_or(QPoint(-1, -1))}); });
    sim().frontend = &watch;
    frontend_.agent_moving(sim(), slot, tx, ty);
    sim().frontend = &frontend_;
    TAgent& a = w_.agent(slot);
    sim().world[a.x][a.y] = 0;
    sim().world[tx][ty] = slot;
    a.x = static_cast<int16_t>(tx);
    a.y = static_cast<int16_t>(ty);
    return steps;
  }

  static QPoint square(int x, int y) { return {cell_left(6, x), cell_top(6, y)}; }
};

TEST_F(GlideTest, AShortDelayJumpsAndWaitsTheDelayAboveFiveMilliseconds) {
  for (int delay : {0, 5, 6, 9}) {
    SCOPED_TRACE(delay);
    sim().params.delay = static_cast<int16_t>(delay);
    const int s = w_.place(3, 3, {.bold = 10, .veng = 10});
    redraw_world(sim(), windows_);
    const std::vector<Step> steps = move(s, 3, 4);
    std::vector<Step> expected;
    if (delay > 5) expected.push_back({static_cast<unsigned>(delay), square(3, 4)});
    EXPECT_EQ(steps, expected);
    EXPECT_TRUE(image() == fresh_picture());
    remove_agent(sim(), 3, 4);
  }
}

TEST_F(GlideTest, ALongDelayGlidesOnePixelPerStepAlongEachChangingAxis) {
  struct Case {
    int delay;
    int tx, ty;
    int dx, dy;
    unsigned step_wait;
  } cases[] = {
      {20, 4, 4, 1, 1, 2},
      {25, 2, 3, -1, 0, 2},  // 2.5 rounds to 2
      {35, 3, 2, 0, -1, 4},  // 3.5 rounds to 4
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delay);
    sim().params.delay = static_cast<int16_t>(c.delay);
    const int s = w_.place(3, 3, {.bold = 10, .veng = 10});
    redraw_world(sim(), windows_);
    std::vector<Step> expected;
    for (int k = 1; k <= 6; ++k) expected.push_back({c.step_wait, square(3, 3) + QPoint(k * c.dx, k * c.dy)});
    expected.push_back({static_cast<unsigned>(c.delay), square(c.tx, c.ty)});
    EXPECT_EQ(move(s, c.tx, c.ty), expected);
    remove_agent(sim(), c.tx, c.ty);
  }
}

TEST_F(GlideTest, AcrossATorusEdgeTheDiscGlidesOutOfTheWindowThenLandsOnTheTarget) {
  struct Case {
    int x0, y0, tx, ty;
    int dx, dy;
  } cases[] = {
      {6, 3, 1, 3, 1, 0},    // out on the right
      {1, 3, 6, 2, -1, -1},  // out on the left, moving up
      {2, 1, 2, 6, 0, -1},   // out at the top
  };
  sim().params.delay = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x0 << "," << c.y0);
    const int s = w_.place(c.x0, c.y0, {.bold = 10, .veng = 10});
    redraw_world(sim(), windows_);
    // Six steps take the disc wholly out of the 6-pixel cells; the sixth
    // lands on the target instead.
    std::vector<Step> expected;
    for (int k = 1; k <= 5; ++k) expected.push_back({1, square(c.x0, c.y0) + QPoint(k * c.dx, k * c.dy)});
    expected.push_back({10, square(c.tx, c.ty)});
    EXPECT_EQ(move(s, c.tx, c.ty), expected);
    EXPECT_TRUE(image() == fresh_picture());
    remove_agent(sim(), c.tx, c.ty);
  }
}

TEST_F(GlideTest, AfterTheGlideTheNeighboursItPassedOverShowAgain) {
  sim().params.delay = 20;
  const int s = w_.place(3, 3, {.bold = 10, .veng = 10});
  w_.place(4, 3, {.grat = 4});
  w_.place(2, 2, {.remb = 7});
  sim().world[3][4] = 1;
  redraw_world(sim(), windows_);
  move(s, 4, 4);
  EXPECT_TRUE(image() == fresh_picture()) << "every cell as the grid holds it, the mover on its target";
}

// The display takes no random draws and changes nothing of the model: a
// seeded run whose every encounter and move is shown replays the run shown
// nothing.
TEST(WorldViewOfARun, ASeededRunReplaysExactlyWhenEveryEncounterAndMoveIsShown) {
  auto run = [](bool shown) {
    auto sim = make_simulation();
    TSimParams& p = sim->params;
    p.n_cycles = 15;
    p.choose_seed = true;
    p.seed = 424242;
    p.show_world = shown;
    p.delay = 10;  // encounters lit, moves glided
    p.play_sound = false;
    Windows windows;
    WorldWindow world;
    windows.world = &world;
    DesktopServices services;
    QtFrontend frontend(*sim, windows, services);
    Watch fast(frontend, nullptr);
    sim->frontend = &fast;
    EXPECT_EQ(run_simulation(*sim).end, RunEnd::completed);
    sim->frontend = &sim->headless;
    return std::make_pair(std::move(sim), fast.waits.size());
  };
  const auto [shown, waits] = run(true);
  const auto [hidden, no_waits] = run(false);
  EXPECT_GT(waits, 1000u) << "the encounters and the glides waited";
  EXPECT_EQ(no_waits, 0u);
  EXPECT_EQ(shown->rng.state, hidden->rng.state);
  EXPECT_EQ(shown->last_id, hidden->last_id);
  EXPECT_EQ(std::memcmp(shown->world, hidden->world, sizeof shown->world), 0);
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
    // Without room beside it, the World keeps its place but never lies under
    // the main window, which stays on top: it goes below it.
    EXPECT_EQ(form.frameGeometry().top(), c.beside ? screen.top() : layout.frame_of(main_window).bottom() + 1)
        << c.width_pixels;
  }
}

TEST(QtFrontendWait, LetsPendingEventsThroughAtLeastOnceAndUntilTheTimeHasPassed) {
  auto sim = make_simulation();
  Windows windows;
  DesktopServices services;
  QtFrontend frontend(*sim, windows, services);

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
