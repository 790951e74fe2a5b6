#include "ui/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "engine/cycle_driver.h"
#include "settings/option_checks.h"
#include "ui/about_box.h"
#include "ui/clear_world.h"
#include "ui/desktop_services.h"
#include "ui/help_browser.h"
#include "ui/history_window.h"
#include "ui/news_window.h"
#include "ui/options_dialog.h"
#include "ui/saved_runs.h"
#include "ui/study_menu.h"
#include "ui/syntax_file_actions.h"
#include "ui/tool_icons.h"
#include "ui/world_window.h"
#include "ui/world_tools.h"
#include "ui/world_view.h"

namespace kivra::ui {

void DelaySwitchBar::mouseReleaseEvent(QMouseEvent* event) {
  QProgressBar::mouseReleaseEvent(event);
  emit released();
}

namespace {

QPushButton* bold_button(const QString& caption, const QString& name, QWidget* parent) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  QFont f = b->font();
  f.setBold(true);
  b->setFont(f);
  b->setAutoDefault(false);
  return b;
}

QAction* menu_item(QMenu* menu, const QString& caption, const QString& name, const QString& hint = {}) {
  QAction* a = menu->addAction(caption);
  a->setObjectName(name);
  if (!hint.isEmpty()) {
    a->setStatusTip(hint);
    a->setToolTip(hint);
  }
  return a;
}

const char* const kClearTip = "Clear the World: every agent and obstacle goes (Alt+C)";

void hide_if_there(QWidget* w) {
  if (w) w->hide();
}

}  // namespace

MainWindow::MainWindow(Simulation& sim, Windows& windows, DesktopServices& services)
    : QMainWindow(nullptr, Qt::Window | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                               Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                               Qt::WindowCloseButtonHint),
      sim_(sim),
      windows_(windows),
      services_(services) {
  setObjectName("MainForm");
  setWindowTitle("Kivra");
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::black);
  setPalette(pal);
  setAutoFillBackground(true);
  build_menus();
  build_strip();
  // Wide enough for every menu's title beside the seed, so none is folded away.
  setFixedSize(std::max(279, menuBar()->sizeHint().width()), 94);
  move(0, 0);
}

