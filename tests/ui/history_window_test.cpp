/*
 * Tests the history window, whose chart image holds a white frame with a black inside where each
 * history sample is drawn as one 2 x 2 dot per series. The fixture builds a simulation and the
 * window on it, writes samples into the simulation's history and asks the window to plot them,
 * then reads the chart image pixel by pixel. Game settings decide which series boxes are shown;
 * hidden boxes stay checked but are not drawn. The tests also cover the redraw button, clearing,
 * painting the window and its layout, and the cycle-count label.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QSet>
#include <set>

#include "ui/desktop_services.h"
#include "ui/history_window.h"
#include "texts_fit.h"

using namespace kivra::ui::text_checks;

namespace kivra::ui {
namespace {

using S = drawing::HistorySeries;

// Tests compare chart pixels and caption colours against this colour, built from the red, green
// and blue of the series' look.
QColor colour_of(S s) {
  const drawing::SeriesLook& l = drawing::look_of(s);
  return QColor(l.red, l.green, l.blue);
}

// A sample whose series all lie at different heights: traits at whole
// numbers, shares between the tenths.
THistorySample spread_sample() {
  // Each series gets a value that no other series shares, so their dots lie at different heights
  // and drawn_at can tell them apart.
  THistorySample h{};
  h.b_str = 1;
  h.b_rel = 2;
  h.v_str = 3;
  h.v_rel = 4;
  h.r_str = 5;
  h.r_rel = 6;
  h.g_str = 7;
  h.g_rel = 8;
  h.c_in_CA = 0.25f;  // y 209
  h.CC = 0.55f;       // y 165
  h.DD = 0.85f;       // y 119
  return h;
}

// A history window over its own simulation.
class HistoryWindowTest : public ::testing::Test {
 protected:
  // sim_ and services_ are declared before form_, so both exist before the window is built on
  // them; moving form_ above them would build it on objects not yet made.
  HistoryWindowTest() : sim_(make_simulation()), form_(*sim_, services_) {}

  // Raises history_len to k when it is shorter but never lowers it; storing samples 1 to 4 leaves
  // a length of 4.
  void store(int k, const THistorySample& h) {
    sim_->history[k] = h;
    if (sim_->history_len < k) sim_->history_len = static_cast<int16_t>(k);
  }

  // Reads the chart's own image, not the window; the painting test uses grab for the window.
  QColor pixel(int x, int y) const { return form_.chart().image().pixelColor(x, y); }

  // The series whose dot of sample k is on the chart.
  std::set<S> drawn_at(int k) const {
    // A series counts as drawn only when two diagonal corners of its dot, (x, y) and (x + 1, y -
    // 1), carry its colour, at the place the drawing helpers give for its value and scale.
    std::set<S> drawn;
    const THistorySample& h = sim_->history[k];
    for (const drawing::SeriesLook& l : drawing::history_series()) {
      const int x = drawing::history_dot_x(k), y = drawing::history_dot_y(drawing::sample_value(h, l.series), l.scale);
      if (pixel(x, y) == colour_of(l.series) && pixel(x + 1, y - 1) == colour_of(l.series)) drawn.insert(l.series);
    }
    return drawn;
  }

  // Writes the four settings into the simulation's parameters and lets the window show, hide and
  // move its boxes for them; the settings test checks that every box stays checked.
  void place_boxes(bool ca_only, bool pd_only, bool norms, bool recognize_rel) {
    TSimParams& p = sim_->params;
    p.ca_only = ca_only;
    p.pd_only = pd_only;
    p.norms = norms;
    p.recognize_rel = recognize_rel;
    form_.place_series_boxes(p);
  }

  std::unique_ptr<Simulation> sim_;
  DesktopServices services_;
  HistoryWindow form_;
};

TEST_F(HistoryWindowTest, DotsLieWhereTheirValuesPutThemInsideTheFrame) {
  // y is the row of the dot's lower pixels: 247 less the value times the scale, rounded; b_str 2.5
  // x 15 = 37.5 rounds to 38, giving 209, and a share of 0.5 x 150 = 75 gives 172.
  struct Case {
    S series;
    float value;
    int y;
  } cases[] = {
      {S::c_in_CA, 0.5f, 172},  // a share of 0.5
      {S::b_str, 2.5f, 209},    // 37.5 rounds to 38
      {S::b_str, 3.5f, 195},    // 52.5 rounds to 52
      {S::CC, 0.0f, 247},       // the bottom line
      {S::DD, 1.0f, 97},        // the top line
      {S::g_rel, 10.0f, 97},
  };
  // Both games with norms and relatives show every box, so any series can be the one under test.
  place_boxes(false, false, true, true);
  for (const Case& c : cases) {
    SCOPED_TRACE(drawing::look_of(c.series).caption);
    // Samples 1 and 500 put the dot at the left and right ends of the frame.
    for (int k : {1, 500}) {
      // Clearing before each draw keeps the last case's dot out of the black checked around this
      // one.
      form_.clear_history_chart();
      THistorySample h{};
      // Only the series under test is checked.
      for (const drawing::SeriesLook& l : drawing::history_series()) form_.series_box(l.series)->setChecked(l.series == c.series);
      switch (c.series) {
        case S::c_in_CA: h.c_in_CA = c.value; break;
        case S::b_str: h.b_str = c.value; break;
        case S::CC: h.CC = c.value; break;
        case S::DD: h.DD = c.value; break;
        // Every other series in the table is g_rel.
        default: h.g_rel = c.value; break;
      }
      store(k, h);
      form_.plot_history_sample(k);
      // The dot's x is 25 + k.
      const int x = k == 1 ? 26 : 525;
      const QColor colour = colour_of(c.series);
      // A dot of 2 x 2 pixels: x and x + 1, y - 1 and y.
      for (int dx : {0, 1})
        for (int dy : {-1, 0}) EXPECT_EQ(pixel(x + dx, c.y + dy), colour) << "k " << k;
      // and nothing around it inside the frame.
      EXPECT_EQ(pixel(x - 1, c.y), QColor(Qt::black));
      // A neighbour that falls on the frame is skipped: column 527 at k 500, row 95 above the top
      // line, row 248 below the bottom one.
      if (x + 2 <= 526) EXPECT_EQ(pixel(x + 2, c.y), QColor(Qt::black));
      if (c.y - 2 >= 96) EXPECT_EQ(pixel(x, c.y - 2), QColor(Qt::black));
      if (c.y + 1 <= 247) EXPECT_EQ(pixel(x, c.y + 1), QColor(Qt::black));
    }
  }
  // The frame stays whole around the dots.
  EXPECT_EQ(pixel(24, 95), QColor(Qt::white));
  EXPECT_EQ(pixel(527, 248), QColor(Qt::white));
  EXPECT_EQ(pixel(24, 248), QColor(Qt::white));
}

// Both series land on row 172 at x 26, so that pixel shows which was drawn after the other.
TEST_F(HistoryWindowTest, LaterSeriesAreDrawnOverEarlierOnes) {
  THistorySample h{};
  h.b_str = 5;      // y 172, drawn last
  h.c_in_CA = 0.5f;  // y 172, drawn third
  store(1, h);
  form_.plot_history_sample(1);
  EXPECT_EQ(pixel(26, 172), colour_of(S::b_str));
}

// coop_top is the y of the c_in_CA box, 8 only when ca_only is set; the same setting lifts v_rel
// from 24 to 8.
TEST_F(HistoryWindowTest, GameSettingsChooseTheBoxesShownAndTheSeriesDrawn) {
  const std::set<S> all = {S::DD, S::CC, S::c_in_CA, S::r_rel, S::g_rel, S::v_rel,
                           S::b_rel, S::r_str, S::g_str, S::v_str, S::b_str};
  struct Case {
    const char* name;
    bool ca_only, pd_only, norms, recognize_rel;
    std::set<S> shown;
    int coop_top;
  } cases[] = {
      {"both games, relatives", false, false, true, true, all, 40},
      {"relatives off", false, false, true, false,
       {S::DD, S::CC, S::c_in_CA, S::r_str, S::g_str, S::v_str, S::b_str}, 40},
      {"Prisoner's Dilemma only", false, true, false, false, {S::DD, S::CC, S::r_str, S::g_str, S::v_str, S::b_str}, 40},
      {"Collective Action only", true, false, false, false, {S::c_in_CA, S::b_str}, 8},
      {"Collective Action only with norms and relatives", true, false, true, true,
       {S::c_in_CA, S::b_str, S::v_str, S::v_rel}, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    place_boxes(c.ca_only, c.pd_only, c.norms, c.recognize_rel);
    std::set<S> shown;
    for (const drawing::SeriesLook& l : drawing::history_series()) {
      EXPECT_TRUE(form_.series_box(l.series)->isChecked());
      if (!form_.series_box(l.series)->isHidden()) shown.insert(l.series);
    }
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(form_.series_box(S::c_in_CA)->pos(), QPoint(344, c.coop_top));
    EXPECT_EQ(form_.series_box(S::v_rel)->pos(), QPoint(168, c.ca_only ? 8 : 24));
    // Hidden boxes are never drawn, even though they stay checked.
    form_.clear_history_chart();
    // Clearing first and drawing one spread sample lets drawn_at read each series' dot on its own.
    store(1, spread_sample());
    form_.plot_history_sample(1);
    EXPECT_EQ(drawn_at(1), c.shown);
  }
}

TEST_F(HistoryWindowTest, PlotHistoryAgainRedrawsTheWholeHistoryWithTheSeriesCheckedNow) {
  place_boxes(false, false, true, true);
  for (int k = 1; k <= 4; ++k) store(k, spread_sample());
  for (int k = 1; k <= 4; ++k) form_.plot_history_sample(k);
  // The fourth sample's dots were drawn, but the history now holds three.
  sim_->history_len = 3;
  // The redraw button is off while a run goes and on once it ends; the ASSERT stops before a click
  // on a disabled button.
  form_.show_run_started();
  EXPECT_FALSE(form_.see_history_button()->isEnabled());
  form_.show_run_ended();
  ASSERT_TRUE(form_.see_history_button()->isEnabled());

  form_.series_box(S::b_str)->setChecked(false);
  form_.series_box(S::DD)->setChecked(false);
  // The redraw must clear the old dots, stop at history_len and draw only the boxes checked now:
  // samples 1 to 3 show the nine series left, sample 4 none.
  QTest::mouseClick(form_.see_history_button(), Qt::LeftButton);
  std::set<S> expected = {S::CC, S::c_in_CA, S::r_rel, S::g_rel, S::v_rel, S::b_rel, S::r_str, S::g_str, S::v_str};
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(drawn_at(k), expected) << k;
  EXPECT_TRUE(drawn_at(4).empty());
}

TEST_F(HistoryWindowTest, ClearingBlanksEverythingInsideTheFrameAndNothingElse) {
  place_boxes(false, false, true, true);
  for (int k = 1; k <= 500; ++k) store(k, spread_sample());
  // Five hundred samples reach x 525 and 526, the last inside column.
  for (int k = 1; k <= 500; ++k) form_.plot_history_sample(k);
  form_.clear_history_chart();
  // ASSERT stops at the first wrong pixel rather than reporting up to 502 x 152 failures.
  for (int x = 25; x <= 526; ++x)
    for (int y = 96; y <= 247; ++y) ASSERT_EQ(pixel(x, y), QColor(Qt::black)) << x << "," << y;
  for (int x = 24; x <= 527; ++x) {
    EXPECT_EQ(pixel(x, 95), QColor(Qt::white));
    EXPECT_EQ(pixel(x, 248), QColor(Qt::white));
  }
}

TEST_F(HistoryWindowTest, TheWindowShowsItsPictureWhenPaintedAgain) {
  store(1, spread_sample());
  form_.plot_history_sample(1);
  // Painting the window anew, as after it was covered, shows the dots again.
  const QImage shown = form_.grab().toImage();
  // b_str at 1 with scale 15; the grab is read at the chart's own coordinates, so the window must
  // paint the chart unshifted.
  const int y = drawing::history_dot_y(1.0f, 15);
  EXPECT_EQ(shown.pixelColor(26, y), colour_of(S::b_str));
  EXPECT_EQ(shown.pixelColor(24, 95), QColor(Qt::white));
}

TEST_F(HistoryWindowTest, WindowHasItsCaptionSizeButtonAndBoxes) {
  EXPECT_EQ(form_.windowTitle(), "History");
  EXPECT_EQ(form_.size(), QSize(559, 272));
  EXPECT_EQ(form_.see_history_button()->text(), "Plot History Again");
  const QRect button = form_.see_history_button()->geometry();
  // The button may grow from (432, 8) only up to column 558, the window's last.
  EXPECT_EQ(button.topLeft(), QPoint(432, 8));
  EXPECT_GE(button.width(), 98) << "wider only where this desktop's font needs it";
  EXPECT_LE(button.right(), form_.width() - 1);
  EXPECT_FALSE(form_.see_history_button()->isEnabled());
  EXPECT_TRUE(form_.windowFlags() & Qt::WindowStaysOnTopHint);
  for (const drawing::SeriesLook& l : drawing::history_series()) {
    // Each box is found by its object name; its caption text is drawn in its series' colour.
    QCheckBox* box = form_.findChild<QCheckBox*>(l.box_name);
    ASSERT_NE(box, nullptr) << l.box_name;
    EXPECT_EQ(box->text(), l.caption);
    EXPECT_EQ(box->palette().color(QPalette::WindowText), colour_of(l.series)) << l.caption;
  }
}

TEST_F(HistoryWindowTest, TheSeriesCaptionsShareOneFontAndNoneIsCutOrRunsIntoItsNeighbour) {
  QSet<int> sizes;
  QList<QCheckBox*> boxes;
  for (const drawing::SeriesLook& l : drawing::history_series()) {
    QCheckBox* box = form_.findChild<QCheckBox*>(l.box_name);
    sizes << box->font().pixelSize();
    boxes << box;
  }
  // One entry in the set means every caption has the same pixel size.
  EXPECT_EQ(sizes.size(), 1);
  EXPECT_TRUE(cut_texts(form_).isEmpty()) << cut_texts(form_).join(", ").toStdString();
  // Every place a box can take, with all of them shown.
  for (int i = 0; i < boxes.size(); ++i)
    for (int j = i + 1; j < boxes.size(); ++j)
      EXPECT_FALSE(boxes[i]->geometry().intersects(boxes[j]->geometry()))
          << boxes[i]->text().toStdString() << " / " << boxes[j]->text().toStdString();
  // No box may lie under the redraw button either.
  for (QCheckBox* box : boxes)
    EXPECT_FALSE(box->geometry().intersects(form_.see_history_button()->geometry())) << box->text().toStdString();
}

TEST(HistoryCyclesLabel, ShowsTheRunLengthAboveSixHundredAndSixHundredOtherwise) {
  struct Case {
    int n_cycles;
    const char* text;
  } cases[] = {{1200, "1200"}, {601, "601"}, {600, "600"}, {300, "600"}, {0, "600"}};
  // Up to 600 cycles the label reads 600, so 300 and 0 show 600; above that it shows the run
  // length, as 601 does.
  for (const Case& c : cases) EXPECT_EQ(drawing::history_cycles_text(c.n_cycles), c.text) << c.n_cycles;
}

}  // namespace
}  // namespace kivra::ui
