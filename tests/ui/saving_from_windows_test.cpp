// What the History and World windows save when the user asks: the history's
// samples as CSV that reads back to the numbers of the run, the chart and the
// world as PNG pictures equal to what the windows show, nothing on Cancel,
// and a message with the file and the system's reason when a file cannot be
// written.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QImage>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "desktop_fixture.h"
#include "engine/cycle_driver.h"
#include "engine/number_format.h"
#include "ui/history_window.h"
#include "ui/world_interaction.h"

namespace kivra::ui::testing {
namespace {

namespace fs = std::filesystem;

using kivra::testing::read_file;

std::vector<std::string> split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, sep)) parts.push_back(part);
  if (!text.empty() && text.back() == sep) parts.emplace_back();
  return parts;
}

// A number as R or Python reads it: '.' as the decimal point, any locale.
float read_float(const std::string& field) {
  float v = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), v);
  EXPECT_TRUE(error == std::errc() && end == field.data() + field.size()) << "not a number: '" << field << "'";
  return v;
}

// A CSV file as rows of named fields.
struct Csv {
  std::vector<std::string> header;
  std::vector<std::map<std::string, std::string>> rows;
};

Csv read_csv(const fs::path& p) {
  Csv csv;
  std::vector<std::string> lines = split(read_file(p), '\n');
  if (lines.empty()) return csv;
  EXPECT_EQ(lines.back(), "") << "the last line ends with a line end";
  lines.pop_back();
  csv.header = split(lines[0], ',');
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::vector<std::string> fields = split(lines[i], ',');
    EXPECT_EQ(fields.size(), csv.header.size()) << "line " << i << ": " << lines[i];
    std::map<std::string, std::string> row;
    for (std::size_t f = 0; f < fields.size() && f < csv.header.size(); ++f) row[csv.header[f]] = fields[f];
    csv.rows.push_back(row);
  }
  return csv;
}

// The detailed table's rows by cycle, each as named fields.
std::map<int, std::map<std::string, std::string>> detailed_rows(const fs::path& p) {
  std::vector<std::string> lines = split(read_file(p), '\n');
  std::map<int, std::map<std::string, std::string>> rows;
  if (lines.empty()) return rows;
  for (std::string& l : lines)
    if (!l.empty() && l.back() == '\r') l.pop_back();
  const std::vector<std::string> header = split(lines[0], '\t');
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    const std::vector<std::string> fields = split(lines[i], '\t');
    std::map<std::string, std::string> row;
    for (std::size_t f = 0; f < fields.size() && f < header.size(); ++f) row[header[f]] = fields[f];
    rows[std::stoi(row["cycle"])] = row;
  }
  return rows;
}

// The picture saved in a PNG file, in the format of the windows' pictures.
QImage read_png(const fs::path& p) {
  QImage image;
  EXPECT_TRUE(image.load(QString::fromStdString(p.string()), "png")) << p;
  return image.convertToFormat(QImage::Format_RGB32);
}

// The first pixel where the two pictures differ inside `area`, if any.
std::optional<QPoint> first_difference(const QImage& a, const QImage& b, const QRect& area) {
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) return QPoint(x, y);
  return std::nullopt;
}

const char* const kSeriesColumns[] = {"c_in_CA", "CC", "DD", "b_str", "v_str", "g_str", "r_str", "b_rel", "v_rel", "g_rel", "r_rel"};

float series_of(const THistorySample& h, const std::string& column) {
  const std::map<std::string, float> v = {{"c_in_CA", h.c_in_CA}, {"CC", h.CC},       {"DD", h.DD},
                                          {"b_str", h.b_str},     {"v_str", h.v_str}, {"g_str", h.g_str},
                                          {"r_str", h.r_str},     {"b_rel", h.b_rel}, {"v_rel", h.v_rel},
                                          {"g_rel", h.g_rel},     {"r_rel", h.r_rel}};
  return v.at(column);
}