void MainWindow::build_menus() {
  menuBar()->setAutoFillBackground(true);
  menuBar()->setPalette(style()->standardPalette());

  QMenu* program = menuBar()->addMenu("&Program");
  program->setObjectName("ProgramMenu");
  program->setToolTipsVisible(true);
  // The same as the options dialog's Open buttons of these two tables.
  connect(menu_item(program, "Open Detailed Output File", "OpenDetailedMenu"), &QAction::triggered, this,
          [this] { open_output_table(SyntaxTable::detailed, sim_.output.dir, services_, this); });
  connect(menu_item(program, "Open Summary File", "OpenSummaryMenu"), &QAction::triggered, this,
          [this] { open_output_table(SyntaxTable::summary, sim_.output.dir, services_, this); });
  program->addSeparator();
  save_run_action_ = menu_item(program, "Save Run…", "SaveRunMenu", "Save the paused run to go on with it later");
  connect(save_run_action_, &QAction::triggered, this, [this] { save_run_menu_click(sim_, windows_, services_); });
  continue_run_action_ =
      menu_item(program, "Continue Saved Run…", "ContinueSavedRunMenu", "Load a saved run; Run goes on with it");
  connect(continue_run_action_, &QAction::triggered, this,
          [this] { continue_saved_run_menu_click(sim_, windows_, services_); });
  // A run is saved only once paused, and a saved run loaded only between runs.
  connect(program, &QMenu::aboutToShow, this, &MainWindow::enable_saved_run_items);
  program->addSeparator();
  connect(menu_item(program, "Options", "OptionsMenu"), &QAction::triggered, this, &MainWindow::options_menu_click);
  program->addSeparator();
  connect(menu_item(program, "E&xit", "ExitMenu", "Exit this application"), &QAction::triggered, this,
          &MainWindow::exit_menu_click);

  study_menu_ = new StudyMenu(menuBar(), sim_, services_, this);
  // A run of a study replays into a new temporary folder, never the study's.
  study_menu_->set_run_opener([this](const QString& run_dir) {
    if (sim_.running) {
      services_.show_message(this, "A run is under way; stop it before a study's run is opened.");
      return;
    }
    open_study_run(sim_, windows_, services_, run_dir, std::nullopt, {});
  });

  QMenu* view = menuBar()->addMenu("&View");
  view->setObjectName("ViewMenu");
  history_action_ = menu_item(view, "History", "HistoryMenu");
  news_action_ = menu_item(view, "News", "NewsMenu");
  world_action_ = menu_item(view, "World", "WorldMenu");
  for (QAction* a : {history_action_, news_action_, world_action_}) {
    a->setCheckable(true);
    a->setChecked(true);
  }
  connect(history_action_, &QAction::triggered, this, &MainWindow::history_menu_click);
  connect(news_action_, &QAction::triggered, this, &MainWindow::news_menu_click);
  connect(world_action_, &QAction::triggered, this, &MainWindow::world_menu_click);

  QMenu* help = menuBar()->addMenu("&Help");
  help->setObjectName("HelpMenu");
  help->setToolTipsVisible(true);
  connect(menu_item(help, "&Contents", "ContentsMenu", "Display the help contents screen"), &QAction::triggered,
          this, [this] {
            if (windows_.help) windows_.help->show_contents();
          });
  connect(menu_item(help, "&Search for Help On...", "SearchHelpMenu", "Search help file for a topic"),
          &QAction::triggered, this, [this] {
            if (windows_.help) windows_.help->show_search();
          });
  connect(menu_item(help, "&How to Use Help", "HowToUseHelpMenu", "Help on using the help system"),
          &QAction::triggered, this, [this] {
            if (windows_.help) windows_.help->show_how_to_use_help();
          });
  help->addSeparator();
  connect(menu_item(help, "&About...", "AboutMenu", "Show program information"), &QAction::triggered, this,
          &MainWindow::about_menu_click);

  seed_label_ = new QLabel(menuBar());
  seed_label_->setObjectName("SeedLabel");
  seed_label_->setToolTip("The seed of this run: choose it in Options, General Options II, to run it again.");
  seed_label_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // Room for the longest seed from the start: the menu bar places its corner
  // once, and a seed must never be cut.
  seed_label_->setFixedWidth(seed_label_->fontMetrics().horizontalAdvance("Seed -2147483648") + 8);
  menuBar()->setCornerWidget(seed_label_, Qt::TopRightCorner);
}

