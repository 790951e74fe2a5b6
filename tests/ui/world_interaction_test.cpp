/*
 * Tests what the user's mouse does in the world window: pointer-to-cell rounding, obstacle
 * toggling and dragged outlines, the hold a press puts on a run, the agent information window, the
 * new-agent chooser, the delay and colour popup menu, and what a smaller or closed world clears.
 * Each test starts the program through the fixture with a 10 x 10 world of 12-pixel cells, then
 * speaks in cell coordinates that `in_cell` turns into window pixels. Tests that act during a run
 * queue their steps on a `DuringRun` and then click Run, which returns once the run stops; the
 * last step stops it through the options button. Results are read straight from `sim()`, the world
 * picture's pixels and the windows' widgets.
 */
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolButton>

#include "desktop_fixture.h"
#include "texts_fit.h"
#include "engine/agent_information.h"
#include "engine/agent_table.h"
#include "engine/user_edits.h"
#include "ui/agent_info_window.h"
#include "ui/new_agent_chooser.h"
#include "ui/world_interaction.h"
#include "drawing/world_picture.h"
#include "ui/world_view.h"

namespace kivra::ui::testing {
namespace {

using namespace kivra::ui::text_checks;

// A program that has run before, with a 10 x 10 world (cells of 12 pixels)
// and runs that go on until they are stopped.
class WorldInteractionTest : public DesktopTest {
 protected:
  // Runs of 100000 cycles go on until a test stops them; the delay is zeroed in the parameters
  // after start, so runs do not wait between steps.
  void SetUp() override {
    write_settings("[general]\nw_width=10\nw_height=10\nini_n_agents=20\nn_cycles=100000\n");
    start();
    sim().params.delay = 0;
    // `in_cell` and `pixel_at` assume 12-pixel cells, so a window that picked another size stops
    // the test here rather than failing later with wrong cells.
    ASSERT_EQ(world().cell_size(), 12);
    ASSERT_TRUE(world().isVisible());
  }

  WorldWindow& world() { return desktop().world_window(); }
  WorldInteraction& interaction() { return *desktop().windows().world_interaction; }
  // Relies on the desktop's `agent_info` and `new_agent` windows being of these types, since the
  // cast result is dereferenced at once.
  AgentInfoWindow& info() { return *qobject_cast<AgentInfoWindow*>(desktop().windows().agent_info); }
  NewAgentChooser& chooser() { return *qobject_cast<NewAgentChooser*>(desktop().windows().new_agent); }

  // A point of the world window that lies in the cell and that the pointer's
  // rounding maps to it: (12 x, 12 y) for cells of 12 pixels.
  static QPoint in_cell(int x, int y) { return {12 * x, 12 * y}; }
  // Coordinates are cells, not pixels, and the left button is the default.
  void press(int x, int y, Qt::MouseButton b = Qt::LeftButton) { QTest::mousePress(&world(), b, {}, in_cell(x, y)); }
  void release(int x, int y, Qt::MouseButton b = Qt::LeftButton) {
    QTest::mouseRelease(&world(), b, {}, in_cell(x, y));
  }
  void click_cell(int x, int y) {
    press(x, y);
    release(x, y);
  }
  void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }
  // Reads the colour at the centre of the cell's rectangle in the picture's own image, so it
  // checks what was drawn for that cell.
  QColor pixel_at(int x, int y) { return world().picture().image().pixelColor(world().picture().cell_rect(x, y).center()); }