class SavingFromWindows : public DesktopTest {
 protected:
  // A small world that runs in a moment; the tables and the saved files go
  // into the test's folder.
  void start_with(const std::string& lines, int seed) {
    write_settings("[general]\nw_width=10\nw_height=10\nini_n_agents=20\ndelay=0\nplay_sound=0\nsave_details=1\n" + lines);
    start();
    choose_seed(seed);
    sim().output.dir = dir_.dir();
  }

  void run() {
    QTest::mouseClick(main_window().run_button(), Qt::LeftButton);
    ASSERT_FALSE(sim().running);
    ASSERT_EQ(services_.messages, QStringList()) << services_.messages.join(" | ").toStdString();
  }

  HistoryWindow& history() { return *desktop().windows().history; }
  WorldWindow& world() { return desktop().world_window(); }
  WorldInteraction& interaction() { return *desktop().windows().world_interaction; }

  // The file dialog will answer with this file of the test's folder.
  fs::path answer_with(const std::string& name) {
    const fs::path p = dir_.path() / name;
    services_.save_answer = QString::fromStdString(p.string());
    return p;
  }

  std::set<std::string> files_in_folder() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_.path())) names.insert(e.path().filename().string());
    return names;
  }
};

struct RunCase {
  const char* what;
  const char* settings;
  int seed;
  std::set<std::string> empty;  // the series the game settings leave out
  bool german = false;          // the desktop's locale writes decimal commas
};

class SavedHistoryData : public SavingFromWindows, public ::testing::WithParamInterface<RunCase> {};

// The saved CSV against the samples of the same settings and seed run again
// in the engine alone, and its cycles, populations and mean wealth against
// the detailed table's rows of those cycles.
TEST_P(SavedHistoryData, ReadsBackAsTheSamplesOfTheSeededRun) {
  const RunCase& c = GetParam();
  const QLocale before;
  std::optional<GermanLocale> german;
  if (c.german) {
    german.emplace(dir_.path() / "locales");
    if (!german->ready()) GTEST_SKIP() << "localedef cannot compile de_DE here";
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  }
  start_with(c.settings, c.seed);
  run();
  QLocale::setDefault(before);
  german.reset();
  ASSERT_GT(sim().history_len, 10);

  const fs::path saved = answer_with("history.csv");
  history().save_data_item()->trigger();
  ASSERT_EQ(services_.save_dialogs.size(), 1);
  EXPECT_EQ(services_.save_dialogs[0].parent, &history()) << "the dialog belongs to the History window";
  EXPECT_EQ(services_.save_dialogs[0].suggested_name, QString("history_seed%1.csv").arg(c.seed));
  ASSERT_EQ(services_.messages, QStringList());

  auto engine = make_simulation();
  engine->params = sim().params;
  engine->output.dir = (dir_.path() / "engine").string();
  fs::create_directories(engine->output.dir);
  run_simulation(*engine);
  ASSERT_EQ(engine->history_len, sim().history_len);

  const Csv csv = read_csv(saved);
  EXPECT_EQ(csv.header, split("cycle,n_agents,av_wealt,c_in_CA,CC,DD,b_str,v_str,g_str,r_str,b_rel,v_rel,g_rel,r_rel", ','));
  ASSERT_EQ(static_cast<int>(csv.rows.size()), engine->history_len);
  const auto table = detailed_rows(dir_.path() / "kivradet.dat");
  const char sep = c.german ? ',' : '.';
  int previous_cycle = 0;
  for (int k = 1; k <= engine->history_len; ++k) {
    const auto& row = csv.rows[k - 1];
    const THistorySample& h = engine->history[k];
    SCOPED_TRACE("sample " + std::to_string(k));
    EXPECT_EQ(row.at("cycle"), std::to_string(h.cycle));
    EXPECT_GT(h.cycle, previous_cycle);
    previous_cycle = h.cycle;
    EXPECT_EQ(row.at("n_agents"), std::to_string(h.n_agents));
    EXPECT_EQ(read_float(row.at("av_wealt")), h.av_wealt);
    for (const char* column : kSeriesColumns) {
      if (c.empty.count(column))
        EXPECT_EQ(row.at(column), "") << column;
      else
        EXPECT_EQ(read_float(row.at(column)), series_of(h, column)) << column;
    }
    // The detailed table's row of that cycle, written by the tables' own code.
    ASSERT_TRUE(table.count(h.cycle)) << "cycle " << h.cycle;
    EXPECT_EQ(table.at(h.cycle).at("n_agents"), row.at("n_agents"));
    EXPECT_EQ(table.at(h.cycle).at("av_wealt"), format_fixed3(read_float(row.at("av_wealt")), sep));
  }
}