void MainWindow::build_strip() {
  auto* strip = new QWidget(this);
  strip->setObjectName("Strip");
  auto* column = new QVBoxLayout(strip);
  column->setContentsMargins(3, 3, 3, 3);
  column->setSpacing(3);

  auto* row = new QHBoxLayout;
  row->setSpacing(3);
  run_button_ = bold_button("&Run", "RunButton", strip);
  options_button_ = bold_button("&Options", "OptionsButton", strip);
  obstacles_button_ = new QToolButton(strip);
  obstacles_button_->setObjectName("ObstaclesButton");
  obstacles_button_->setText("O&bstacles");
  obstacles_button_->setAutoRaise(false);
  new_agent_button_ = new QToolButton(strip);
  new_agent_button_->setObjectName("NewAgentButton");
  new_agent_button_->setIcon(place_agent_icon());
  new_agent_button_->setToolButtonStyle(Qt::ToolButtonIconOnly);
  for (QToolButton* b : {obstacles_button_, new_agent_button_}) {
    b->setCheckable(true);
    b->setAutoFillBackground(true);
    b->setPalette(style()->standardPalette());
  }
  for (QWidget* w : {static_cast<QWidget*>(run_button_), static_cast<QWidget*>(options_button_)}) {
    w->setAutoFillBackground(true);
    w->setPalette(style()->standardPalette());
  }
  // Each button as wide as the longest caption it takes, in this desktop's
  // font; the new-agent button reads "Clear" between runs and shows only its
  // picture during one, and keeps the size of the wider. All four share one
  // height, so that nothing on the strip moves when a run starts or ends.
  const QFontMetrics bold_text(run_button_->font());
  const auto caption_width = [&bold_text](std::initializer_list<const char*> captions) {
    int widest = 0;
    for (const char* c : captions) widest = std::max(widest, bold_text.horizontalAdvance(c));
    return widest + 16;
  };
  run_button_->setFixedWidth(caption_width({"Run", "Pause", "Resume"}));
  options_button_->setFixedWidth(caption_width({"Options", "Stop"}));
  new_agent_button_->setText("&Clear");
  new_agent_button_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  QSize clear_size = new_agent_button_->sizeHint();
  new_agent_button_->setText(QString());
  new_agent_button_->setToolButtonStyle(Qt::ToolButtonIconOnly);
  clear_size = clear_size.expandedTo(new_agent_button_->sizeHint());
  const int height = std::max({run_button_->sizeHint().height(), obstacles_button_->sizeHint().height(),
                               clear_size.height()});
  for (QWidget* b : {static_cast<QWidget*>(run_button_), static_cast<QWidget*>(options_button_)})
    b->setFixedHeight(height);
  obstacles_button_->setFixedSize(obstacles_button_->sizeHint().width(), height);
  new_agent_button_->setFixedSize(clear_size.width(), height);
  row->addWidget(run_button_);
  row->addWidget(options_button_);
  row->addWidget(obstacles_button_);
  row->addWidget(new_agent_button_);
  column->addLayout(row);

  progress_bar_ = new DelaySwitchBar(strip);
  progress_bar_->setObjectName("ProgressBar");
  progress_bar_->setRange(0, 500);
  progress_bar_->setValue(0);
  progress_bar_->setTextVisible(false);
  progress_bar_->setMaximumHeight(14);
  progress_bar_->setToolTip("Click here to turn on or turn off the delay.");
  progress_bar_->setStatusTip(progress_bar_->toolTip());
  column->addWidget(progress_bar_);
  setCentralWidget(strip);

  run_button_->setToolTip("Start a run; during a run, pause and resume it (Alt+R, Alt+U, or Space)");
  options_button_->setToolTip("The options of the runs (Alt+O); during a run, stop it (Alt+S)");
  obstacles_button_->setToolTip("Place or remove obstacles: drag the outline of a rectangle in the World (Alt+B)");
  new_agent_button_->setShortcut(QKeySequence("Alt+C"));
  new_agent_button_->setToolTip(kClearTip);
  connect(run_button_, &QPushButton::clicked, this, &MainWindow::run_button_click);
  connect(options_button_, &QPushButton::clicked, this, &MainWindow::options_button_click);
  connect(progress_bar_, &DelaySwitchBar::released, this, &MainWindow::progress_bar_mouse_up);
  connect(obstacles_button_, &QToolButton::clicked, this, [this] { obstacles_button_click(sim_, windows_); });
  connect(new_agent_button_, &QToolButton::clicked, this, &MainWindow::new_agent_button_click);
}

void MainWindow::run_button_click() {
  if (sim_.running) {
    toggle_pause(sim_);
    return;
  }
  // The options dialog's checks, made on the parameters: values that never
  // passed the dialog (a settings file that failed them at start-up) cannot
  // start a run, as they cannot in kivra-batch.
  const bool continuing = saved_run_waiting(sim_);
  if (const std::optional<std::string> refusal =
          continuing ? continue_refusal_with_option_checks(sim_) : run_refusal_with_option_checks(sim_)) {
    services_.show_message(this, QString::fromStdString(*refusal + "\n\nThe run did not start."));
    return;
  }
  // The whole run happens here; the commands that arrive during it run nested
  // inside its waits and act between turns.
  in_run_handler_ = true;
  const RunOutcome outcome = continuing ? continue_run(sim_) : run_simulation(sim_);
  in_run_handler_ = false;
  show_outcome_of_run(outcome);
  if (close_after_run_) close();
}

void MainWindow::enable_saved_run_items() {
  save_run_action_->setEnabled(run_can_be_saved(sim_));
  continue_run_action_->setEnabled(!sim_.running && !in_run_handler_);
}

void MainWindow::show_outcome_of_run(const RunOutcome& outcome) {
  std::string text;
  if (outcome.end == RunEnd::refused)
    text = outcome.message + "\n\nThe run did not start.";
  else if (outcome.end == RunEnd::io_error && !outcome.started)
    text = "The run did not start: " + outcome.message + ".";
  else if (outcome.end == RunEnd::io_error)
    text = "The run stopped after cycle " + std::to_string(cycles_completed(sim_)) + ": " + outcome.message +
           ". The tables keep what was written before.";
  if (!text.empty()) services_.show_message(this, QString::fromStdString(text));
}

