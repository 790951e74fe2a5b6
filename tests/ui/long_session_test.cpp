// A long desktop session: a thousand cycles and more through the real Run
// handler, with the windows offscreen, and a user who acts the whole time.
// The user is driven by a seeded generator of the test's own and acts where a
// run lets events through (its drawing waits, its pause loop and the end of
// each cycle), as a real user's clicks arrive there, and between the runs.
// After every cycle and every action the grid and the agent table must agree,
// and while the world is shown its picture must show the grid.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

#include <algorithm>
#include <deque>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "desktop_fixture.h"
#include "engine/agent_information.h"
#include "engine/agent_table.h"
#include "forwarding_frontend.h"
#include "settings/settings_file.h"
#include "ui/agent_info_window.h"
#include "ui/new_agent_chooser.h"
#include "ui/world_interaction.h"
#include "ui/world_picture.h"

namespace kivra::ui::testing {
namespace {

// Where the grid and the agent table disagree, or "" when they agree: every
// live agent stands inside the world on a cell that holds its slot, every
// slot in the grid is a live agent standing there, and n_agents counts the
// live slots.
std::string grid_fault(const Simulation& sim) {
  const TSimParams& p = sim.params;
  std::ostringstream fault;
  int live = 0;
  for (int s = kFirstSlot; s <= kLastSlot; ++s) {
    const TAgent& a = sim.agents[s];
    if (!is_live(a)) continue;
    ++live;
    if (a.x < 1 || a.x > p.w_width || a.y < 1 || a.y > p.w_height) {
      fault << "slot " << s << " stands outside the world, on (" << a.x << "," << a.y << ")";
      return fault.str();
    }
    if (sim.world[a.x][a.y] != s) {
      fault << "slot " << s << " stands on (" << a.x << "," << a.y << "), which holds " << sim.world[a.x][a.y];
      return fault.str();
    }
  }
  for (int x = 1; x <= p.w_width; ++x)
    for (int y = 1; y <= p.w_height; ++y) {
      const int v = sim.world[x][y];
      if (v < kFirstSlot) continue;
      if (v > kLastSlot || !is_live(sim.agents[v])) {
        fault << "cell (" << x << "," << y << ") holds the free slot " << v;
        return fault.str();
      }
      if (sim.agents[v].x != x || sim.agents[v].y != y) {
        fault << "cell (" << x << "," << y << ") holds slot " << v << ", which stands on (" << sim.agents[v].x << ","
              << sim.agents[v].y << ")";
        return fault.str();
      }
    }
  if (live != sim.run.n_agents) fault << "n_agents is " << sim.run.n_agents << " with " << live << " live slots";
  return fault.str();
}

// The offscreen platform notes every keyboard grab of a pop-up menu that it
// cannot make; hundreds of menus would bury the test's own output in them.
class OffscreenNotesMuted {
 public:
  OffscreenNotesMuted() { previous_ = qInstallMessageHandler(&pass_on); }
  ~OffscreenNotesMuted() { qInstallMessageHandler(previous_); }
  OffscreenNotesMuted(const OffscreenNotesMuted&) = delete;
  OffscreenNotesMuted& operator=(const OffscreenNotesMuted&) = delete;

 private:
  static void pass_on(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text.startsWith("This plugin does not support")) return;
    if (previous_) previous_(type, context, text);
  }
  static inline QtMessageHandler previous_ = nullptr;
};

using F = OptionsField;
using B = OptionsBox;
using L = OptionsList;

// The user of the session. While it lives it stands between the engine and
// the desktop's frontend, so every wait of the run and every end of a cycle
// passes it.
class SessionUser : public ForwardingFrontend {
 public:
  SessionUser(Desktop& desktop, RecordingServices& services, std::uint32_t seed)
      : ForwardingFrontend(*desktop.sim().frontend),
        desktop_(desktop),
        sim_(desktop.sim()),
        services_(services),
        random_(seed) {
    sim_.frontend = this;
  }
  ~SessionUser() override { sim_.frontend = &inner(); }
  SessionUser(const SessionUser&) = delete;
  SessionUser& operator=(const SessionUser&) = delete;