INSTANTIATE_TEST_SUITE_P(
    GameSettings, SavedHistoryData,
    ::testing::Values(
        RunCase{"both_games_with_relatives", "n_cycles=40\nrecognize_rel=1\n[ca]\nnorms=1\n", 7, {}},
        // A run longer than 500 cycles samples about every other cycle.
        RunCase{"long_run_without_relatives", "n_cycles=1100\nrecognize_rel=0\n", 3,
                {"b_rel", "v_rel", "g_rel", "r_rel"}},
        RunCase{"collective_action_alone_without_norms", "n_cycles=40\nca_only=1\nrecognize_rel=1\n[ca]\nnorms=0\nmetanorms=0\n", 11,
                {"CC", "DD", "v_str", "g_str", "r_str", "b_rel", "v_rel", "g_rel", "r_rel"}},
        RunCase{"prisoners_dilemma_alone_on_a_german_desktop", "n_cycles=40\npd_only=1\nrecognize_rel=1\n", 5,
                {"c_in_CA"}, true}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.what); });

// A change of games during the run leaves the samples taken before it as
// they were measured: no series is emptied after the fact, and none that the
// games no longer play is written as a measured 0.
TEST_F(SavingFromWindows, SamplesKeepTheGamesOfTheirMomentWhenTheGamesChangeDuringTheRun) {
  start_with("n_cycles=60\nrecognize_rel=0\n", 9);
  QTimer switch_games;
  int switched_at = 0;
  QObject::connect(&switch_games, &QTimer::timeout, [&] {
    if (sim().cycle < 20) return;
    switch_games.stop();
    switched_at = sim().history_len;
    options().show();
    QTest::mouseClick(options().findChild<QRadioButton*>("RadioButton9"), Qt::LeftButton);  // Collective Action Only
    QTest::mouseClick(options().findChild<QPushButton*>("OKButton"), Qt::LeftButton);
  });
  switch_games.start(0);
  run();
  ASSERT_TRUE(sim().params.ca_only);
  ASSERT_GT(switched_at, 5);
  ASSERT_LT(switched_at, sim().history_len - 5);

  const fs::path saved = answer_with("history.csv");
  history().save_data_item()->trigger();
  const Csv csv = read_csv(saved);
  ASSERT_EQ(static_cast<int>(csv.rows.size()), sim().history_len);
  for (int k = 1; k <= sim().history_len; ++k) {
    const auto& row = csv.rows[k - 1];
    const bool both_games = k <= switched_at;
    for (const char* column : {"CC", "DD", "g_str", "r_str"})
      EXPECT_EQ(row.at(column).empty(), !both_games) << column << " of sample " << k;
    if (both_games) EXPECT_EQ(read_float(row.at("CC")), sim().history[k].CC) << k;
    EXPECT_FALSE(row.at("c_in_CA").empty()) << k;
  }
}