void MainWindow::options_button_click() {
  if (sim_.running) {
    request_stop(sim_);
    since_stop_.start();
    return;
  }
  if (since_stop_.isValid() && since_stop_.elapsed() < QApplication::doubleClickInterval()) return;
  open_options_dialog();
}

void MainWindow::options_menu_click() { open_options_dialog(); }

void MainWindow::open_options_dialog() {
  if (windows_.options) services_.exec_modal(*windows_.options);
}

void MainWindow::exit_menu_click() { close(); }

void MainWindow::new_agent_button_click() { ui::new_agent_button_click(sim_, windows_); }

void MainWindow::progress_bar_mouse_up() {
  TSimParams& p = sim_.params;
  if (p.delay <= 0)
    p.delay = static_cast<int16_t>(windows_.options ? windows_.options->listed_delay() : 0);
  else
    p.delay = 0;
  // The delay list goes on showing the number to switch back to.
  if (windows_.options) windows_.options->set_delay_switched_off(p.delay == 0);
}

void MainWindow::history_menu_click() {
  const bool on = history_action_->isChecked();
  if (windows_.history) windows_.history->setVisible(on);
  sim_.params.show_history = on;
  if (windows_.options) windows_.options->set_show_history_box(on);
}

void MainWindow::news_menu_click() {
  const bool on = news_action_->isChecked();
  if (windows_.news) windows_.news->setVisible(on);
  sim_.params.show_news = on;
  if (windows_.options) windows_.options->set_show_news_box(on);
}

void MainWindow::world_menu_click() {
  TSimParams& p = sim_.params;
  if (!world_action_->isChecked()) {
    hide_if_there(windows_.world);
    hide_if_there(windows_.agent_info);
    hide_if_there(windows_.new_agent);
    if (windows_.options) windows_.options->set_show_world_box(false);
    p.show_world = false;
    p.once_a_cycle = false;
    return;
  }
  if (windows_.world) windows_.world->show();
  if (windows_.options) windows_.options->set_show_world_box(true);
  p.show_world = true;
  if (windows_.world) windows_.world->fit_to(windows_.world->cell_size(), p);
  redraw_world(sim_, windows_);
}

void MainWindow::about_menu_click() {
  if (windows_.about) services_.exec_modal(*windows_.about);
}

void MainWindow::set_titles(const WindowTexts& texts) {
  setWindowTitle(QString::fromStdString(texts.main_caption) + QString::fromUtf8(" \u2014 ") +
                 QString::fromStdString(texts.application_title));
}

void MainWindow::set_world_checked(bool on) { world_action_->setChecked(on); }

void MainWindow::follow_window_visibility() {
  for (QWidget* w : {static_cast<QWidget*>(windows_.world), static_cast<QWidget*>(windows_.news),
                     static_cast<QWidget*>(windows_.history)})
    if (w) w->installEventFilter(this);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  // A window minimised by the window manager hides spontaneously; it is
  // still one the user has on screen.
  const bool shown = event->type() == QEvent::Show, hidden = event->type() == QEvent::Hide;
  if ((!shown && !hidden) || event->spontaneous()) return false;
  if (watched == windows_.world) world_action_->setChecked(shown);
  if (watched == windows_.news) news_action_->setChecked(shown);
  if (watched == windows_.history) history_action_->setChecked(shown);
  return false;
}
void MainWindow::set_news_checked(bool on) { news_action_->setChecked(on); }
void MainWindow::set_history_checked(bool on) { history_action_->setChecked(on); }

void MainWindow::show_run_started() {
  obstacles_button_->setChecked(false);
  new_agent_button_->setChecked(false);
  if (windows_.world) windows_.world->setCursor(Qt::CrossCursor);
  hide_if_there(windows_.agent_info);
  if (windows_.world && windows_.world->isVisible()) {
    windows_.world->raise();
    raise();
  }
  set_progress(0);
  options_button_->setText("&Stop");
  run_button_->setText("Pa&use");
  show_agent_button_for_run(true);
  keep_the_keyboard();
}

// The keyboard stays on the strip, so that Space pauses and resumes the run
// on the focused Run button; the World is in front to be clicked.
void MainWindow::keep_the_keyboard() {
  if (!isVisible()) return;
  activateWindow();
  if (!focusWidget() || focusWidget() == run_button_ || !focusWidget()->isVisible()) run_button_->setFocus();
}

