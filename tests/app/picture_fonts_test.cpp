// kivra-batch's pictures are drawn with the font the program carries: the same
// run gives the same files whatever the machine's font configuration says,
// even one that maps every family to another font, renders glyphs otherwise,
// or lists no font at all, and whatever resolution the screen is said to have.

#include <gtest/gtest.h>

#include <QImage>

#include "sweep_fixture.h"

namespace kivra::testing {
namespace {

constexpr const char* kEveryFamilyElsewhere = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <dir>/usr/share/fonts</dir>
  <match target="pattern">
    <edit name="family" mode="assign_replace"><string>DejaVu Serif</string></edit>
  </match>
  <match target="font">
    <edit name="antialias" mode="assign"><bool>false</bool></edit>
    <edit name="hintstyle" mode="assign"><const>hintfull</const></edit>
    <edit name="rgba" mode="assign"><const>rgb</const></edit>
    <edit name="embolden" mode="assign"><bool>true</bool></edit>
  </match>
</fontconfig>
)";

constexpr const char* kNoFonts = "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";

// The pictures in a report page, in the page's order.
std::vector<std::string> pictures_in(const std::string& page) {
  const std::string start = "data:image/png;base64,";
  std::vector<std::string> pictures;
  for (std::size_t at = page.find(start); at != std::string::npos; at = page.find(start, at)) {
    at += start.size();
    pictures.push_back(page.substr(at, page.find('"', at) - at));
  }
  return pictures;
}

// Pixels that are not the chart's black background above its frame, where
// the captions are written.
int caption_pixels(const QImage& chart) {
  int lit = 0;
  for (int y = 0; y < 90; ++y)
    for (int x = 0; x < chart.width(); ++x) lit += chart.pixelColor(x, y) != QColor(Qt::black);
  return lit;
}

class PictureFonts : public SweepTest {};

TEST_F(PictureFonts, TheSameRunGivesTheSamePicturesWhateverTheFontConfiguration) {
  write_file(path("elsewhere.conf"), kEveryFamilyElsewhere);
  write_file(path("none.conf"), kNoFonts);
  const struct {
    const char* name;
    std::vector<std::string> env;
  } configurations[] = {
      {"the machine's", {}},
      {"every family elsewhere", {"FONTCONFIG_FILE=" + path("elsewhere.conf").string()}},
      {"no fonts", {"FONTCONFIG_FILE=" + path("none.conf").string()}},
      {"72 dots per inch", {"QT_FONT_DPI=72"}},
  };
  const Args sweep = {"--sweep", "pd.DC=5,6", "--seed", "3", "--chart", "--images", "2", "--report"};
  std::vector<std::string> first_charts, first_pictures;
  for (const auto& c : configurations) {
    SCOPED_TRACE(c.name);
    const fs::path out = path(std::string("study ") + c.name);
    const Outcome o = start(with(sweep, {"--out", out.string()}), c.env)->finish();
    ASSERT_EQ(o.code, 0) << o.err;
    std::vector<std::string> charts;
    for (const char* run : {"run_0000", "run_0001"})
      for (const char* picture : {"history.png", "world_0.bmp", "world_30.bmp"})
        charts.push_back(read_file(out / run / picture));
    const std::vector<std::string> pictures = pictures_in(read_file(out / "report.html"));
    ASSERT_EQ(pictures.size(), 18u) << "nine outcomes against pd.DC and nine trajectories";
    if (first_charts.empty()) {
      first_charts = charts;
      first_pictures = pictures;
      const QImage chart = QImage::fromData(QByteArray::fromStdString(charts[0]), "PNG");
      EXPECT_GT(caption_pixels(chart), 500) << "the captions are written";
      continue;
    }
    for (std::size_t i = 0; i < charts.size(); ++i) EXPECT_TRUE(charts[i] == first_charts[i]) << "picture " << i;
    for (std::size_t i = 0; i < pictures.size(); ++i) EXPECT_TRUE(pictures[i] == first_pictures[i]) << "chart " << i;
  }
}

}  // namespace
}  // namespace kivra::testing