  // An agent placed by hand between runs, as a run would leave one.
  int put_agent(int x, int y, ChosenTraits traits = {}) {
    // Sets the cell count to the 10 x 10 world's 100 before placing. The returned slot is also the
    // value `sim().world` holds at (x, y), as the drag test compares.
    sim().cell_count = 100;
    return place_new_agent(sim(), x, y, traits);
  }
};

TEST_F(WorldInteractionTest, PointerCellRoundsHalvesToEvenAndTheStatusBarShowsIt) {
  struct Case {
    QPoint client;
    QPoint cell;
  } cases[] = {
      {{12, 24}, {1, 2}},  {{17, 29}, {1, 2}},  // 17 / 12 = 1.42
      {{18, 30}, {2, 2}},                       // 1.5 goes to 2, 2.5 to 2
      {{6, 42}, {0, 4}},                        // 0.5 goes to 0, 3.5 to 4
      {{-20, 60}, {-2, 5}},                     // left of the world
  };
  // The division by 12 rounds halves to even: 18/12 = 1.5 goes to 2, 30/12 = 2.5 to 2, 6/12 = 0.5
  // to 0, 42/12 = 3.5 to 4, and -20/12 = -1.67 to -2.
  for (const Case& c : cases) EXPECT_EQ(pointer_cell(c.client, 12), c.cell) << c.client.x() << "," << c.client.y();

  // A real move event through the window: (36, 144) / 12 gives (3, 12), and the status bar shows
  // it even though row 12 lies past the world's 10 rows.
  QMouseEvent move(QEvent::MouseMove, QPointF(36, 144), world().mapToGlobal(QPointF(36, 144)), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&world(), &move);
  EXPECT_EQ(world().status_text(), "(3,12)");
  // (2, 60) rounds to column 0, left of the first column 1, and the status bar still shows (0,5).
  QMouseEvent outside(QEvent::MouseMove, QPointF(2, 60), world().mapToGlobal(QPointF(2, 60)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&world(), &outside);
  EXPECT_EQ(world().status_text(), "(0,5)");
}

TEST_F(WorldInteractionTest, ObstaclesButtonSetsTheModeAndAClickTogglesOneObstacle) {
  click(main_window().obstacles_button());
  EXPECT_TRUE(sim().obstacle_mode);
  EXPECT_TRUE(main_window().obstacles_button()->isChecked());
  EXPECT_EQ(world().cursor().shape(), Qt::ForbiddenCursor);

  // An obstacle is the value 1 in `world[x][y]`, and cells run from 1 to 10; the count that
  // follows proves that one click changes exactly one cell.
  click_cell(3, 4);
  EXPECT_EQ(sim().world[3][4], 1);
  EXPECT_EQ(pixel_at(3, 4), QColor(0, 0, 255));
  int obstacles = 0;
  for (int x = 1; x <= 10; ++x)
    for (int y = 1; y <= 10; ++y) obstacles += sim().world[x][y] == 1;
  EXPECT_EQ(obstacles, 1);
  click_cell(3, 4);
  EXPECT_EQ(sim().world[3][4], 0);
  EXPECT_EQ(pixel_at(3, 4), QColor(Qt::black));
  EXPECT_FALSE(sim().paused) << "the press holds the program only until the release";

  click(main_window().obstacles_button());
  EXPECT_FALSE(sim().obstacle_mode);
  EXPECT_FALSE(main_window().obstacles_button()->isChecked());
  EXPECT_EQ(world().cursor().shape(), Qt::CrossCursor);
}

TEST_F(WorldInteractionTest, DragTogglesTheOutlineAndLeavesTheInsideAndAnAgentAlone) {
  const int slot = put_agent(3, 2);
  sim().world[4][4] = 1;  // an obstacle on the outline is removed
  click(main_window().obstacles_button());
  // Pressing at (2, 2) and releasing at (4, 5) toggles the outline of columns 2..4 and rows 2..5,
  // ten cells in all.
  press(2, 2);
  release(4, 5);

  // The outline's ten cells minus (3, 2), which holds the agent, and (4, 4), whose obstacle the
  // toggle removes; the inside cells (3, 3) and (3, 4) stay empty.
  const std::vector<std::pair<int, int>> outline = {{2, 2}, {4, 2}, {2, 5}, {3, 5}, {4, 5},
                                                    {2, 3}, {2, 4}, {4, 3}};
  for (const auto& [x, y] : outline) EXPECT_EQ(sim().world[x][y], 1) << x << "," << y;
  EXPECT_EQ(sim().world[4][4], 0);
  EXPECT_EQ(sim().world[3][2], slot) << "the agent on the outline stays";
  EXPECT_EQ(sim().world[3][3], 0);
  EXPECT_EQ(sim().world[3][4], 0);
  EXPECT_EQ(pixel_at(3, 5), QColor(0, 0, 255));
  EXPECT_EQ(pixel_at(3, 3), QColor(Qt::black));
}

TEST_F(WorldInteractionTest, AReleaseOutsideTheWorldOnlyEndsThePause) {
  click(main_window().obstacles_button());
  press(2, 2);
  EXPECT_TRUE(sim().paused);
  // Pixel (2, 2) rounds to cell (0, 0), outside the 1..10 world, so the loop below finds all 100
  // cells still empty.
  QTest::mouseRelease(&world(), Qt::LeftButton, {}, QPoint(2, 2));  // cell (0, 0)
  EXPECT_FALSE(sim().paused);
  for (int x = 1; x <= 10; ++x)
    for (int y = 1; y <= 10; ++y) EXPECT_EQ(sim().world[x][y], 0);
}

TEST_F(WorldInteractionTest, APressHoldsTheRunUntilTheReleaseAndARunPausedBeforeStaysPaused) {
  struct Seen {
    int cycle, turn;
    bool operator==(const Seen&) const = default;
  };
  Seen first{}, second{};
  bool went_on = false;
  // Timers given `context` as receiver are dropped when it is destroyed at the end of the test, so
  // no pending `watch` call outlives the captured locals.
  QObject context;  // the watch's timers die with the test
  // Once the run has moved on from where the release left it, the user
  // pauses it and clicks into the world.
  std::function<void()> watch = [&] {
    // While the run still stands where the release left it, `watch` polls again every 5 ms.
    if (Seen{sim().cycle, sim().turn} == second) {
      QTimer::singleShot(5, &context, watch);
      return;
    }
    went_on = true;
    click(main_window().run_button());  // the user pauses
    QTimer::singleShot(0, &context, [&] {
      click_cell(6, 6);
      EXPECT_TRUE(interaction().paused_before_press());
      EXPECT_TRUE(sim().paused) << "a run paused before the press stays paused";
      EXPECT_EQ(main_window().run_button()->text().remove(QChar('&')), "Resume");
      click(main_window().options_button());  // stop
    });
  };
  // Three steps in order: the press holds the run without counting as the user's pause; the next
  // step records where the run stands; the third records again, so equal records show nothing
  // moved, and then releases.
  DuringRun user(sim());
  user.then([&] {
        press(5, 5);
        EXPECT_TRUE(sim().paused);
        EXPECT_FALSE(interaction().paused_before_press());
        EXPECT_EQ(main_window().run_button()->text().remove(QChar('&')), "Pause") << "a held press is no pause of the user's";
      })
      .then([&] { first = {sim().cycle, sim().turn}; })  // in the pause loop
      .then([&] {
        second = {sim().cycle, sim().turn};
        release(5, 5);
        EXPECT_FALSE(sim().paused);
        watch();
      });
  user.arm();
  // Returns when the run stops, which the options click inside `watch` brings about; `steps_done`
  // of 3 proves every queued step ran.
  click(main_window().run_button());
  EXPECT_EQ(user.steps_done(), 3);
  EXPECT_EQ(first, second) << "the run did not move while the button was held";
  EXPECT_TRUE(went_on) << "the run went on after the release";
  EXPECT_FALSE(sim().running);
}

TEST_F(WorldInteractionTest, ClickOnAnAgentShowsItsInformationWithStylesAndAnEmptyCellShowsNothing) {
  // The agent remembers a stranger that lives and a partner that has died.
  const int me = put_agent(2, 3, {2, 7, 4, 9});
  const int stranger = put_agent(5, 5);
  const int dead = put_agent(7, 7);
  const int32_t dead_id = sim().agents[dead].id;
  // The dead partner's id is kept before its removal, so the memory below can name an agent that
  // no longer lives.
  remove_agent(sim(), 7, 7);
  TAgent& a = sim().agents[me];
  a.wealth = -12.5f;
  a.partner_ids[0] = sim().agents[stranger].id;
  a.memory[0].payoffs[0] = 3;
  a.memory[0].payoffs[1] = -3;
  a.partner_ids[1] = dead_id;
  a.memory[1].payoffs[0] = 5;

  click_cell(4, 4);  // empty
  EXPECT_FALSE(info().isVisible());
  click_cell(2, 3);
  ASSERT_TRUE(info().isVisible());
  EXPECT_EQ(info().windowTitle(), "Agent's information");
  EXPECT_FALSE(sim().paused);

  QTextEdit* box = info().text_box();
  // The expected text is built from `agent_information` with '.' as the decimal separator, so the
  // box must hold exactly those lines joined by newlines.
  const auto lines = agent_information(sim(), me, '.');
  QStringList expected;
  for (const InfoLine& l : lines) expected << QString::fromStdString(l.text());
  EXPECT_EQ(box->toPlainText(), expected.join('\n'));
  EXPECT_NE(box->toPlainText().indexOf("Wealth: -12.50"), -1);
  EXPECT_TRUE(box->isReadOnly());
  EXPECT_EQ(box->lineWrapMode(), QTextEdit::NoWrap);
  EXPECT_EQ(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(box->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(box->font().pixelSize(), 12);
  EXPECT_TRUE(box->font().bold());
  EXPECT_EQ(box->geometry(), info().rect()) << "the text box fills the window";
  EXPECT_EQ(info().close_button()->pos(), QPoint(170, 5));
  EXPECT_TRUE(info().close_button()->font().bold());
  EXPECT_EQ(info().frameGeometry().left(), world().frameGeometry().right() + 1) << "right of the world window";

  // The styles of the runs: a label bold, its value regular; the living
  // stranger red, the dead partner black; the legend small. The format of
  // the character at `offset` of the line that starts with `start`:
  auto format_at = [&](const QString& start, int offset) {
    for (QTextBlock b = box->document()->begin(); b.isValid(); b = b.next()) {
      if (!b.text().startsWith(start)) continue;
      QTextCursor c(b);
      // A cursor's `charFormat` is the format of the character before its position, hence the +1:
      // offset 0 reads the line's first character.
      c.setPosition(b.position() + offset + 1);
      return c.charFormat();
    }
    ADD_FAILURE() << "no line starts with " << start.toStdString();
    return QTextCharFormat();
  };
  EXPECT_EQ(format_at("Age: ", 0).fontWeight(), QFont::Bold);
  EXPECT_EQ(format_at("Age: ", 5).fontWeight(), QFont::Normal);
  // Offset 2 of these lines is the first character of the partner's id, the part whose colour
  // tells a living agent from a dead one.
  const QString stranger_line = "  " + QString::number(sim().agents[stranger].id) + "  3, -3, ";
  const QString dead_line = "  " + QString::number(dead_id) + "  5, ";
  EXPECT_EQ(format_at(stranger_line, 2).foreground().color(), QColor(255, 0, 0));
  EXPECT_EQ(format_at(stranger_line, 5).foreground().color(), QColor(0, 0, 0)) << "payoffs in black";
  EXPECT_EQ(format_at(dead_line, 2).foreground().color(), QColor(0, 0, 0));
  EXPECT_EQ(format_at("    strangers", 4).foreground().color(), QColor(255, 0, 0));
  EXPECT_LT(format_at("    strangers", 4).font().pixelSize(), 12);
  // "  Color legend" is 14 characters long, so offset 14 is the first character after the
  // underlined heading.
  EXPECT_TRUE(format_at("  Color legend", 2).fontUnderline());
  EXPECT_FALSE(format_at("  Color legend", 14).fontUnderline());

  click(info().close_button());
  EXPECT_FALSE(info().isVisible());
  EXPECT_TRUE(box->toPlainText().isEmpty()) << "a hidden window is emptied";
}

TEST_F(WorldInteractionTest, ANewAgentIsPlacedWithTheChosenTraitsDuringARun) {
  // Between runs the chooser's lists come from the settings file.
  EXPECT_EQ(chooser().positions(), (NewAgentPositions{5, 5, 5, 5}));
  int placed = 0;
  int agents_before = 0;
  DuringRun user(sim());
  user.then([&] { click(main_window().run_button()); })  // pause
      .then([&] {
        click(main_window().obstacles_button());
        click(main_window().new_agent_button());
        EXPECT_TRUE(sim().new_agent_mode);
        EXPECT_FALSE(sim().obstacle_mode) << "the modes exclude each other";
        EXPECT_FALSE(main_window().obstacles_button()->isChecked());
        EXPECT_TRUE(main_window().new_agent_button()->isChecked());
        EXPECT_TRUE(chooser().isVisible());
        EXPECT_EQ(world().cursor().shape(), Qt::WaitCursor);
        // Sets all four lists to index 3, the value that the saved settings show at the end of the
        // test.
        for (int i = 0; i < 4; ++i) chooser().list(i)->setCurrentIndex(3);
        int x = 0, y = 0;
        // Scans columns, then rows, for the first empty cell; `!x` ends both loops once one is
        // found, since x starts at 0 and cells start at 1.
        for (int cx = 1; cx <= 10 && !x; ++cx)
          for (int cy = 1; cy <= 10 && !x; ++cy)
            if (sim().world[cx][cy] == 0) x = cx, y = cy;
        ASSERT_GT(x, 0);
        agents_before = sim().run.n_agents;
        click_cell(x, y);
        placed = sim().world[x][y];
        // A placed agent's cell holds its slot, at or above `kFirstSlot`, so it differs from the 0
        // of an empty cell and the 1 of an obstacle.
        ASSERT_GE(placed, kFirstSlot);
        EXPECT_EQ(sim().run.n_agents, agents_before + 1);
        // As placed, before the run goes on: it has not played yet.
        const TAgent& a = sim().agents[placed];
        EXPECT_EQ(a.id, sim().last_id);
        for (int row = 0; row < kGeneRows; ++row)
          for (int i = 0; i < kLoci; ++i) EXPECT_EQ(a.genes.rows[row][i], i < 3 ? 1 : 0) << row << " " << i;
        EXPECT_EQ(a.wealth, 0.0f);
        EXPECT_EQ(a.partner_ids[0], 0);
        EXPECT_EQ(a.age, 1);
        EXPECT_TRUE(sim().paused) << "the run paused by the user stays paused";
        click(chooser().done_button());
        EXPECT_FALSE(sim().new_agent_mode);
        EXPECT_FALSE(chooser().isVisible());
        EXPECT_FALSE(main_window().new_agent_button()->isChecked());
        EXPECT_EQ(world().cursor().shape(), Qt::CrossCursor);
        click(main_window().options_button());  // stop
      });
  user.arm();
  click(main_window().run_button());
  ASSERT_EQ(user.steps_done(), 2);

  // The choices are saved with the settings.
  main_window().close();
  // Each chooser index is written under [NewAgent] in the order bold, veng, grat, remb.
  EXPECT_NE(settings_text().find("[NewAgent]\nbold=3\nveng=3\ngrat=3\nremb=3"), std::string::npos) << settings_text();
}

// A smaller world leaves nothing on screen of the larger one: no cell in the
// status bar, no information window on an agent that is gone.
TEST_F(WorldInteractionTest, AResizedWorldClearsTheStatusBarAndClosesTheAgentsInformation) {
  put_agent(9, 9);
  click_cell(9, 9);
  // Calls the move handler directly with a global point to put (9,9) in the status bar; the 5 x 5
  // world set below no longer has that cell.
  interaction().world_mouse_move(world().mapToGlobal(in_cell(9, 9)));
  ASSERT_TRUE(info().isVisible());
  ASSERT_EQ(world().status_text(), "(9,9)");
  // Fields are set in the options' model and shown before OK, so OK checks these entries as if
  // they had been typed.
  for (OptionsField f : {OptionsField::w_width, OptionsField::w_height}) options().model().set_text(f, "5");
  options().show_model();
  ASSERT_FALSE(options().ok_button_click().failure);
  EXPECT_EQ(world().status_text(), "");
  EXPECT_FALSE(info().isVisible());
}

TEST_F(WorldInteractionTest, ChooserShowsTheListsOfTheChosenGames) {
  struct Case {
    GameChoice games;
    bool norms;
    int height;
    bool veng, grat_remb;
  } cases[] = {
      {GameChoice::ca_only, true, 93, true, false},
      {GameChoice::ca_only, false, 66, false, false},
      {GameChoice::pd_only, false, 143, true, true},
  };
  for (const Case& c : cases) {
    options().model().select_games(c.games);
    options().model().set_checked(OptionsBox::norms, c.norms);
    options().show_model();
    ASSERT_FALSE(options().ok_button_click().failure);
    chooser().show();
    // Only the height depends on the games and norms: 93, 66 or 143 pixels, with the Done button
    // always 31 pixels above the bottom.
    EXPECT_EQ(chooser().size(), QSize(chooser().width(), c.height));
    EXPECT_EQ(chooser().done_button()->y(), c.height - 31);
    EXPECT_TRUE(chooser().done_button()->font().bold());
    EXPECT_TRUE(chooser().list(0)->isVisible());
    EXPECT_EQ(chooser().list(1)->isVisible(), c.veng);
    EXPECT_EQ(chooser().label(1)->isVisible(), c.veng);
    EXPECT_EQ(chooser().list(2)->isVisible(), c.grat_remb);
    EXPECT_EQ(chooser().list(3)->isVisible(), c.grat_remb);
    // `cut_texts` lists texts that do not fit their widgets, and it must find none for any of the
    // combinations.
    EXPECT_TRUE(cut_texts(chooser()).isEmpty()) << cut_texts(chooser()).join(", ").toStdString();
    chooser().hide();
  }
}

TEST_F(WorldInteractionTest, DelayAndColorMenusSetTheParametersAndTheOptions) {
  const int slot = put_agent(4, 4, {10, 10, 0, 0});
  redraw_world(sim(), desktop().windows());
  // Before the menu is used, the cell shows the agent's `color_bv` colour.
  ASSERT_EQ(pixel_at(4, 4), drawing::packed_color(sim().agents[slot].color_bv));

  // A right press opens the menu; the run is held until the menu closes.
  press(4, 4, Qt::RightButton);
  // The context-menu event follows the right press, which opens the popup; `menu_opened` marks
  // that the menu now owns the release.
  QContextMenuEvent open(QContextMenuEvent::Mouse, in_cell(4, 4), world().mapToGlobal(in_cell(4, 4)));
  QApplication::sendEvent(&world(), &open);
  EXPECT_TRUE(interaction().popup_menu()->isVisible());
  EXPECT_TRUE(interaction().menu_opened());
  EXPECT_TRUE(sim().paused);

  // The popup's delay item sets the parameter and moves the options' delay list to the same value.
  interaction().delay_item(50)->trigger();
  EXPECT_EQ(sim().params.delay, 50);
  EXPECT_TRUE(interaction().delay_item(50)->isChecked());
  EXPECT_FALSE(interaction().delay_item(300)->isChecked());
  EXPECT_EQ(options().list(OptionsList::delay)->currentText(), "50");
  EXPECT_EQ(options().listed_delay(), 50);

  interaction().colour_item(false)->trigger();
  EXPECT_FALSE(sim().params.show_bold_veng);
  EXPECT_TRUE(interaction().colour_item(false)->isChecked());
  EXPECT_FALSE(options().box(OptionsBox::show_bold_veng)->isChecked());
  EXPECT_EQ(pixel_at(4, 4), drawing::packed_color(sim().agents[slot].color_rg)) << "the world is redrawn at once";
  // Guards the pixel check above: were the two colours equal, the redraw would prove nothing.
  EXPECT_NE(sim().agents[slot].color_rg, sim().agents[slot].color_bv);

  // The menu took the release: closing it ends the hold, and a release that
  // comes late to the world does nothing.
  interaction().popup_menu()->hide();
  EXPECT_FALSE(sim().paused);
  EXPECT_FALSE(interaction().menu_opened());
  release(4, 4, Qt::RightButton);
  EXPECT_FALSE(sim().paused);
  // The late release opens no information window, though (4, 4) holds an agent.
  EXPECT_FALSE(info().isVisible());

  // The options' OK checks the entries again, and the world shows the scheme at once.
  options().box(OptionsBox::show_bold_veng)->click();
  options().model().select(OptionsList::delay, 7);  // "600"
  options().show_model();
  // OK applies the checkbox and the "600" entry of the delay list, and the popup's checked items
  // follow.
  ASSERT_FALSE(options().ok_button_click().failure);
  EXPECT_TRUE(interaction().colour_item(true)->isChecked());
  EXPECT_EQ(pixel_at(4, 4), drawing::packed_color(sim().agents[slot].color_bv));
  EXPECT_TRUE(interaction().delay_item(600)->isChecked());
  EXPECT_EQ(sim().params.delay, 600);
}

TEST_F(WorldInteractionTest, AReleaseThatReachesTheWorldAfterTheMenuOpenedDoesNothingButEndTheHold) {
  click(main_window().obstacles_button());
  press(3, 3, Qt::RightButton);
  // Marks the menu as opened without showing it, so the release that follows reaches the world and
  // must toggle nothing at (3, 3) in obstacle mode.
  interaction().popup_menu_opened();
  release(3, 3, Qt::RightButton);
  EXPECT_EQ(sim().world[3][3], 0) << "no obstacle from the release after the menu";
  EXPECT_FALSE(sim().paused);
  EXPECT_FALSE(interaction().menu_opened());
  click_cell(3, 3);
  EXPECT_EQ(sim().world[3][3], 1) << "the next click acts again";
}

TEST_F(WorldInteractionTest, ClosingTheWorldWindowEndsTheModeAndTurnsTheViewOff) {
  click(main_window().obstacles_button());
  // Closing the window ends obstacle mode, unchecks the world action and turns `show_world` off.
  world().close();
  EXPECT_FALSE(sim().obstacle_mode);
  EXPECT_FALSE(main_window().obstacles_button()->isChecked());
  EXPECT_FALSE(main_window().world_action()->isChecked());
  EXPECT_FALSE(sim().params.show_world);

  // The obstacles button brings the world view back.
  click(main_window().obstacles_button());
  EXPECT_TRUE(world().isVisible());
  EXPECT_TRUE(sim().params.show_world);
  EXPECT_TRUE(main_window().world_action()->isChecked());
}

}  // namespace
}  // namespace kivra::ui::testing