// The saved chart is kivra-batch's picture of the same run: the plot as the
// window shows it, with the captions of the series drawn, in the pictures'
// own font rather than in the check boxes' (the user's); the saved world is
// the world view's picture, every cell at its place.
TEST_F(SavingFromWindows, ThePicturesEqualWhatTheWindowsShowPixelForPixel) {
  start_with("n_cycles=30\nshow_world=1\nrecognize_rel=1\n", 4711);
  run();
  const fs::path every_series = answer_with("every_series.png");
  history().save_chart_item()->trigger();
  ASSERT_EQ(services_.messages, QStringList());
  const QImage batch_chart = drawing::history_chart_of_run(sim().params, sim().history, sim().history_len);
  const auto from_batch = first_difference(read_png(every_series), batch_chart, batch_chart.rect());
  EXPECT_FALSE(from_batch) << "differs from kivra-batch's chart at " << from_batch->x() << "," << from_batch->y();

  // A box unchecked and the history plotted again, as a user prepares a figure.
  history().series_box(drawing::HistorySeries::DD)->setChecked(false);
  history().see_history_button_click();
  const fs::path chart = answer_with("chart.png");
  history().save_chart_item()->trigger();
  ASSERT_EQ(services_.messages, QStringList());
  const QImage saved_chart = read_png(chart);
  ASSERT_EQ(saved_chart.size(), QSize(559, 272));
  const QImage shown = history().grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QRect frame_and_plot(24, 95, 504, 154);
  const auto plot = first_difference(saved_chart, shown, frame_and_plot);
  EXPECT_FALSE(plot) << "the plot differs from the window at " << plot->x() << "," << plot->y();
  // The caption of the series left out is not in the picture; the others are.
  const auto caption_pixels = [&](drawing::HistorySeries s) {
    const QCheckBox* box = history().series_box(s);
    int lit = 0;
    for (int y = box->y(); y < box->y() + 14; ++y)
      for (int x = box->x(); x < box->x() + 60; ++x) lit += saved_chart.pixelColor(x, y) != QColor(Qt::black);
    return lit;
  };
  EXPECT_EQ(caption_pixels(drawing::HistorySeries::DD), 0);
  EXPECT_GT(caption_pixels(drawing::HistorySeries::CC), 20);

  const fs::path world_png = answer_with("world.png");
  interaction().save_picture_item()->trigger();
  ASSERT_EQ(services_.messages, QStringList());
  ASSERT_EQ(services_.save_dialogs.size(), 3);
  EXPECT_EQ(services_.save_dialogs[2].parent, &world()) << "the dialog belongs to the World window";
  EXPECT_EQ(services_.save_dialogs[2].suggested_name, QString("world_seed4711_cycle%1.png").arg(sim().cycle));
  const QImage saved_world = read_png(world_png);
  const QImage& picture = world().picture().image();
  ASSERT_EQ(saved_world.size(), picture.size());
  ASSERT_EQ(saved_world.size(), QSize(12 * 10 + 6, 12 * 10 + 25)) << "cells of 12 pixels and the view's margins";
  const auto world_difference = first_difference(saved_world, picture, picture.rect());
  EXPECT_FALSE(world_difference) << "differs at " << world_difference->x() << "," << world_difference->y();
  // On screen the status bar covers the picture's bottom margin; the cells are as shown.
  const QImage world_shown = world().grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QRect cells(0, 0, picture.width(), picture.height() - 22);
  const auto shown_difference = first_difference(saved_world, world_shown, cells);
  EXPECT_FALSE(shown_difference) << "differs from the window at " << shown_difference->x() << "," << shown_difference->y();
  std::set<QRgb> colours;
  for (int y = 0; y < cells.height(); ++y)
    for (int x = 0; x < cells.width(); ++x) colours.insert(saved_world.pixel(x, y));
  EXPECT_GT(colours.size(), 3u) << "agents in their colours, not a blank picture";
}

