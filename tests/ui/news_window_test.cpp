/*
 * Tests the news window over its own simulation: cycle_stats hold three groups' sizes and eight
 * means each, draw_news paints one square per row and group, coloured from a pair of means, and
 * reset_news blanks the squares at a run's start. Helpers read pixels at the centre of
 * news_square(row, group) in the squares' image, whose blank colour is the button face.
 * set_news_layout switches the labels between the full layout and the Collective-Action-only one.
 * The legend, field texts, layout and help button are checked as well.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "ui/news_window.h"
#include "texts_fit.h"

using namespace kivra::ui::text_checks;

namespace kivra::ui {
namespace {

// Index order of the eight means in each group's array: the four _str means, then the four _rel
// ones.
enum { b_str, v_str, g_str, r_str, b_rel, v_rel, g_rel, r_rel };

// A news window over its own simulation, with the news shown.
class NewsWindowTest : public ::testing::Test {
 protected:
  // The news is switched on here, because with it off some writes are skipped (see the fields
  // test).
  NewsWindowTest() : sim_(make_simulation()), form_(*sim_) { sim_->params.show_news = true; }

  // Groups 1 and 2 select g1 and g2; any other number, 3 included, selects g3.
  float* group(int g) { return g == 1 ? st().g1 : g == 2 ? st().g2 : st().g3; }
  TCycleStats& st() { return sim_->cycle_stats; }
  // A group's size decides whether its column is drawn; zero leaves it blank.
  void set_size(int g, float n) { (g == 1 ? st().n_g1_ags : g == 2 ? st().n_g2_ags : st().n_g3_ags) = n; }

  QColor pixel(QPoint p) const { return form_.squares().image().pixelColor(p); }
  QColor fill(NewsRow row, int g) const { return pixel(news_square(row, g).center()); }
  QColor face() const { return form_.squares().button_face(); }

  std::unique_ptr<Simulation> sim_;
  NewsWindow form_;
};

// From the cases, a pair (a, b) rounds to whole numbers and gives red 85 + 17a, green 85 + 17b,
// blue 255 - 17a; for 7.4 and 2.6 that is 7 and 3, so (204, 136, 136).
TEST_F(NewsWindowTest, SquaresTakeTheColoursOfTheGroupsRoundedMeans) {
  struct Case {
    float a, b;
    QColor colour;
  } cases[] = {
      {0.0f, 0.0f, QColor(85, 85, 255)},
      {10.0f, 10.0f, QColor(255, 255, 85)},
      {4.5f, 5.5f, QColor(85 + 17 * 4, 85 + 17 * 6, 255 - 17 * 4)},  // 4.5 rounds to 4, 5.5 to 6
      {7.4f, 2.6f, QColor(85 + 17 * 7, 85 + 17 * 3, 255 - 17 * 7)},
  };
  // A non-zero size makes group 2 drawn at all.
  set_size(2, 12);
  for (const Case& c : cases) {
    group(2)[b_str] = c.a;
    group(2)[v_str] = c.b;
    form_.draw_news();
    EXPECT_EQ(fill(NewsRow::bold_veng_str, 2), c.colour) << c.a << ", " << c.b;
  }
}

TEST_F(NewsWindowTest, EachSquarePairsTheRightMeansAndAppearsOnlyWhereItsGamesAndKinshipAre) {
  sim_->params.recognize_rel = true;
  set_size(1, 3);
  float* m = group(1);
  m[b_str] = 1, m[v_str] = 2, m[g_str] = 3, m[r_str] = 4;
  m[b_rel] = 5, m[v_rel] = 6, m[g_rel] = 7, m[r_rel] = 8;
  form_.draw_news();
  EXPECT_EQ(fill(NewsRow::bold_veng_str, 1), trait_colour(1, 2));
  // The means are set to distinct numbers, so a swapped or wrong pair gives a different colour.
  EXPECT_EQ(fill(NewsRow::remb_grat_str, 1), trait_colour(4, 3));  // remembrance up, gratefulness across
  EXPECT_EQ(fill(NewsRow::bold_veng_rel, 1), trait_colour(5, 6));
  EXPECT_EQ(fill(NewsRow::remb_grat_rel, 1), trait_colour(8, 7));

  // Without relatives only the strangers' rows get squares.
  sim_->params.recognize_rel = false;
  form_.draw_news();
  EXPECT_EQ(fill(NewsRow::bold_veng_str, 1), trait_colour(1, 2));
  EXPECT_EQ(fill(NewsRow::remb_grat_str, 1), trait_colour(4, 3));
  // The relatives' squares go back to the face colour on the next draw, so a redraw also erases
  // them.
  EXPECT_EQ(fill(NewsRow::bold_veng_rel, 1), face());
  EXPECT_EQ(fill(NewsRow::remb_grat_rel, 1), face());
}

TEST_F(NewsWindowTest, EmptyGroupsLeaveTheirColumnsBlank) {
  sim_->params.recognize_rel = true;
  for (int g = 1; g <= 3; ++g) set_size(g, 4);
  form_.draw_news();
  // Every agent in the middle group, as when all have the same fitness.
  set_size(1, 0);
  set_size(3, 0);
  form_.draw_news();
  for (NewsRow row : {NewsRow::bold_veng_str, NewsRow::bold_veng_rel, NewsRow::remb_grat_str, NewsRow::remb_grat_rel}) {
    EXPECT_EQ(fill(row, 1), face());
    EXPECT_EQ(fill(row, 3), face());
    // The middle group's means were never set and stay zero, so each square takes trait_colour(0,
    // 0).
    EXPECT_EQ(fill(row, 2), trait_colour(0, 0));
  }
  // The outlines: the square's edge is black, and the middle column's left
  // outline lies on the blank first column's place.
  EXPECT_EQ(pixel({75, 81}), QColor(Qt::black));
  EXPECT_EQ(pixel({106, 111}), QColor(Qt::black));
  EXPECT_EQ(pixel({74, 90}), face());
  EXPECT_EQ(pixel({107, 90}), face());
}

TEST_F(NewsWindowTest, CollectiveActionOnlyMovesTheColumnLabelsAndLeavesTheLowerBoxEmpty) {
  sim_->params.ca_only = true;
  form_.set_news_layout(true);
  // Without the lower box the column labels move up, and its labels are hidden.
  for (const char* name : {"Label22", "Label23", "Label24"}) EXPECT_EQ(form_.label(name)->y(), 148) << name;
  EXPECT_EQ(form_.label("Label27")->y(), 164);
  for (const char* name : {"Label31", "Label32", "Label34"}) EXPECT_TRUE(form_.label(name)->isHidden()) << name;
  set_size(2, 10);
  // A remembrance mean is set, yet the remb_grat row must stay blank in this layout.
  group(2)[r_str] = 9;
  form_.reset_news();
  form_.draw_news();
  EXPECT_EQ(fill(NewsRow::bold_veng_str, 2), trait_colour(0, 0));
  EXPECT_EQ(fill(NewsRow::remb_grat_str, 2), face());

  form_.set_news_layout(false);
  // Switching back restores the labels' full-layout places and shows the hidden ones again.
  for (const char* name : {"Label22", "Label23", "Label24"}) EXPECT_EQ(form_.label(name)->y(), 232) << name;
  EXPECT_EQ(form_.label("Label27")->y(), 248);
  for (const char* name : {"Label31", "Label32", "Label34"}) EXPECT_FALSE(form_.label(name)->isHidden()) << name;
}

TEST_F(NewsWindowTest, FieldsShowTheAgentsAndTheCycle) {
  sim_->params.ini_n_agents = 100;  // the start of a run shows the first population's size
  st().cycle = 17;
  // The start of a run shows ini_n_agents and cycle 0, even though the stats hold cycle 17.
  form_.reset_news();
  EXPECT_EQ(form_.agents_field()->text(), "100");
  EXPECT_EQ(form_.cycle_field()->text(), "0");
  sim_->run.n_agents = 87;
  form_.show_news_agents();
  EXPECT_EQ(form_.agents_field()->text(), "87");
  form_.draw_news();
  // The cycle field is written only by draw_news, from the stats.
  EXPECT_EQ(form_.cycle_field()->text(), "17");
  // With the news off only the start of a run writes the two fields.
  sim_->params.show_news = false;
  sim_->run.n_agents = 50;
  sim_->params.ini_n_agents = 50;
  form_.show_news_agents();
  // With the news off, show_news_agents keeps the old 87.
  EXPECT_EQ(form_.agents_field()->text(), "87");
  form_.reset_news();
  EXPECT_EQ(form_.agents_field()->text(), "50");
}

TEST_F(NewsWindowTest, StartOfARunBlanksBothBoxes) {
  sim_->params.recognize_rel = true;
  for (int g = 1; g <= 3; ++g) set_size(g, 4);
  form_.draw_news();
  form_.reset_news();
  for (int g = 1; g <= 3; ++g)
    for (NewsRow row : {NewsRow::bold_veng_str, NewsRow::bold_veng_rel, NewsRow::remb_grat_str, NewsRow::remb_grat_rel})
      EXPECT_EQ(fill(row, g), face());
}

TEST_F(NewsWindowTest, LegendShowsEveryColourBetweenBlackLines) {
  auto* image = form_.findChild<QLabel*>("Image1");
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->geometry(), QRect(56, 304, 100, 100));
  const QImage legend = image->pixmap().toImage();
  ASSERT_EQ(legend.size(), QSize(100, 100));
  // Cells lie on a 9-pixel pitch, so 9c + 4 is the middle of cell c; c runs from 0 to 10, since 9
  // * 10 + 4 = 94 fits in 100.
  auto cell = [&](int c, int r) { return legend.pixelColor(9 * c + 4, 9 * r + 4); };
  EXPECT_EQ(cell(0, 10), QColor(85, 85, 255));   // bottom left
  // Matched against the square formula, the top-left (255, 85, 85) is trait_colour(10, 0), so a
  // row r stands for 10 - r and a column c for c.
  EXPECT_EQ(cell(0, 0), QColor(255, 85, 85));    // top left
  EXPECT_EQ(cell(10, 10), QColor(85, 255, 255));  // bottom right
  EXPECT_EQ(cell(10, 0), QColor(255, 255, 85));  // top right
  // Every ninth pixel, from 0 to 99, is a black line across and down the legend.
  for (int i = 0; i <= 99; i += 9) {
    EXPECT_EQ(legend.pixelColor(i, 50), QColor(Qt::black)) << i;
    EXPECT_EQ(legend.pixelColor(50, i), QColor(Qt::black)) << i;
  }
  // Pixels 1 and 8 are the first and last inside the top-left cell, so the cell colour fills the
  // whole space between its lines.
  EXPECT_EQ(legend.pixelColor(1, 1), QColor(255, 85, 85));
  EXPECT_EQ(legend.pixelColor(8, 8), QColor(255, 85, 85));
}

TEST_F(NewsWindowTest, WindowHasItsCaptionSizeAndHelpButton) {
  EXPECT_EQ(form_.windowTitle(), "News");
  EXPECT_GE(form_.width(), 184) << "wider only where this desktop's fonts need it";
  EXPECT_EQ(form_.height(), 451);
  EXPECT_TRUE(form_.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(form_.label("Label15")->text(), "Boldness & Vengef.");
  EXPECT_EQ(form_.label("Label34")->text(), "Remb. & Gratef.");
  EXPECT_EQ(form_.label("Label8")->pos(), QPoint(8, 5));
  EXPECT_TRUE(form_.label("Label8")->font().bold());
  EXPECT_TRUE(form_.agents_field()->isReadOnly());
  EXPECT_EQ(form_.help_button()->geometry(), QRect(4, 424, 49, 25));
  // One click must emit help_requested exactly once.
  QSignalSpy help(&form_, &NewsWindow::help_requested);
  QTest::mouseClick(form_.help_button(), Qt::LeftButton);
  EXPECT_EQ(help.count(), 1);
}

TEST_F(NewsWindowTest, EveryValueAndLabelShowsInFullWithoutRunningIntoAnother) {
  // The most agents a world of 100 x 100 holds, and the longest run the
  // options' seven-digit cycles field takes.
  EXPECT_TRUE(shows_in_full(*form_.agents_field(), "10000"));
  EXPECT_TRUE(shows_in_full(*form_.cycle_field(), "9999999"));
  // The fields must also end inside the window.
  for (QLineEdit* field : {form_.agents_field(), form_.cycle_field()})
    EXPECT_LE(field->geometry().right(), form_.width() - 1);
  EXPECT_TRUE(cut_texts(form_).isEmpty()) << cut_texts(form_).join(", ").toStdString();
  // Overlap is checked in both layouts, because they place the labels differently.
  for (bool ca_only : {false, true}) {
    form_.set_news_layout(ca_only);
    EXPECT_TRUE(overlapping_labels(form_).isEmpty()) << overlapping_labels(form_).join(", ").toStdString();
  }
  // The axis names beside and below the legend stay off the picture.
  const QRect legend = form_.findChild<QLabel*>("Image1")->geometry();
  for (const char* name : {"Label2", "Label14", "Label16", "Label3", "Label17", "Label1", "Label30"})
    EXPECT_FALSE(form_.label(name)->geometry().intersects(legend)) << name;
  // The values sit level with their labels.
  EXPECT_EQ(form_.label("Label8")->geometry().center().y(), form_.agents_field()->geometry().center().y());
  EXPECT_EQ(form_.label("Label9")->geometry().center().y(), form_.cycle_field()->geometry().center().y());
}

TEST_F(NewsWindowTest, TheWindowShowsItsSquaresWhenPaintedAgain) {
  set_size(3, 2);
  group(3)[b_str] = 10;
  form_.draw_news();
  // grab() renders the widget itself, so the square must appear on the window and not only in the
  // squares' image.
  const QImage shown = form_.grab().toImage();
  EXPECT_EQ(shown.pixelColor(news_square(NewsRow::bold_veng_str, 3).center()), trait_colour(10, 0));
}

}  // namespace
}  // namespace kivra::ui
