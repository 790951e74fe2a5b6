/*
 * Runs kivra-batch in the same process with a small settings file and seed 7, asking it for bitmap
 * pictures of the world. The names and pixels of the pictures are checked against a simulation
 * prepared again from the same settings and seed. A second test points a picture's path at
 * /dev/full so the write fails, then checks the exit code and the message.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "app/batch/batch_main.h"
#include "small_run.h"
#include "temp_folder.h"
#include "study/run_preparation.h"
#include "engine/first_population.h"
#include "engine/run_start.h"
#include "drawing/world_geometry.h"
#include "drawing/world_picture.h"

namespace kivra::batch {
namespace {

namespace fs = std::filesystem;

// kivra-batch writes the desktop program's pictures of the world, drawn with
// the same code on an image in memory: no display and no application object.
class BatchPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_ = dir_ / "kivraopt.ini";
    // A 1200-cycle run, so four pictures fall at cycles 0, 400, 800 and 1200, the cycle being part
    // of each name.
    std::ofstream(settings_) << testing::small_run_settings(1200);
  }

  int batch(std::vector<std::string> args, std::string* err_text = nullptr) {
    args.insert(args.begin(), {"--settings", settings_.string(), "--seed", "7"});
    std::ostringstream out, err;
    BatchEnvironment env;
    // The default settings path names a file the test never writes, so only settings_ and the
    // command line count.
    env.default_settings = dir_ / "absent.ini";
    const int code = batch_main(args, out, err, env);
    if (err_text) *err_text = err.str();
    return code;
  }

  std::set<std::string> bmp_files(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
      if (e.path().extension() == ".bmp") names.insert(e.path().filename().string());
    return names;
  }

  testing::TempFolder dir_{"kivra-pictures"};
  fs::path settings_;
};

TEST_F(BatchPictures, FourPicturesOf1200CyclesShowTheWorldAsTheWorldViewDrawsIt) {
  const fs::path out = dir_ / "out";
  ASSERT_EQ(batch({"--images", "4", "--image-name", "world", "--out", out.string()}), 0);
  // Four pictures are spread evenly over the run: cycle 0 and every 1200 / 3 = 400 cycles after
  // it.
  EXPECT_EQ(bmp_files(out), (std::set<std::string>{"world_0.bmp", "world_400.bmp", "world_800.bmp", "world_1200.bmp"}));

  // The same seed and settings give the same first population; world_0.bmp shows it.
  study::PreparedRun again = study::prepare_run(study::Study{}, {{}, 7u, dir_ / "again", false},
                                                study::settings_source(settings_, dir_ / "absent.ini"), '.');
  ASSERT_FALSE(again.refusal);
  Simulation& sim = *again.sim;
  start_run(sim);
  create_first_population(sim);
  const int s = drawing::cell_size_for(768, 10, 10);  // pictures without a display: a 768-pixel screen's cells

  const QImage img(QString::fromStdString((out / "world_0.bmp").string()), "BMP");
  ASSERT_EQ(img.size(), QSize(s * 10 + 6, s * 10 + 25));
  int agents = 0;
  for (int x = 1; x <= 10; ++x) {
    for (int y = 1; y <= 10; ++y) {
      // A world value at or above kFirstSlot is an agent's slot: the cell's centre pixel must be
      // that agent's packed colour, an empty cell's black, and every cell's top-left corner black.
      const int v = sim.world[x][y];
      const QColor expected = v >= kFirstSlot ? drawing::packed_color(sim.agents[v].color_bv) : QColor(Qt::black);
      agents += v >= kFirstSlot;
      const int left = drawing::cell_left(s, x), top = drawing::cell_top(s, y);
      EXPECT_EQ(img.pixelColor(left + s / 2, top + s / 2), expected) << x << "," << y;
      EXPECT_EQ(img.pixelColor(left, top), QColor(Qt::black)) << "corner of " << x << "," << y;
    }
  }
  // 20 cells of the 10 by 10 world hold agents in the first population these settings give.
  EXPECT_EQ(agents, 20);
  EXPECT_EQ(img.pixelColor(img.width() - 1, img.height() - 1), QColor(Qt::black));
}

TEST_F(BatchPictures, APictureThatCannotBeWrittenExitsWithOneNamingTheFile) {
  const fs::path out = dir_ / "full";
  fs::create_directories(out);
  // Every write to /dev/full fails with ENOSPC, so drawing the first picture through this link
  // must fail.
  fs::create_symlink("/dev/full", out / "pic_0.bmp");
  std::string err;
  EXPECT_EQ(batch({"--images", "2", "--image-name", "pic", "--cycles", "20", "--out", out.string()}, &err), 1);
  EXPECT_NE(err.find("pic_0.bmp"), std::string::npos) << err;
  EXPECT_NE(err.find("No space left on device"), std::string::npos) << err;
}

}  // namespace
}  // namespace kivra::batch