// The right button opens each window's menu, also over the history's check
// boxes; before the first sample the history has nothing to save.
TEST_F(SavingFromWindows, TheRightButtonMenusOfferTheSavesAndTheHistoryOnlyOnceThereAreSamples) {
  start_with("n_cycles=20\nshow_world=1\n", 1);
  QCheckBox* box = history().series_box(drawing::HistorySeries::b_str);
  QContextMenuEvent over_box(QContextMenuEvent::Mouse, QPoint(5, 5), box->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(box, &over_box);
  ASSERT_TRUE(history().popup_menu()->isVisible());
  EXPECT_TRUE(history().popup_menu()->actions().contains(history().save_chart_item()));
  EXPECT_FALSE(history().save_chart_item()->isEnabled());
  EXPECT_FALSE(history().save_data_item()->isEnabled());
  history().popup_menu()->hide();

  run();
  QContextMenuEvent on_chart(QContextMenuEvent::Mouse, QPoint(200, 150), history().mapToGlobal(QPoint(200, 150)));
  QApplication::sendEvent(&history(), &on_chart);
  EXPECT_TRUE(history().save_chart_item()->isEnabled());
  EXPECT_TRUE(history().save_data_item()->isEnabled());
  history().popup_menu()->hide();

  QContextMenuEvent on_world(QContextMenuEvent::Mouse, QPoint(30, 30), world().mapToGlobal(QPoint(30, 30)));
  QApplication::sendEvent(&world(), &on_world);
  ASSERT_TRUE(interaction().popup_menu()->isVisible());
  EXPECT_TRUE(interaction().popup_menu()->actions().contains(interaction().save_picture_item()));
  interaction().popup_menu()->hide();
}

TEST_F(SavingFromWindows, CancelWritesNothing) {
  start_with("n_cycles=20\nshow_world=1\n", 2);
  run();
  const std::set<std::string> before = files_in_folder();
  services_.save_answer.clear();
  history().save_chart_item()->trigger();
  history().save_data_item()->trigger();
  interaction().save_picture_item()->trigger();
  EXPECT_EQ(services_.save_dialogs.size(), 3);
  EXPECT_EQ(files_in_folder(), before);
  EXPECT_EQ(services_.messages, QStringList());
}

// Each failure is told with the file and the system's reason; nothing is
// left behind, and a file that was there stays as it was.
TEST_F(SavingFromWindows, AFileThatCannotBeWrittenIsReportedWithTheSystemsReason) {
  start_with("n_cycles=20\nshow_world=1\n", 3);
  run();
  std::ofstream(dir_.path() / "a file") << "not a folder";
  fs::create_directory(dir_.path() / "a folder");
  struct Case {
    fs::path path;
    int error;
  } const cases[] = {
      {dir_.path() / "a file" / "history.csv", ENOTDIR},
      {dir_.path() / "no such folder" / "history.csv", ENOENT},
      {dir_.path() / "a folder", EISDIR},
  };
  struct Save {
    QAction* item;
    const char* what;
  } const saves[] = {
      {history().save_data_item(), "The history data"},
      {history().save_chart_item(), "The history chart"},
      {interaction().save_picture_item(), "The picture of the world"},
  };
  for (const Case& c : cases) {
    for (const Save& s : saves) {
      services_.messages.clear();
      services_.save_answer = QString::fromStdString(c.path.string());
      const std::set<std::string> before = files_in_folder();
      s.item->trigger();
      ASSERT_EQ(services_.messages.size(), 1) << c.path << " " << s.what;
      EXPECT_EQ(services_.messages[0], QString("%1 could not be saved to %2: %3.")
                                           .arg(s.what, QString::fromStdString(c.path.string()), std::strerror(c.error)));
      EXPECT_EQ(files_in_folder(), before);
    }
  }
  EXPECT_EQ(read_file(dir_.path() / "a file"), "not a folder");
  EXPECT_TRUE(fs::is_empty(dir_.path() / "a folder"));
}

// A save over an existing file replaces all of it.
TEST_F(SavingFromWindows, ASaveOverAnExistingFileReplacesItWhole) {
  start_with("n_cycles=20\n", 4);
  run();
  const fs::path saved = answer_with("history.csv");
  std::ofstream(saved) << std::string(100000, 'x');
  history().save_data_item()->trigger();
  EXPECT_EQ(services_.messages, QStringList());
  const std::string text = read_file(saved);
  EXPECT_EQ(text.find('x'), std::string::npos);
  EXPECT_EQ(read_csv(saved).rows.size(), static_cast<std::size_t>(sim().history_len));
}

}  // namespace
}  // namespace kivra::ui::testing
