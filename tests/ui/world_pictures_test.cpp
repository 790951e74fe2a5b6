/*
 * Checks that a seeded run with picture saving on writes BMP pictures of the world into its own
 * temporary folder while the world window stays hidden. SetUp starts the desktop on a 10 x 10
 * world of 20 agents, fixes the seed, sets no delay and turns the World view off before any test
 * runs. The tests check which files appear, their size, margins, cell colours and the obstacle's
 * outline, that the first picture follows the colour scheme chosen before the run, and that a
 * failed write stops the run with a message naming the file and the reason.
 */
#include <QAction>
#include <QDir>
#include <QImage>
#include <QTest>

#include "desktop_fixture.h"
#include "ui/world_interaction.h"
#include "ui/world_picture.h"

namespace kivra::ui::testing {
namespace {

// Pictures of a seeded run on a 10 x 10 world (cells of 12 pixels) with the
// world window hidden, written into a folder of the test's own.
class WorldPicturesTest : public DesktopTest {
 protected:
  void SetUp() override {
    write_settings("[general]\nw_width=10\nw_height=10\nini_n_agents=20\n");
    start();
    TSimParams& p = sim().params;
    // No delay, so the 1200-cycle run does not wait between steps.
    p.delay = 0;
    // A fixed seed makes the run repeat, so the first test can rely on the population surviving
    // all 1200 cycles.
    p.choose_seed = true;
    p.seed = 7;
    p.save_images = true;
    p.image_every = 4;
    p.image_name = "world";
    // Pictures go into the test's own folder, so pictures() lists only this run's files.
    sim().output.dir = out_.dir();
    // The assertions below confirm the pictures are drawn while no world window is visible.
    main_window().world_action()->trigger();  // View > World off
    ASSERT_FALSE(p.show_world);
    ASSERT_FALSE(desktop().world_window().isVisible());
  }

  void run() { QTest::mouseClick(main_window().run_button(), Qt::LeftButton); }
  // Sorted by name as text, so "world_1200.bmp" comes before "world_400.bmp", which is the order
  // the first test expects.
  QStringList pictures() const { return QDir(QString::fromStdString(out_.dir())).entryList({"*.bmp"}, QDir::Files, QDir::Name); }
  QImage picture(const QString& name) const { return QImage(QString::fromStdString(out_.dir()) + "/" + name, "BMP"); }
  // A cell starts 12*(x-1) pixels after the 3-pixel margin, and 6 more reaches its middle; for
  // cell (3, 4) that is pixel (33, 45).
  static QColor centre(const QImage& img, int x, int y) { return img.pixelColor(12 * (x - 1) + 3 + 6, 12 * (y - 1) + 3 + 6); }

  TempFolder out_{"kivra-pictures"};
};

TEST_F(WorldPicturesTest, ARunOf1200CyclesWithFourPicturesSavesThemAtTheStartAndEveryFourHundred) {
  sim().params.n_cycles = 1200;
  sim().world[3][4] = 1;  // an obstacle stays through the whole run
  run();
  ASSERT_TRUE(services_.messages.isEmpty()) << services_.messages.join(" ").toStdString();
  ASSERT_EQ(sim().cycle, 1200) << "the population lived through the run";
  EXPECT_EQ(pictures(), QStringList({"world_0.bmp", "world_1200.bmp", "world_400.bmp", "world_800.bmp"}));
  for (const QString& name : pictures()) {
    const QImage img = picture(name);
    // 126 x 145 is the 120 pixels of cells plus 3 + 3 across and 3 + 22 down.
    ASSERT_EQ(img.size(), QSize(12 * 10 + 6, 12 * 10 + 25)) << name.toStdString();
    EXPECT_EQ(centre(img, 3, 4), QColor(0, 0, 255)) << name.toStdString();
    // (27, 39) is the top-left pixel of cell (3, 4): 12*2+3 and 12*3+3.
    EXPECT_EQ(img.pixelColor(12 * 2 + 3, 12 * 3 + 3), QColor(Qt::black)) << "the obstacle's outline";
    // The margins are black: 3 pixels left and top, 3 right and 22 below.
    for (const QPoint& m : {QPoint(0, 0), QPoint(2, 60), QPoint(60, 2), QPoint(125, 60), QPoint(60, 123),
                            QPoint(125, 144), QPoint(0, 144)})
      EXPECT_EQ(img.pixelColor(m), QColor(Qt::black)) << name.toStdString() << " " << m.x() << "," << m.y();
  }
}

TEST_F(WorldPicturesTest, TheFirstPictureShowsTheFirstPopulationInTheColourSchemeOfTheMoment) {
  sim().params.n_cycles = 0;  // the run ends with the first population in place
  // After this switch the discs are expected in color_rg.
  desktop().windows().world_interaction->color_item_click(false);
  run();
  ASSERT_EQ(pictures(), QStringList({"world_0.bmp"}));
  const QImage img = picture("world_0.bmp");
  int agents = 0;
  for (int x = 1; x <= 10; ++x) {
    for (int y = 1; y <= 10; ++y) {
      const int v = sim().world[x][y];
      // Any cell not holding an agent slot is expected black.
      const QColor expected = v >= kFirstSlot ? packed_color(sim().agents[v].color_rg) : QColor(Qt::black);
      agents += v >= kFirstSlot;
      EXPECT_EQ(centre(img, x, y), expected) << x << "," << y;
    }
  }
  // All 20 agents from the settings must have been placed and drawn.
  EXPECT_EQ(agents, 20);
}

TEST_F(WorldPicturesTest, APictureThatCannotBeWrittenStopsTheRunNamingTheFileAndTheReason) {
  sim().params.n_cycles = 50;
  // world_0.bmp becomes a link to /dev/full, so writing the first picture fails with "No space
  // left on device".
  QFile::link("/dev/full", QString::fromStdString((out_ / "world_0.bmp").string()));
  run();
  ASSERT_EQ(services_.messages.size(), 1);
  EXPECT_TRUE(services_.messages[0].contains("world_0.bmp")) << services_.messages[0].toStdString();
  EXPECT_TRUE(services_.messages[0].contains("No space left on device")) << services_.messages[0].toStdString();
  EXPECT_FALSE(sim().running);
  EXPECT_EQ(sim().cycle, 0) << "the run stopped at its first picture";
  // The '&' mnemonic marker is removed before the button text is compared.
  EXPECT_EQ(main_window().run_button()->text().remove(QChar('&')), "Run");
}

}  // namespace
}  // namespace kivra::ui::testing