void MainWindow::show_agent_button_for_run(bool during_run) {
  if (during_run) {
    new_agent_button_->setText(QString());
    new_agent_button_->setIcon(place_agent_icon());
    new_agent_button_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    new_agent_button_->setShortcut(QKeySequence("Alt+A"));
    new_agent_button_->setToolTip("Place new agents in the World, with the traits chosen (Alt+A)");
  } else {
    new_agent_button_->setText("&Clear");
    new_agent_button_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    new_agent_button_->setToolTip(kClearTip);
  }
}

void MainWindow::show_pause_state(bool paused) {
  if (!paused) {
    run_button_->setText("Pa&use");
    hide_if_there(windows_.agent_info);
    return;
  }
  run_button_->setText("&Resume");
  // The World comes to the front for the user to inspect and edit it with
  // the mouse; the keyboard stays on the Run button.
  if (sim_.params.show_world && windows_.world) {
    windows_.world->show();
    windows_.world->raise();
    raise();
  }
  keep_the_keyboard();
}

void MainWindow::show_run_ended() {
  options_button_->setText("&Options");
  run_button_->setVisible(true);
  run_button_->setText("&Run");
  show_agent_button_for_run(false);
  hide_if_there(windows_.new_agent);
  hide_if_there(windows_.agent_info);
  if (windows_.world) windows_.world->setCursor(Qt::CrossCursor);
  obstacles_button_->setChecked(false);
  new_agent_button_->setChecked(false);
}

void MainWindow::show_run_seed(int32_t seed) {
  run_seed_ = seed;
  seed_label_->setText(QString("Seed %1").arg(seed));
}

void MainWindow::show_progress(const Simulation& sim) {
  const int32_t cycles = sim.params.n_cycles;
  const int32_t done = cycles_completed(sim);
  const int most = progress_bar_->maximum();
  // A run of no cycles is done once it starts; a run length lowered during
  // the run below the cycles done fills the bar.
  const long long value = cycles <= 0 ? most : static_cast<long long>(most) * std::min(done, cycles) / cycles;
  set_progress(static_cast<int>(value));
}

void MainWindow::ask_before_quitting() {
  if (quit_question_pending_) return;
  quit_question_pending_ = true;
  const bool was_paused = sim_.paused;
  if (!was_paused) toggle_pause(sim_);
  // The question waits for the run to halt between two turns, where it can
  // be saved.
  auto* wait = new QTimer(this);
  connect(wait, &QTimer::timeout, this, [this, wait, was_paused] {
    if (sim_.running && sim_.place != RunPlace::paused_between_turns) return;
    wait->stop();
    wait->deleteLater();
    for (;;) {
      if (!sim_.running) break;  // the run ended on its own meanwhile
      const QString text = QString("A run is under way, at cycle %1 of %2. Quitting ends it.")
                               .arg(cycles_completed(sim_))
                               .arg(sim_.params.n_cycles);
      const int answer = services_.ask(this, text, {"Save Run…", "Quit", "Cancel"});
      if (answer == 0 && !save_run_menu_click(sim_, windows_, services_)) continue;
      if (answer == 0 || answer == 1) break;
      // Cancel: the run goes on as it was.
      quit_question_pending_ = false;
      if (!was_paused && sim_.paused) toggle_pause(sim_);
      return;
    }
    quit_question_pending_ = false;
    quit_confirmed_ = true;
    close();
  });
  wait->start(20);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // A run under way does not end without a word. Logging out of the desktop
  // closes the windows without asking, as SIGTERM ends the program.
  if (sim_.running && !quit_confirmed_ && !close_after_run_ && !qApp->isSavingSession()) {
    event->ignore();
    ask_before_quitting();
    return;
  }
  if (sim_.running) request_stop(sim_);
  if (!settings_saved_) {
    settings_saved_ = true;
    if (save_settings_) save_settings_();
  }
  if (in_run_handler_) {
    // The run unwinds after its current turn; the Run handler closes the
    // window again once it has returned.
    close_after_run_ = true;
    event->ignore();
    return;
  }
  // A study under way stops as its Stop button stops it: its runs write
  // their checkpoints, and Open Study Folder… or kivra-batch goes on.
  study_menu_->stop_study_and_wait();
  event->accept();
  emit program_ends();
}

}  // namespace kivra::ui
