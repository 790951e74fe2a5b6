/*
 * Runs kivra-batch with --chart in this process on a small 30-cycle world and reads back the
 * history.png it writes. The tests check the picture's size, its frame, one blue boldness dot per
 * cycle at the height the detailed table gives, black after the last sample, and captions above
 * the frame. They also cover a sweep, a run without the option, and a chart path that cannot be
 * written. SetUp writes the settings each call uses, and err_ gathers stderr across a test's
 * calls.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QString>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "app/batch/batch_main.h"
#include "small_run.h"
#include "temp_folder.h"

namespace kivra::batch {
namespace {

namespace fs = std::filesystem;

// kivra-batch --chart on a small world, run in this process.
class HistoryChartOption : public ::testing::Test {
 protected:
  void SetUp() override {
    // save_details=1 makes the run write kivradet.dat, which boldness_by_cycle reads back.
    std::ofstream(dir_ / "kivraopt.ini") << testing::small_run_settings(30, "save_details=1\n");
  }

  int batch(std::vector<std::string> args) {
    // Inserted at the front so that every call through batch carries --chart and the settings,
    // followed by the test's own arguments.
    args.insert(args.begin(), {"--settings", (dir_ / "kivraopt.ini").string(), "--chart"});
    std::ostringstream out;
    BatchEnvironment env;
    env.default_settings = dir_ / "absent.ini";
    return batch_main(args, out, err_, env);
  }

  static QImage chart_in(const fs::path& folder) {
    return QImage(QString::fromStdString((folder / "history.png").string()));
  }

  // Column 9 of the detailed table, b_str, cycle by cycle.
  static std::vector<double> boldness_by_cycle(const fs::path& folder) {
    std::ifstream in(folder / "kivradet.dat");
    std::string line;
    // Skips the header line.
    std::getline(in, line);
    std::vector<double> values;
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string field;
      // Nine tab-split reads leave field holding the ninth column.
      for (int i = 1; i <= 9; ++i) std::getline(fields, field, '\t');
      values.push_back(std::stod(field));
    }
    return values;
  }

  testing::TempFolder dir_{"kivra-chart"};
  std::ostringstream err_;
};

TEST_F(HistoryChartOption, ASingleRunSavesTheChartOfItsWholeHistory) {
  ASSERT_EQ(batch({"--seed", "7", "--out", (dir_ / "one").string()}), 0) << err_.str();
  const QImage chart = chart_in(dir_ / "one");
  ASSERT_FALSE(chart.isNull());
  EXPECT_EQ(chart.size(), QSize(559, 272));
  EXPECT_EQ(chart.pixelColor(24, 95), QColor(Qt::white));
  EXPECT_EQ(chart.pixelColor(527, 248), QColor(Qt::white));

  // Thirty cycles, thirty samples: the boldness dot of each at its height.
  const std::vector<double> bold = boldness_by_cycle(dir_ / "one");
  ASSERT_EQ(bold.size(), 30u);
  const QColor blue(51, 153, 255);
  for (int k = 1; k <= 30; ++k) {
    // A boldness of 2.0 gives y = 247 - 30 = 217; the check accepts the blue dot one pixel above
    // or below that. Sample k sits at x = 25 + k.
    const int y = 247 - static_cast<int>(std::rint(bold[k - 1] * 15));
    bool found = false;
    for (int dy = -1; dy <= 1; ++dy) found = found || chart.pixelColor(25 + k, y + dy) == blue;
    EXPECT_TRUE(found) << "sample " << k;
  }
  // Nothing after the last sample, whose dots are two pixels wide.
  for (int x = 25 + 32; x <= 526; ++x)
    for (int y = 96; y <= 247; ++y) ASSERT_EQ(chart.pixelColor(x, y), QColor(Qt::black)) << x << "," << y;
  // The series' captions are written in their colours above the frame.
  int caption_pixels = 0;
  // This strip above the frame holds the captions; any pixel that is not black counts.
  for (int x = 8; x < 160; ++x)
    for (int y = 8; y < 22; ++y) caption_pixels += chart.pixelColor(x, y) != QColor(Qt::black);
  EXPECT_GT(caption_pixels, 20);
}

TEST_F(HistoryChartOption, EveryRunOfASweepSavesItsChartInItsFolder) {
  ASSERT_EQ(batch({"--seed", "3", "--sweep", "pd.DC=5,6", "--jobs", "2", "--out", (dir_ / "sweep").string()}), 0)
      << err_.str();
  for (const char* run : {"run_0000", "run_0001"}) {
    const QImage chart = chart_in(dir_ / "sweep" / run);
    ASSERT_FALSE(chart.isNull()) << run;
    EXPECT_EQ(chart.size(), QSize(559, 272));
  }
}

TEST_F(HistoryChartOption, ARunWithoutTheOptionSavesNoChart) {
  std::ostringstream out;
  BatchEnvironment env;
  env.default_settings = dir_ / "absent.ini";
  // Calls batch_main directly rather than through batch, so --chart is never added.
  ASSERT_EQ(batch_main({"--settings", (dir_ / "kivraopt.ini").string(), "--seed", "7", "--out", (dir_ / "plain").string()},
                       out, err_, env),
            0);
  EXPECT_FALSE(fs::exists(dir_ / "plain" / "history.png"));
}

TEST_F(HistoryChartOption, AChartThatCannotBeWrittenIsAnError) {
  // A folder at history.png's path makes the write fail, and the run must end with code 1 and name
  // the file.
  fs::create_directories(dir_ / "blocked" / "history.png");  // a folder where the file should go
  EXPECT_EQ(batch({"--seed", "7", "--out", (dir_ / "blocked").string()}), 1);
  EXPECT_NE(err_.str().find("history.png"), std::string::npos) << err_.str();
}

}  // namespace
}  // namespace kivra::batch