  // The session's clock runs fast: a wait still lets the pending events
  // through, as every wait does, but never sleeps long. What is tested is the
  // state the user's actions leave, not the pacing; this keeps the pause loop
  // and the drawing delays from taking minutes.
  void wait_ms(unsigned ms) override {
    between_turns(kChanceAtAWait, sim_.paused ? "in the pause loop" : "in a drawing wait");
    ForwardingFrontend::wait_ms(std::min(ms, 1u));
  }

  void process_events() override {
    between_turns(kChanceAtTheEndOfACycle, "at the end of a cycle");
    ForwardingFrontend::process_events();
  }

  void cycle_ended(const Simulation& sim) override {
    ForwardingFrontend::cycle_ended(sim);
    ++cycles_;
    check("at the end of cycle " + std::to_string(sim.cycle));
    check_picture("at the end of cycle " + std::to_string(sim.cycle));
  }

  // The run has returned: a button still held is let go, as a user would,
  // and the user does a few things before the next run.
  void after_run() {
    if (hold_) finish_hold();
    paused_by_run_button_ = false;
    check_at_rest();
    static void (SessionUser::*const kBetweenRuns[])() = {
        &SessionUser::obstacles_button, &SessionUser::obstacle_gesture, &SessionUser::obstacle_gesture,
        &SessionUser::new_agent_button, &SessionUser::click_on_an_agent, &SessionUser::options_dialog,
        &SessionUser::view_menu,        &SessionUser::delay_menu,        &SessionUser::colour_menu,
        &SessionUser::progress_bar};
    for (int n = between(2, 6); n > 0; --n) (this->*kBetweenRuns[below(std::size(kBetweenRuns))])();
    // The run starts at once, as the session is about the runs.
    if (sim_.params.delay > 0) switch_delay_with_the_progress_bar();
  }

  int cycles() const { return cycles_; }
  bool failed() const { return failed_; }
  const std::map<std::string, int>& actions() const { return actions_; }
  const std::map<std::string, int>& places() const { return places_; }
  const QStringList& expected_messages() const { return expected_messages_; }

 private:
  static constexpr double kChanceAtAWait = 0.02;
  static constexpr double kChanceAtTheEndOfACycle = 0.7;

