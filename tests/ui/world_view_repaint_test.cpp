/*
 * Checks that the world view shows the grid as it currently is after it has been repainted at
 * awkward moments: partway through an agent's move, or after being turned off, edited and turned
 * back on from Options. ActAtAWait takes the simulation's frontend slot, forwards every call to
 * the frontend that was there, and runs one action at the first wait of a chosen length, which is
 * where a user's click would land. The first test traces a move from (3, 3) to (5, 3) with four
 * kinds of interruption. It then checks that the old cell is black and that the target shows the
 * agent's disc in whichever scheme is in force.
 */
#include <QAction>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>

#include <functional>

#include "desktop_fixture.h"
#include "engine/agent_table.h"
#include "engine/user_edits.h"
#include "forwarding_frontend.h"
#include "ui/world_interaction.h"
#include "drawing/world_picture.h"
#include "ui/world_view.h"

namespace kivra::ui::testing {
namespace {

// The world view painted anew while the world changes: what it shows
// afterwards is the grid as it is, in the colours of the scheme in force.
class WorldViewRepaintTest : public DesktopTest {
 protected:
  void SetUp() override {
    write_settings("[general]\nw_width=10\nw_height=10\n");
    start();
    // Matches the 100 cells of the 10 x 10 grid the settings ask for.
    sim().cell_count = 100;
  }

  QColor shown_at(int x, int y) {
    const drawing::WorldPicture& p = desktop().world_window().picture();
    // Samples the middle of the cell, where an agent's disc would be.
    return p.image().pixelColor(p.cell_rect(x, y).center());
  }
};

// Calls `act` at the first wait of the drawing that lasts `ms`, as a user's
// click arrives there.
class ActAtAWait : public ForwardingFrontend {
 public:
  ActAtAWait(Simulation& sim, unsigned ms, std::function<void()> act)
      : ForwardingFrontend(*sim.frontend), sim_(sim), ms_(ms), act_(std::move(act)) {
    // From here on every frontend call in the simulation goes through this wrapper first.
    sim_.frontend = this;
  }
  // Puts the wrapped frontend back, so the simulation never keeps a pointer to a destroyed
  // wrapper.
  ~ActAtAWait() override { sim_.frontend = &inner(); }

  void wait_ms(unsigned ms) override {
    // std::exchange clears act_ before calling it, so the action runs once even if it causes
    // further waits of the same length.
    if (act_ && ms == ms_) std::exchange(act_, nullptr)();
    // Waits are cut to at most 1 ms, so a glide lasts as long as its steps take and not the full
    // delay.
    ForwardingFrontend::wait_ms(std::min(ms, 1u));
  }
  bool acted() const { return !act_; }

 private:
  Simulation& sim_;
  unsigned ms_;
  std::function<void()> act_;
};

// At a delay of 20 ms a move glides in steps of 2 ms, then waits 20 ms.
TEST_F(WorldViewRepaintTest, ARepaintDuringAMoveLeavesTheOldCellEmptyAndTheDiscOnTheTargetInTheSchemeInForce) {
  WorldInteraction& world = *desktop().windows().world_interaction;
  MainWindow& main = main_window();
  const std::function<void()> other_scheme = [&] { world.colour_item(false)->trigger(); };
  // The cases expect the bold/veng flag to be set after this off-and-on sequence.
  const std::function<void()> view_off_and_on = [&] {
    main.world_action()->trigger();
    main.world_action()->trigger();
  };
  struct Case {
    const char* repaint;
    unsigned wait;
    std::function<void()> act;
    // Whether color_bv is the scheme in force once the move has finished.
    bool bold_veng_after;
  } cases[] = {
      {"the other colour scheme, during the glide", 2, other_scheme, false},
      {"the other colour scheme, after the glide", 20, other_scheme, false},
      {"the world view turned off and on, during the glide", 2, view_off_and_on, true},
      {"the world view turned off and on, after the glide", 20, view_off_and_on, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.repaint);
    // Each case restarts from the same scheme, because earlier cases switch it.
    world.colour_item(true)->trigger();
    sim().params.delay = 20;
    const int s = place_new_agent(sim(), 3, 3, {10, 10, 0, 0});  // a different colour in each scheme
    ASSERT_GE(s, kFirstSlot);
    ASSERT_NE(sim().agents[s].color_bv, sim().agents[s].color_rg);
    {
      ActAtAWait user(sim(), c.wait, c.act);
      // A wait of 2 falls on the first glide step and a wait of 20 on the final wait, so the
      // action runs during or after the glide.
      sim().frontend->agent_moving(sim(), s, 5, 3);
      // Checks that a wait of the chosen length really happened.
      ASSERT_TRUE(user.acted());
    }
    ASSERT_EQ(sim().params.show_bold_veng, c.bold_veng_after);
    EXPECT_EQ(shown_at(3, 3), QColor(Qt::black)) << "the agent has left its cell";
    const int32_t colour = c.bold_veng_after ? sim().agents[s].color_bv : sim().agents[s].color_rg;
    EXPECT_EQ(shown_at(5, 3), drawing::packed_color(colour));
    // Clears both cells so the next case starts from an empty world.
    remove_agent(sim(), 3, 3);
    paint_empty(sim(), desktop().windows(), 5, 3);
  }
}

TEST_F(WorldViewRepaintTest, TheOptionsTurningTheWorldViewOnShowTheWorldAsItIsNow) {
  const int before = place_new_agent(sim(), 2, 2, {10, 0, 0, 0});
  // From here on edits are made to the grid only, not to the picture.
  main_window().world_action()->trigger();  // off: nothing is drawn from now on
  ASSERT_FALSE(sim().params.show_world);
  remove_agent(sim(), 2, 2);
  const int now = place_new_agent(sim(), 7, 7, {0, 10, 0, 0});
  toggle_obstacle(sim(), 4, 4);
  ASSERT_EQ(sim().world[2][2], 0);
  ASSERT_NE(before, 0);

  QTest::mouseClick(main_window().options_button(), Qt::LeftButton);
  options().pages()->setCurrentWidget(options().page(OptionsPage::general_1));
  QCheckBox* show_world = options().box(OptionsBox::show_world);
  // Clicks 4 pixels from the left edge, on the check box itself rather than its text.
  QTest::mouseClick(show_world, Qt::LeftButton, {}, QPoint(4, show_world->height() / 2));
  QTest::mouseClick(options().findChild<QPushButton*>("OKButton"), Qt::LeftButton);
  ASSERT_TRUE(sim().params.show_world);
  ASSERT_TRUE(desktop().world_window().isVisible());

  EXPECT_EQ(shown_at(2, 2), QColor(Qt::black)) << "no agent is there any more";
  EXPECT_EQ(shown_at(7, 7), drawing::packed_color(sim().agents[now].color_bv));
  // The obstacle toggled while the view was off must now appear in the obstacle colour.
  EXPECT_EQ(shown_at(4, 4), QColor(0, 0, 255));
}

}  // namespace
}  // namespace kivra::ui::testing
