// The desktop's saved chart does not depend on the machine's fonts: its text
// is drawn from the font the program carries. This test program, started again
// under font configurations that map every family to another font and render
// glyphs otherwise, or that list no font at all, draws the same chart to the
// pixel (the desktop, unlike kivra-batch, keeps the user's configuration for
// its windows).

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QProcess>

#include "engine/params.h"
#include "engine/statistics_types.h"
#include "temp_folder.h"
#include "ui/history_chart.h"

namespace kivra::ui::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kChartFile = "KIVRA_TEST_CHART_FILE";

TEST(SavedChartFont, TheSameChartWhateverTheFontConfiguration) {
  kivra::testing::TempFolder dir("kivra-chart-font");
  kivra::testing::write_file(dir / "elsewhere.conf", R"(<?xml version="1.0"?>
<fontconfig>
  <dir>/usr/share/fonts</dir>
  <match target="pattern"><edit name="family" mode="assign_replace"><string>DejaVu Serif</string></edit></match>
  <match target="font">
    <edit name="antialias" mode="assign"><bool>false</bool></edit>
    <edit name="hintstyle" mode="assign"><const>hintfull</const></edit>
    <edit name="rgba" mode="assign"><const>rgb</const></edit>
  </match>
</fontconfig>
)");
  kivra::testing::write_file(dir / "none.conf", "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n");
  std::vector<QImage> charts;
  for (const char* configuration : {"", "elsewhere.conf", "none.conf"}) {
    SCOPED_TRACE(configuration);
    const fs::path chart = dir / (std::string("chart-") + configuration + ".png");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (*configuration) env.insert("FONTCONFIG_FILE", QString::fromStdString((dir / configuration).string()));
    env.insert(kChartFile, QString::fromStdString(chart.string()));
    QProcess self;
    self.setProcessEnvironment(env);
    self.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=SavedChartFontChild.*"});
    ASSERT_TRUE(self.waitForFinished(60000));
    ASSERT_EQ(self.exitCode(), 0) << self.readAllStandardOutput().toStdString();
    charts.emplace_back(QString::fromStdString(chart.string()), "PNG");
    ASSERT_FALSE(charts.back().isNull());
  }
  EXPECT_TRUE(charts[1] == charts[0]) << "every family elsewhere";
  EXPECT_TRUE(charts[2] == charts[0]) << "no fonts";
  // The captions are written, not left out for want of a font.
  int lit = 0;
  for (int y = 0; y < 90; ++y)
    for (int x = 0; x < charts[0].width(); ++x) lit += charts[0].pixelColor(x, y) != QColor(Qt::black);
  EXPECT_GT(lit, 500);
}

// Started by the test above, in a process of its own: the chart of a short
// history with every caption.
TEST(SavedChartFontChild, DrawsTheChart) {
  const QByteArray file = qgetenv(kChartFile);
  if (file.isEmpty()) GTEST_SKIP() << "started only by SavedChartFont";
  TSimParams p;
  p.recognize_rel = true;
  THistorySample samples[4] = {};
  for (int k = 1; k <= 3; ++k) {
    samples[k].b_str = 2.0f * k;
    samples[k].c_in_CA = 0.25f * k;
  }
  ASSERT_TRUE(history_chart_of_run(p, samples, 3).save(QString::fromUtf8(file), "PNG"));
}

}  // namespace
}  // namespace kivra::ui::testing