  MainWindow& main() { return desktop_.main_window(); }
  OptionsDialog& options() { return desktop_.options_dialog(); }
  WorldWindow& world() { return desktop_.world_window(); }
  WorldInteraction& interaction() { return *desktop_.windows().world_interaction; }
  NewAgentChooser& chooser() { return *qobject_cast<NewAgentChooser*>(desktop_.windows().new_agent); }
  AgentInfoWindow& info() { return *qobject_cast<AgentInfoWindow*>(desktop_.windows().agent_info); }

  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }
  bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random_) < p; }

  void did(const std::string& kind) {
    ++actions_[kind];
    ++places_[sim_.running ? where_ : "between runs"];
    recent_.push_back(kind + " (cycle " + std::to_string(sim_.cycle) + ", turn " + std::to_string(sim_.turn) + ")");
    if (recent_.size() > 12) recent_.pop_front();
  }

  std::string last_actions() const {
    std::string last;
    for (const std::string& a : recent_) last += "\n  " + a;
    return last;
  }

  void check(const std::string& where) {
    if (failed_ || !sim_.running) return;
    const std::string fault = grid_fault(sim_);
    if (fault.empty()) return;
    ADD_FAILURE() << fault << " " << where << "; the last actions:" << last_actions();
    failed_ = true;
    sim_.stop_requested = true;  // one fault is enough; what follows would only repeat it
  }

  // While the world is shown the world view shows the grid as it is: the
  // picture drawn as the run goes agrees, cell by cell, with one painted
  // afresh from the grid.
  void check_picture(const std::string& where) {
    if (failed_ || !sim_.params.show_world) return;
    const WorldPicture& shown = world().picture();
    WorldPicture fresh;
    fresh.fit_to(world().cell_size(), sim_.params);
    fresh.paint_world(sim_);
    for (int x = 1; x <= sim_.params.w_width; ++x)
      for (int y = 1; y <= sim_.params.w_height; ++y) {
        const QPoint centre = fresh.cell_rect(x, y).center();
        if (shown.image().pixelColor(centre) == fresh.image().pixelColor(centre)) continue;
        ADD_FAILURE() << "the world view shows cell (" << x << "," << y << ") as "
                      << shown.image().pixelColor(centre).name().toStdString() << ", the grid holds "
                      << sim_.world[x][y] << " (" << fresh.image().pixelColor(centre).name().toStdString() << ") "
                      << where << "; the last actions:" << last_actions();
        failed_ = true;
        sim_.stop_requested = true;
        return;
      }
  }

  // Between runs the grid still agrees with the table.
  void check_at_rest() {
    const int n = sim_.run.n_agents;
    int live = 0;
    for (int s = kFirstSlot; s <= kLastSlot; ++s) live += is_live(sim_.agents[s]) ? 1 : 0;
    sim_.run.n_agents = static_cast<int16_t>(live);
    const std::string fault = grid_fault(sim_);
    sim_.run.n_agents = static_cast<int16_t>(n);
    EXPECT_EQ(fault, "") << "after the run";
  }

  // --- One point where the run lets events through -----------------------

  void between_turns(double chance_of_an_action, const char* where) {
    if (acting_ || failed_ || !sim_.running) return;
    acting_ = true;
    where_ = where;
    if (hold_) {
      if (--hold_.value().hooks_left <= 0) finish_hold();
    } else {
      if (paused_by_run_button_ && sim_.paused && --resume_in_ <= 0) resume();
      if (chance(chance_of_an_action)) act();
      // A delay is on only for a while; the session stays quick.
      if (sim_.params.delay > 0) {
        if (delay_left_ < 0) delay_left_ = between(5, 150);
        if (--delay_left_ <= 0) switch_delay_with_the_progress_bar();
      } else {
        delay_left_ = -1;
      }
    }
    acting_ = false;
  }

  void act() {
    struct Action {
      int weight;
      void (SessionUser::*run)();
    };
    static const Action kActions[] = {
        {6, &SessionUser::pause},           {4, &SessionUser::obstacles_button},
        {8, &SessionUser::obstacle_gesture}, {4, &SessionUser::new_agent_button},
        {3, &SessionUser::chooser_values},  {8, &SessionUser::place_agent},
        {6, &SessionUser::click_on_an_agent}, {4, &SessionUser::options_dialog},
        {4, &SessionUser::view_menu},       {3, &SessionUser::delay_menu},
        {3, &SessionUser::colour_menu},     {3, &SessionUser::progress_bar},
    };
    int total = 0;
    for (const Action& a : kActions) total += a.weight;
    int pick = below(total);
    for (const Action& a : kActions) {
      if (pick < a.weight) {
        (this->*a.run)();
        break;
      }
      pick -= a.weight;
    }
    check("after " + (recent_.empty() ? std::string("nothing") : recent_.back()));
  }

  // --- Pause and resume ----------------------------------------------------

  void pause() {
    if (sim_.paused) return;
    QTest::mouseClick(main().run_button(), Qt::LeftButton);
    EXPECT_TRUE(sim_.paused);
    EXPECT_EQ(main().run_button()->text().remove(QChar('&')), "Resume");
    paused_by_run_button_ = true;
    resume_in_ = between(1, 6);
    did("pause");
  }

  void resume() {
    QTest::mouseClick(main().run_button(), Qt::LeftButton);
    EXPECT_FALSE(sim_.paused);
    EXPECT_EQ(main().run_button()->text().remove(QChar('&')), "Pause");
    paused_by_run_button_ = false;
    did("resume");
  }

  // --- The world view -------------------------------------------------------

  QPoint random_cell() { return {between(1, sim_.params.w_width), between(1, sim_.params.w_height)}; }
  QPoint in_cell(const QPoint& c) { return c * world().cell_size(); }
  bool world_shown() { return world().isVisible(); }

  QPoint empty_cell() {
    for (int tries = 0; tries < 50; ++tries) {
      const QPoint c = random_cell();
      if (sim_.world[c.x()][c.y()] == 0) return c;
    }
    return random_cell();
  }

  // A press on the world, released now or held over some of the run's waits.
  void gesture(const QPoint& from, const QPoint& to, bool held) {
    QTest::mousePress(&world(), Qt::LeftButton, {}, in_cell(from));
    EXPECT_TRUE(sim_.paused) << "a press holds the run";
    if (held) {
      hold_ = Hold{to, between(1, 5)};
      return;
    }
    QTest::mouseRelease(&world(), Qt::LeftButton, {}, in_cell(to));
  }

  void finish_hold() {
    const QPoint to = hold_->to;
    hold_.reset();
    QTest::mouseRelease(&world(), Qt::LeftButton, {}, in_cell(to));
    did("release after a hold");
  }

  void obstacles_button() {
    QTest::mouseClick(main().obstacles_button(), Qt::LeftButton);
    EXPECT_EQ(main().obstacles_button()->isChecked(), sim_.obstacle_mode);
    if (sim_.obstacle_mode) {
      EXPECT_TRUE(world_shown()) << "obstacle mode shows the world";
    }
    did(sim_.obstacle_mode ? "obstacle mode on" : "obstacle mode off");
  }

  void obstacle_gesture() {
    if (!sim_.obstacle_mode || !world_shown()) return;
    const QPoint from = random_cell();
    const bool drag = chance(0.4);
    QPoint to = from;
    if (drag) to = {std::clamp(from.x() + between(-4, 4), 1, int(sim_.params.w_width)),
                    std::clamp(from.y() + between(-4, 4), 1, int(sim_.params.w_height))};
    const bool held = sim_.running && chance(0.3);
    gesture(from, to, held);
    did(drag ? "obstacle drag" : "obstacle click");
  }

  void new_agent_button() {
    if (!sim_.running) {
      // Between runs the button reads "Clear" and empties the world.
      QTest::mouseClick(main().new_agent_button(), Qt::LeftButton);
      int filled = 0;
      for (int x = 1; x <= sim_.params.w_width; ++x)
        for (int y = 1; y <= sim_.params.w_height; ++y) filled += sim_.world[x][y] != 0 ? 1 : 0;
      EXPECT_EQ(filled, 0);
      did("Clear between runs");
      return;
    }
    QTest::mouseClick(main().new_agent_button(), Qt::LeftButton);
    EXPECT_EQ(main().new_agent_button()->isChecked(), sim_.new_agent_mode);
    EXPECT_EQ(chooser().isVisible(), sim_.new_agent_mode);
    did(sim_.new_agent_mode ? "new-agent mode on" : "new-agent mode off");
  }

  void chooser_values() {
    if (!chooser().isVisible()) return;
    if (chance(0.2)) {
      QTest::mouseClick(chooser().done_button(), Qt::LeftButton);
      EXPECT_FALSE(sim_.new_agent_mode);
      did("chooser Done");
      return;
    }
    for (int i = 0; i < 4; ++i)
      if (chooser().list(i)->isVisible()) chooser().list(i)->setCurrentIndex(below(11));
    did("chooser values");
  }

  void place_agent() {
    if (!sim_.new_agent_mode || !world_shown()) return;
    const QPoint c = chance(0.8) ? empty_cell() : random_cell();
    const bool empty = sim_.world[c.x()][c.y()] == 0;
    const int before = sim_.run.n_agents;
    const ChosenTraits traits = chooser().chosen();
    gesture(c, c, false);
    if (!empty) {
      EXPECT_EQ(sim_.run.n_agents, before) << "a taken cell takes no new agent";
      did("new agent on a taken cell");
      return;
    }
    EXPECT_EQ(sim_.run.n_agents, before + 1);
    const int s = sim_.world[c.x()][c.y()];
    if (s >= kFirstSlot) {
      const TAgent& a = sim_.agents[s];
      EXPECT_EQ(trait_count(a, bold_str), traits.boldness);
      EXPECT_EQ(trait_count(a, veng_rel), traits.vengefulness);
      EXPECT_EQ(trait_count(a, grat_str), traits.gratefulness);
      EXPECT_EQ(trait_count(a, remb_rel), traits.remembrance);
      EXPECT_EQ(a.age, 1);
    } else {
      ADD_FAILURE() << "no agent on the empty cell (" << c.x() << "," << c.y() << ") after the click";
    }
    did("new agent placed");
  }

  void click_on_an_agent() {
    if (sim_.obstacle_mode || sim_.new_agent_mode || !world_shown()) return;
    std::vector<int> live;
    for (int s = kFirstSlot; s <= kLastSlot; ++s)
      if (is_live(sim_.agents[s]) && sim_.world[sim_.agents[s].x][sim_.agents[s].y] == s) live.push_back(s);
    if (live.empty()) return;
    const int s = live[below(static_cast<int>(live.size()))];
    const QPoint c(sim_.agents[s].x, sim_.agents[s].y);
    gesture(c, c, false);
    EXPECT_TRUE(info().isVisible());
    QStringList expected;
    for (const InfoLine& line : kivra::agent_information(sim_, s, sim_.output.decimal_separator))
      expected << QString::fromStdString(line.text());
    EXPECT_EQ(info().text_box()->toPlainText(), expected.join("\n")) << "the window shows the agent clicked";
    did("agent information");
  }

  // --- The pop-up menu of the world view -----------------------------------

  template <class Choose>
  void from_the_popup_menu(Choose choose) {
    const QPoint c = random_cell();
    QTest::mousePress(&world(), Qt::RightButton, {}, in_cell(c));
    QContextMenuEvent open(QContextMenuEvent::Mouse, in_cell(c), world().mapToGlobal(in_cell(c)));
    QApplication::sendEvent(&world(), &open);
    choose();
    interaction().popup_menu()->hide();
    QTest::mouseRelease(&world(), Qt::RightButton, {}, in_cell(c));
  }

  void delay_menu() {
    if (!world_shown()) return;
    static const int kChoices[] = {0, 0, 0, 10, 10, 20, 50, 100, 300};
    const int ms = kChoices[below(std::size(kChoices))];
    const bool was_paused = sim_.paused;
    from_the_popup_menu([&] { interaction().delay_item(ms)->trigger(); });
    EXPECT_EQ(sim_.params.delay, ms);
    EXPECT_EQ(options().listed_delay(), ms);
    EXPECT_EQ(sim_.paused, was_paused) << "the menu's hold ends with it";
    did("Delay menu");
  }

  void colour_menu() {
    if (!world_shown()) return;
    const bool bold_veng = chance(0.5);
    from_the_popup_menu([&] { interaction().colour_item(bold_veng)->trigger(); });
    EXPECT_EQ(sim_.params.show_bold_veng, bold_veng);
    did("Color menu");
  }

  void progress_bar() {
    switch_delay_with_the_progress_bar();
  }

  void switch_delay_with_the_progress_bar() {
    const int before = sim_.params.delay;
    QTest::mouseClick(main().progress_bar(), Qt::LeftButton);
    EXPECT_EQ(sim_.params.delay, before > 0 ? 0 : options().listed_delay());
    did("progress-bar delay switch");
  }

  // --- The main window's View menu -------------------------------------------

  void view_menu() {
    struct Entry {
      const char* name;
      QAction* action;
      QWidget* window;
    } entries[] = {
        {"World", main().world_action(), &world()},
        {"News", main().news_action(), desktop_.windows().news},
        {"History", main().history_action(), desktop_.windows().history},
    };
    const Entry& e = entries[below(3)];
    e.action->trigger();
    EXPECT_EQ(e.window->isVisible(), e.action->isChecked()) << e.name;
    did(std::string("View ") + e.name);
  }

  // --- The options dialog, opened from the Program menu during the run -----

  void show_page_of(QWidget* w) {
    QTabWidget* pages = options().pages();
    for (int i = 0; i < pages->count(); ++i)
      if (pages->widget(i)->isAncestorOf(w)) pages->setCurrentIndex(i);
  }

  // Types into a field as a user does; false when the field takes no input.
  bool type_into(F f, int value) {
    QLineEdit* e = options().field(f);
    show_page_of(e);
    if (!e->isEnabled() || !e->isVisible()) return false;
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClicks(e, QString::number(value));
    return true;
  }

  void click_control(QWidget* w) {
    if (!w->isEnabled()) return;
    show_page_of(w);
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(4, w->height() / 2));
  }

  void choose_in_list(L l, int position) {
    QComboBox* c = options().list(l);
    if (!c->isEnabled()) return;
    show_page_of(c);
    c->setCurrentIndex(position);
    emit c->activated(position);
  }

  // Edits of one kind in the dialog. A refused value says which message the
  // OK action must show; at most one is typed per opening, so the message is
  // known.
  void payoffs() {
    const int cd = between(-10, -1);
    const bool refused = !refusal_ && chance(0.15);
    const int dd = refused ? cd : cd + between(1, 4);
    const int cc = dd + between(1, 4);
    const int dc = cc + between(1, 6);
    bool typed = true;
    for (auto [f, v] : {std::pair{F::CD, cd}, {F::DD, dd}, {F::CC, cc}, {F::DC, dc}}) typed = type_into(f, v) && typed;
    if (!typed) return;
    if (refused) {
      refusal_ = "The payoff for DD must be bigger than the payoff for CD.";
      return;
    }
    applied_.push_back([this, cd, dd, cc, dc] {
      const TSimParams& p = sim_.params;
      EXPECT_EQ(std::vector<int>({p.CD, p.DD, p.CC, p.DC}), std::vector<int>({cd, dd, cc, dc}));
    });
  }

  void ages() {
    const int repro_age = between(5, 30), repro_std = between(0, 5), age_std = between(0, 10);
    const int age = repro_age + repro_std + age_std + between(0, 30);
    for (auto [f, v] : {std::pair{F::repro_age, repro_age}, {F::repro_std, repro_std}, {F::age, age},
                        {F::age_std, age_std}})
      type_into(f, v);
  }

  void malthus() {
    type_into(F::malthus_max, between(20, 50));
    type_into(F::malthus_rate, between(15, 50));
  }

  void mutation() {
    QLineEdit* e = options().field(F::mutation);
    const bool refused = !refusal_ && chance(0.15);
    static const char* kRates[] = {"0.01", "0.02", "0.05", "0.1", "0,03"};
    const QString rate = refused ? "0.5" : kRates[below(std::size(kRates))];
    show_page_of(e);
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClicks(e, rate);
    if (refused) refusal_ = "The mutation rate must be lower than 0.3!";
  }

  void collective_action_costs() {
    for (F f : {F::cost_coop, F::socty_gain, F::punishment, F::enf_c}) type_into(f, between(-5, 10));
  }

  // A user who lets agents die of age sets a death age that the check lets
  // through, whatever the other edits (or the last run, which sets the death
  // age to the reproduction age when agents die right after reproducing).
  void make_the_death_age_fit() {
    if (options().box(B::die_after_repro)->isChecked()) return;
    const auto number = [this](F f) { return options().field(f)->text().toInt(); };
    const int needed = number(F::age_std) + number(F::repro_age) + number(F::repro_std);
    if (number(F::age) < needed) type_into(F::age, needed + between(0, 20));
  }

  // Only between runs: a run in progress keeps its world.
  void world_size() {
    const int w = between(16, 22), h = between(16, 22);
    type_into(F::w_width, w);
    type_into(F::w_height, h);
    applied_.push_back([this, w, h] {
      EXPECT_EQ(sim_.params.w_width, w);
      EXPECT_EQ(sim_.params.w_height, h);
    });
  }

  void agents_count() { type_into(F::ini_n_agents, between(10, 150)); }

  void lists() {
    choose_in_list(L::delay, chance(0.7) ? 0 : between(1, 3));
    for (L l : {L::bold, L::veng, L::grat, L::remb})
      if (chance(0.5)) choose_in_list(l, below(11));
    choose_in_list(L::v_vr, below(5));
  }

  void boxes() {
    static const B kBoxes[] = {B::norms,    B::metanorms,    B::trust_game,  B::t_best,       B::av_worst,
                               B::die_after_repro, B::show_news, B::show_history, B::show_world,
                               B::once_a_cycle, B::show_bold_veng};
    for (int n = between(1, 3); n > 0; --n) click_control(options().box(kBoxes[below(std::size(kBoxes))]));
  }

  void radios() {
    static const char* kRadios[] = {"RadioButton9", "RadioButton10", "RadioButton11",  // the games
                                    "RadioButton7", "RadioButton8",                    // random, intentional moves
                                    "RadioButton5", "RadioButton6",                    // sexual, asexual
                                    "RadioButton1", "RadioButton2"};                   // torus, flat
    const char* name = kRadios[below(std::size(kRadios))];
    click_control(options().findChild<QRadioButton*>(name));
  }

  void options_dialog() {
    const std::vector<SettingValue> before = setting_values(sim_.params);
    desktop_.main_window().findChild<QAction*>("OptionsMenu")->trigger();
    EXPECT_TRUE(options().isVisible());
    refusal_.reset();
    applied_.clear();
    void (SessionUser::*const kEdits[])() = {&SessionUser::payoffs, &SessionUser::ages, &SessionUser::malthus,
                                            &SessionUser::mutation, &SessionUser::collective_action_costs,
                                            &SessionUser::agents_count, &SessionUser::lists, &SessionUser::boxes,
                                            &SessionUser::radios};
    std::vector<int> order(std::size(kEdits));
    for (int i = 0; i < int(order.size()); ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), random_);
    for (int i = 0, n = between(1, 5); i < n; ++i) (this->*kEdits[order[i]])();

    if (!sim_.running && chance(0.3)) world_size();
    make_the_death_age_fit();

    const int messages = services_.messages.size();
    if (!refusal_ && chance(0.2)) {
      QTest::mouseClick(options().findChild<QPushButton*>("CancelButton"), Qt::LeftButton);
      EXPECT_FALSE(options().isVisible());
      EXPECT_TRUE(same_values(before, setting_values(sim_.params))) << "Cancel applies nothing";
      did("options Cancel");
      return;
    }
    QTest::mouseClick(options().findChild<QPushButton*>("OKButton"), Qt::LeftButton);
    if (refusal_) {
      expected_messages_ << QString::fromStdString(*refusal_);
      EXPECT_EQ(services_.messages.mid(messages), QStringList({QString::fromStdString(*refusal_)}));
      EXPECT_TRUE(options().isVisible()) << "a refused value keeps the dialog open";
      QTest::mouseClick(options().findChild<QPushButton*>("CancelButton"), Qt::LeftButton);
      EXPECT_TRUE(same_values(before, setting_values(sim_.params))) << "a refused OK applies nothing";
      did("options OK refused, then Cancel");
      return;
    }
    EXPECT_EQ(services_.messages.mid(messages), QStringList())
        << "the OK went through: " << services_.messages.mid(messages).join(" | ").toStdString();
    EXPECT_FALSE(options().isVisible());
    for (const auto& applied : applied_) applied();
    EXPECT_EQ(main().world_action()->isChecked(), sim_.params.show_world);
    did("options OK");
  }

  static bool same_values(const std::vector<SettingValue>& a, const std::vector<SettingValue>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (a[i].section != b[i].section || a[i].key != b[i].key || a[i].value != b[i].value) return false;
    return true;
  }

  struct Hold {
    QPoint to;
    int hooks_left;
  };

  Desktop& desktop_;
  Simulation& sim_;
  RecordingServices& services_;
  std::mt19937 random_;

  bool acting_ = false;
  bool failed_ = false;
  int cycles_ = 0;
  std::optional<Hold> hold_;
  bool paused_by_run_button_ = false;
  int resume_in_ = 0;
  int delay_left_ = -1;
  std::optional<std::string> refusal_;
  std::vector<std::function<void()>> applied_;
  std::map<std::string, int> actions_;
  std::map<std::string, int> places_;  // where the actions were taken
  const char* where_ = "";
  std::deque<std::string> recent_;
  QStringList expected_messages_;
};

class LongSessionTest : public DesktopTest {};

// Runs of 250 cycles one after the other until a thousand cycles have run,
// the user acting during the runs and between them.
TEST_F(LongSessionTest, AThousandCyclesWithAUserActingAllTheWhileKeepTheGridTheAgentsAndThePictureInAgreement) {
  constexpr int kCycles = 1000;
  write_settings("[general]\nw_width=20\nw_height=20\nini_n_agents=60\nn_cycles=250\ndelay=0\nplay_sound=0\n");
  start();
  sim().output.dir = dir_.dir();  // in case the user's edits ask for tables
  choose_seed(4711);

  OffscreenNotesMuted quiet;
  SessionUser user(desktop(), services_, 20250611u);
  QElapsedTimer clock;
  clock.start();
  int runs = 0;
  while (user.cycles() < kCycles && !user.failed() && runs < 12) {
    ++runs;
    QTest::mouseClick(main_window().run_button(), Qt::LeftButton);
    EXPECT_FALSE(sim().running);
    user.after_run();
  }

  EXPECT_GE(user.cycles(), kCycles);
  EXPECT_EQ(services_.messages, user.expected_messages())
      << services_.messages.join(" | ").toStdString() << "\n  against\n" << user.expected_messages().join(" | ").toStdString();
  std::ostringstream report;
  report << "long session: " << user.cycles() << " cycles in " << runs << " runs, " << clock.elapsed() << " ms;";
  for (const auto& [place, n] : user.places()) report << " " << n << " actions " << place << ";";
  report << "\n  by kind:";
  for (const auto& [kind, n] : user.actions()) report << " " << kind << " " << n << ";";
  std::cout << report.str() << std::endl;
}

}  // namespace
}  // namespace kivra::ui::testing
