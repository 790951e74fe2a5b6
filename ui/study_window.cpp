/*
 * Shows one study's progress and controls it: a table of runs, labels for progress, time and disk,
 * and the buttons. It owns three workers, StudyRun for the runner, StudyFolderCheck for checking
 * an existing folder and StudyReportTask for the report, and turns their queued signals into row
 * states and message text. A window either starts the study or first checks its folder, and
 * Resume, Open Run and Write Report wait until that check is over. For replicates until sure it
 * keeps the runs the rounds need so far (needed_) and marks runs of later rounds, or no longer
 * needed.
 */
#include "ui/study_window.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>
#include <filesystem>

#include "ui/duration_text.h"
#include "ui/size_text.h"
#include "study/run_numbering.h"
#include "study/study_estimate.h"
#include "study/study_plan.h"
#include "ui/desktop_services.h"
#include "ui/study_folder_check.h"
#include "ui/study_report_task.h"
#include "ui/study_run.h"
#include "ui/study_runs_model.h"

namespace kivra::ui {

StudyWindow::StudyWindow(const QString& name, study::StudyRunSetup setup, DesktopServices& services, QWidget* parent)
    // The program's windows keep above others; the study window keeps with them.
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), services_(services) {
  setObjectName("StudyWindow");
  setWindowTitle("Study: " + name);
  // Seeds are known only when the study sets its first seed; otherwise the table shows a dash
  // until each run reports its seed.
  const bool seeds_known = setup.study.first_seed.has_value();
  // The runs as the runner will number them; a sampled design's points are
  // drawn from the first seed as the runner draws them.
  const study::RunPlan plan = study::runs_of(study::plan_of(setup.study, setup.study.first_seed.value_or(0),
                                                            setup.decimal_separator, "", ""));
  total_ = plan.runs();
  until_sure_ = setup.study.until_sure;
  replication_ = plan.replication();
  // needed_ starts at the first round: each combination times the smaller of round size and
  // replication_.block, e.g. 6 combinations, round 5 and block 20 give 30 runs.
  if (until_sure_)
    needed_ = plan.combinations() * static_cast<std::size_t>(std::min(until_sure_->round_size, replication_.block));
  const QString folder = QString::fromStdString(setup.out.string());
  report_task_ = new StudyReportTask(services.program_file(), setup.out, this);
  check_ = new StudyFolderCheck(this);
  run_ = new StudyRun(std::move(setup), this);
  model_ = new StudyRunsModel(plan, seeds_known, this);
  // Every run starts waiting, and runs past the first round are marked before the table is first
  // shown.
  std::vector<StudyRunsModel::State> states(total_, StudyRunsModel::State::waiting);
  mark_runs_beyond_rounds(nullptr, states);
  model_->set_states(states);

  auto* layout = new QVBoxLayout(this);
  auto* where = new QLabel("Folder: " + folder);
  where->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(where);
  progress_label_ = new QLabel;
  progress_label_->setObjectName("StudyProgress");
  layout->addWidget(progress_label_);
  time_label_ = new QLabel;
  time_label_->setObjectName("StudyTime");
  layout->addWidget(time_label_);
  disk_label_ = new QLabel;
  disk_label_->setObjectName("StudyDisk");
  layout->addWidget(disk_label_);
  bar_ = new QProgressBar;
  // The bar takes an int, so the run count is capped at INT32_MAX.
  bar_->setRange(0, static_cast<int>(std::min<std::size_t>(total_, INT32_MAX)));
  layout->addWidget(bar_);
  table_ = new QTableView;
  table_->setObjectName("StudyRunsTable");
  table_->setModel(model_);
  table_->verticalHeader()->hide();
  // Uniform rows: the view never measures 10 000 of them.
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  layout->addWidget(table_, 1);
  message_ = new QLabel;
  message_->setObjectName("StudyMessage");
  message_->setWordWrap(true);
  message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(message_);
  auto* buttons = new QHBoxLayout;
  pause_ = new QPushButton("&Pause");
  pause_->setToolTip("Start no new run; the runs under way go on to their end");
  stop_ = new QPushButton("&Stop");
  stop_->setToolTip("The runs under way write their checkpoint and stop; Resume (or kivra-batch) goes on from them");
  resume_ = new QPushButton("&Resume");
  report_ = new QPushButton("Write Re&port");
  report_->setObjectName("StudyReportButton");
  report_->setToolTip("The report of the runs done so far, with its CSV files, in the study's folder");
  open_report_ = new QPushButton("Open Report in &Browser");
  open_report_->setEnabled(false);
  open_run_ = new QPushButton("Open Run in the &Windows");
  open_run_->setObjectName("StudyOpenRunButton");
  open_run_->setToolTip("Replay the chosen run from its seed and settings, outside the study's folder, and show it "
                        "in World, News and History, paused at its last cycle");
  for (QPushButton* b : {pause_, stop_, resume_}) buttons->addWidget(b);
  buttons->addWidget(open_run_);
  buttons->addStretch();
  buttons->addWidget(report_);
  buttons->addWidget(open_report_);
  layout->addLayout(buttons);
  connect(pause_, &QPushButton::clicked, this, &StudyWindow::pause_click);
  connect(stop_, &QPushButton::clicked, this, &StudyWindow::stop_click);
  connect(resume_, &QPushButton::clicked, this, &StudyWindow::resume_click);
  connect(report_, &QPushButton::clicked, this, &StudyWindow::report_click);
  connect(open_report_, &QPushButton::clicked, this, &StudyWindow::open_report_click);
  connect(open_run_, &QPushButton::clicked, this, &StudyWindow::open_run_click);
  connect(table_, &QTableView::doubleClicked, this, &StudyWindow::open_run_click);

  // A run that starts brings its round's other replicates out of later_round (mark_round_of) and
  // is counted under way.
  connect(run_, &StudyRun::run_started, this, [this](std::size_t run, uint32_t seed) {
    model_->set_seed(run, seed);
    model_->set_state(run, StudyRunsModel::State::running, 0);
    mark_round_of(run);
    ++under_way_;
    show_progress();
  });
  connect(run_, &StudyRun::cycle_reached, this, [this](std::size_t run, int32_t cycle) {
    model_->set_state(run, StudyRunsModel::State::running, cycle);
  });
  connect(run_, &StudyRun::waiting, this, [this](const study::LockWait& w) {
    // A lock wait tied to a run marks it held; a wait with no run changes no row.
    if (w.run) model_->set_state(*w.run, StudyRunsModel::State::held);
  });
  connect(run_, &StudyRun::run_finished, this, &StudyWindow::run_finished);
  // Each round of replicates until sure tells the runs needed so far.
  connect(run_, &StudyRun::progress, this, [this](const study::Progress& p) {
    // Only progress of the running stage updates needed_, its total being the runs the rounds need
    // so far.
    if (!until_sure_ || p.stage != study::Progress::Stage::running) return;
    needed_ = p.total;
    show_progress();
  });
  connect(run_, &StudyRun::ended, this, &StudyWindow::ended);
  connect(report_task_, &StudyReportTask::finished, this, &StudyWindow::report_written);
  // The second argument is not used: total_ is already known.
  connect(check_, &StudyFolderCheck::progress, this, [this](std::size_t looked_at, std::size_t) {
    runs_looked_at_ = looked_at;
    show_progress();
  });
  connect(check_, &StudyFolderCheck::finished, this, &StudyWindow::folder_check_ended);
  // The clock ticks once a second while the study runs, so the elapsed and remaining times move
  // between events.
  clock_ = new QTimer(this);
  clock_->setInterval(1000);
  connect(clock_, &QTimer::timeout, this, &StudyWindow::show_progress);
  resize(720, 480);
  show_progress();
  show_buttons();
  show_disk();
}

StudyWindow::~StudyWindow() { stop_and_wait(); }

bool StudyWindow::under_way() const { return run_->under_way(); }

// Nothing happens while a study or a check is under way. Every row becomes unchecked, which keeps
// Resume, Open Run and Write Report disabled (show_buttons) until the check ends.
void StudyWindow::mark_runs_done_in_folder() {
  if (run_->under_way() || check_->under_way()) return;
  done_ = 0;
  done_bytes_ = 0;
  done_measured_ = 0;
  runs_looked_at_ = 0;
  model_->set_states(std::vector<StudyRunsModel::State>(total_, StudyRunsModel::State::unchecked));
  check_->start(run_->setup().out, total_, until_sure_.has_value());
  message_->setText("Checking the runs in this folder against their records: Resume, Open Run in the Windows and "
                    "Write Report wait until it is done.");
  show_progress();
  show_buttons();
}

void StudyWindow::folder_check_ended(const FolderStanding& standing) {
  using State = StudyRunsModel::State;
  // A check that was stopped leaves the rows unchecked, so those buttons stay disabled.
  if (!standing.whole) {
    message_->setText("The check of the runs in this folder was stopped: Open Study Folder… checks them again.");
    show_progress();
    show_buttons();
    emit folder_checked(false);
    return;
  }
  std::vector<State> states(total_);
  // standing.runs has one entry a run, as the check was started with total_.
  for (std::size_t i = 0; i < total_; ++i) {
    switch (standing.runs[i]) {
      case FolderStanding::Run::waiting: states[i] = State::waiting; break;
      case FolderStanding::Run::stopped: states[i] = State::stopped; break;
      case FolderStanding::Run::done: states[i] = State::done; break;
      case FolderStanding::Run::damaged: states[i] = State::damaged; break;
    }
  }
  // Only a study of replicates until sure gets rounds: needed_ then comes from them, and waiting
  // runs beyond a point's replicates are marked.
  if (standing.rounds) {
    needed_ = standing.runs_needed;
    rounds_finished_ = standing.rounds->finished;
    mark_runs_beyond_rounds(&*standing.rounds, states);
  }
  // One change for the whole table: 10 000 runs repainted one at a time
  // would keep the windows waiting.
  model_->set_states(states);
  done_ = standing.done;
  done_bytes_ = standing.done_bytes;
  // The check measured every done run's folder, so show_disk can use their mean size at once.
  done_measured_ = standing.done;
  // E.g. "12 of 30 runs the rounds need so far are done in this folder, 2 stopped with a
  // checkpoint".
  QString text = QString::number(done_) + " of " + QString::number(runs_needed()) +
                 (until_sure_ ? " runs the rounds need so far" : " runs") + " are done in this folder" +
                 (standing.stopped ? ", " + QString::number(standing.stopped) + " stopped with a checkpoint"
                                   : QString()) +
                 (standing.damaged ? ", " + QString::number(standing.damaged) + " damaged" : QString());
  // Of replicates until sure, every run needed so far may be done while a
  // round is still to come.
  const bool finished = done_ == runs_needed() && (!until_sure_ || rounds_finished_);
  text += finished ? ". Every run is done: Write Report writes the study's report." : ". Resume goes on with the others.";
  if (standing.damaged)
    text += " Damaged: " + QString::fromStdString(standing.first_damage) +
            (standing.damaged > 1 ? " (and more)." : ".");
  message_->setText(text);
  show_progress();
  show_buttons();
  show_disk();
  emit folder_checked(true);
}

bool StudyWindow::checking() const { return check_->under_way(); }

void StudyWindow::closeEvent(QCloseEvent* event) {
  // A window closed is done with: its check of the folder need not go on.
  check_->stop();
  QWidget::closeEvent(event);
}

void StudyWindow::mark_round_of(std::size_t run) {
  if (!until_sure_) return;
  const study::RunPlace place = study::run_place(replication_, run);
  const int round = until_sure_->round_size;
  // The round holding this replicate: with round size 5, replicate 7 gives first 5, so replicates
  // 5 to 9 of the same point (no further than the block) go from later_round to waiting.
  const int first = place.replicate / round * round;
  for (int r = first; r < std::min(first + round, replication_.block); ++r) {
    const std::size_t other = study::run_index(replication_, place.point, r);
    if (model_->state(other) == StudyRunsModel::State::later_round)
      model_->set_state(other, StudyRunsModel::State::waiting);
  }
}

void StudyWindow::mark_runs_beyond_rounds(const study::StudyStanding* standing,
                                          std::vector<StudyRunsModel::State>& states) const {
  if (!until_sure_) return;
  using State = StudyRunsModel::State;
  for (std::size_t i = 0; i < total_; ++i) {
    const study::RunPlace place = study::run_place(replication_, i);
    const State now = states[i];
    // Only waiting or later_round rows change, so done, stopped and damaged runs keep their state.
    if (now != State::waiting && now != State::later_round) continue;
    // Without a standing, the first round of every point is needed.
    const bool needed = standing ? place.replicate < standing->points[place.point].replicates
                                 : place.replicate < until_sure_->round_size;
    // A run beyond its point's replicates is not_needed once the point no longer needs a round,
    // and later_round otherwise; e.g. a point at 10 replicates with more rounds to come marks
    // replicate 12 later_round.
    const bool point_ended = standing && standing->points[place.point].progress != study::PointProgress::needs_round;
    if (!needed) states[i] = point_ended ? State::not_needed : State::later_round;
  }
}

void StudyWindow::set_disk_estimate(uint64_t bytes) {
  trial_bytes_ = bytes;
  show_disk();
}

void StudyWindow::measure_run_done(std::size_t run) {
  // Adds the run's folder size to the total; done_measured_ counts the runs measured, for the mean
  // in show_disk.
  done_bytes_ += study::bytes_under(run_->setup().out / study::run_folder_name(run));
  ++done_measured_;
}

void StudyWindow::show_disk() {
  // The runs of a study write alike: once some are done, their mean size
  // scaled to all the runs says more than a trial run did.
  // Until sure, scaled to M replicates a point: the most the study may take.
  const QString about = until_sure_ ? "at most about " : "about ";
  // E.g. 4 runs measured at 40 000 000 bytes together give 10 000 000 a run; for 100 runs, 1 000
  // 000 000 bytes go to megabytes_text.
  if (done_measured_ > 0) {
    const double per_run = static_cast<double>(done_bytes_) / static_cast<double>(done_measured_);
    disk_label_->setText("Disk: " + about +
                         megabytes_text(static_cast<uint64_t>(std::llround(per_run * static_cast<double>(total_)))) +
                         " (from the " + QString::number(done_measured_) +
                         (done_measured_ == 1 ? " run done)" : " runs done)"));
  } else if (trial_bytes_) {
    disk_label_->setText("Disk: " + about + megabytes_text(*trial_bytes_) + " (estimated from a trial run)");
  } else {
    disk_label_->setText("Disk: known once a run is done");
  }
}

void StudyWindow::start() {
  // Nothing happens while a study or check is under way. The counters start again from 0, and
  // every done or done_before result counts again; elapsed_before_ms_ is kept, so elapsed time
  // adds up over resumes.
  if (run_->under_way() || check_->under_way()) return;
  done_ = 0;
  done_bytes_ = 0;
  done_measured_ = 0;
  under_way_ = 0;
  finished_now_ = 0;
  rounds_finished_ = false;
  elapsed_.start();
  clock_->start();
  const int jobs = run_->setup().jobs;
  message_->setText("Running on " + QString::number(jobs) + (jobs == 1 ? " thread." : " threads."));
  run_->start();
  show_buttons();
}

void StudyWindow::pause_click() {
  run_->pause();
  message_->setText("Pausing: no new run starts; the runs under way go on to their end.");
}

void StudyWindow::stop_click() {
  run_->stop();
  message_->setText("Stopping: the runs under way write their checkpoint at the end of their cycle.");
}

void StudyWindow::resume_click() { start(); }

void StudyWindow::stop_and_wait() {
  // The check is stopped and waited for before the runner, so both threads have ended when this
  // returns.
  check_->stop_and_wait();
  run_->stop_and_wait();
}

void StudyWindow::report_click() {
  // A report is not started twice, nor during a check; the message as it stands is kept so the
  // result can follow it.
  if (report_task_->under_way() || check_->under_way()) return;
  report_before_ = message_->text();
  message_->setText(report_before_ + " Writing the report…");
  report_->setEnabled(false);
  report_task_->start();
}

void StudyWindow::report_written(const batch::WrittenReport& report) {
  report_->setEnabled(true);
  const QString& before = report_before_;
  if (report.result != batch::WrittenReport::Result::written) {
    message_->setText(before + " The report could not be written: " + QString::fromStdString(report.why));
    emit report_finished(false);
    return;
  }
  report_page_ = QString::fromStdString(report.page.string());
  QString text = before + "\nThe report of " + QString::number(report.verified_runs) + " of " +
                 QString::number(report.planned_runs) + " runs: " + report_page_ + "\nIts CSV files: " +
                 QString::fromStdString(report.csv_folder.string());
  // One left-out run is named and the rest counted: three give the first and "and 2 more".
  if (!report.left_out.empty())
    text += "\nLeft out: " + QString::fromStdString(report.left_out.front()) +
            (report.left_out.size() > 1 ? " and " + QString::number(report.left_out.size() - 1) + " more" : "");
  message_->setText(text);
  open_report_->setEnabled(true);
  emit report_finished(true);
}

void StudyWindow::open_run_click() {
  // A run opens only after the check, with a row chosen and that run done; the run's folder path
  // goes to whatever opener the menu set.
  if (check_->under_way()) return;
  const QModelIndex chosen = table_->currentIndex();
  if (!chosen.isValid()) {
    message_->setText("Choose a run in the table first.");
    return;
  }
  const std::size_t run = static_cast<std::size_t>(chosen.row());
  if (model_->state(run) != StudyRunsModel::State::done) {
    message_->setText("Run " + QString::number(run) + " is not done; a run is opened once it is done and verified.");
    return;
  }
  emit open_run_requested(QString::fromStdString((run_->setup().out / study::run_folder_name(run)).string()));
}

void StudyWindow::open_report_click() {
  if (!report_page_.isEmpty()) services_.open_url(QUrl::fromLocalFile(report_page_));
}

void StudyWindow::run_finished(const study::RunFinished& run) {
  using Result = study::RunFinished::Result;
  using State = StudyRunsModel::State;
  // under_way_ drops only for a row that was running, so a run reported done_before, which never
  // started here, does not lower it.
  const bool was_running = model_->state(run.run) == State::running;
  if (was_running && under_way_ > 0) --under_way_;
  switch (run.result) {
    case Result::done_before:
    case Result::done:
      model_->set_state(run.run, State::done);
      ++done_;
      // finished_now_ counts only runs finished since this start, for the pace behind the time
      // left.
      if (run.result == Result::done) ++finished_now_;
      measure_run_done(run.run);
      show_disk();
      break;
    case Result::failed:
      // The study stops (StudyRun), the runs under way writing their
      // checkpoints, and Resume goes on once the cause is mended. No run that
      // failed is marked done, so nothing it left half written counts.
      model_->set_state(run.run, State::failed);
      message_->setText(failure_text(run) + " The study stops.");
      break;
    case Result::stopped:
      // The checkpoint's cycle is kept, so the status reads "stopped after cycle N (checkpoint)".
      model_->set_state(run.run, State::stopped, run.checkpoint_cycle);
      break;
  }
  show_progress();
}

QString StudyWindow::failure_text(const study::RunFinished& run) const {
  return "Run " + QString::number(run.run) + " (" +
         QString::fromStdString((run_->setup().out / study::run_folder_name(run.run)).string()) +
         ") failed: " + QString::fromStdString(run.why) + ".";
}

QString StudyWindow::stopped_by_failure_text(const study::StudyOutcome& outcome) const {
  // Callers pass an outcome with at least one failed run; three failed runs give "(And 2 runs more
  // failed.)".
  const std::size_t others = outcome.failed_runs.size() - 1;
  return "The study stopped. " + failure_text(outcome.failed_runs.front()) +
         (others ? " (And " + QString::number(others) + (others == 1 ? " run more failed.)" : " runs more failed.)")
                 : QString()) +
         " Nothing it left is marked done: mend the cause (make room on the disk), and Resume runs it again.";
}

void StudyWindow::show_progress() {
  if (check_->under_way()) {
    // Of replicates until sure, the rounds are worked out once every run is looked at.
    const bool rounds_next = until_sure_ && runs_looked_at_ == total_;
    progress_label_->setText("Checking runs: " + QString::number(runs_looked_at_) + " / " + QString::number(total_) +
                             (rounds_next ? "; working out the rounds from the runs done" : ""));
    bar_->setMaximum(static_cast<int>(std::min<std::size_t>(total_, INT32_MAX)));
    bar_->setValue(static_cast<int>(std::min<std::size_t>(runs_looked_at_, INT32_MAX)));
    return;
  }
  // E.g. until sure, 30 needed of 100 with rounds still to come: "30 the rounds need so far (at
  // most 100)"; once the rounds finished: "30 (of at most 100)".
  const QString needed = until_sure_ ? QString::number(runs_needed()) +
                                          (rounds_finished_ ? " (of at most " : " the rounds need so far (at most ") +
                                          QString::number(total_) + ")"
                                    : QString::number(total_);
  progress_label_->setText("Runs done: " + QString::number(done_) + " / " + needed +
                           "    under way: " + QString::number(under_way_));
  bar_->setMaximum(static_cast<int>(std::min<std::size_t>(runs_needed(), INT32_MAX)));
  bar_->setValue(static_cast<int>(std::min<std::size_t>(done_, INT32_MAX)));
  // Elapsed time is the earlier starts' total plus the current start's, the latter only while the
  // clock runs.
  const qint64 ms = elapsed_before_ms_ + (elapsed_.isValid() && clock_->isActive() ? elapsed_.elapsed() : 0);
  QString time = "Elapsed: " + duration_text(ms);
  // The time left from the pace of the runs finished since the last start.
  // Of replicates until sure, the time of the runs needed so far.
  if (clock_->isActive() && finished_now_ > 0 && done_ < runs_needed()) {
    const double per_run = static_cast<double>(elapsed_.elapsed()) / static_cast<double>(finished_now_);
    time += "    left: about " +
            duration_text(static_cast<qint64>(per_run * static_cast<double>(runs_needed() - done_))) +
            (until_sure_ ? " for the rounds so far" : "");
  }
  time_label_->setText(time);
}

void StudyWindow::show_buttons() {
  const bool running = run_->under_way();
  // Until the folder's runs are checked, what they are is not known.
  const bool known = !check_->under_way() && !model_->count(StudyRunsModel::State::unchecked);
  pause_->setEnabled(running);
  stop_->setEnabled(running);
  resume_->setEnabled(!running && known && !all_done());
  open_run_->setEnabled(known);
  report_->setEnabled(known && !report_task_->under_way());
}

QString StudyWindow::reached_max_text(const std::vector<std::size_t>& points) const {
  const QString m = QString::number(until_sure_->max_replicates);
  // No point reached the maximum: every point became sure sooner.
  if (points.empty()) return "Every point was sure before " + m + " replicates.";
  QString list;
  for (std::size_t p : points) list += (list.isEmpty() ? "" : ", ") + QString::number(p);
  return (points.size() == 1 ? "Point " + list + " ran " : "Points " + list + " ran ") + m +
         " replicates without being sure.";
}

void StudyWindow::ended(const study::StudyOutcome& outcome) {
  using Result = study::StudyOutcome::Result;
  // The elapsed time is added to the earlier starts' total before the clock stops, so a later
  // resume keeps it.
  if (elapsed_.isValid()) elapsed_before_ms_ += elapsed_.elapsed();
  clock_->stop();
  under_way_ = 0;
  const QString folder = QString::fromStdString(run_->setup().out.string());
  switch (outcome.result) {
    case Result::done:
      if (until_sure_) {
        // The rounds are over: what they did not reach is not needed.
        needed_ = outcome.runs;
        rounds_finished_ = true;
        for (std::size_t i = 0; i < total_; ++i)
          if (model_->state(i) == StudyRunsModel::State::later_round)
            model_->set_state(i, StudyRunsModel::State::not_needed);
      }
      message_->setText("The study is done: " + QString::number(runs_needed()) + " runs in " + folder +
                        (outcome.collection ? ", their summary collected and verified." : ".") +
                        (until_sure_ ? " " + reached_max_text(outcome.reached_max) : QString()));
      show_progress();
      show_buttons();
      // A done study writes its report at once, as Write Report would.
      report_click();
      break;
    case Result::refused:
      message_->setText("The study was refused, nothing was written: " +
                        QString::fromStdString(outcome.refusal ? outcome.refusal->why : std::string()));
      break;
    case Result::failed:
      message_->setText(outcome.failed_runs.empty() ? "The study failed: " + QString::fromStdString(outcome.failure)
                                                    : stopped_by_failure_text(outcome));
      break;
    case Result::stopped:
      // A run that failed stopped the study (run_finished).
      if (!outcome.failed_runs.empty()) {
        message_->setText(stopped_by_failure_text(outcome));
        break;
      }
      // no_new_runs is the Pause request; any other stop is Stop, where runs wrote their
      // checkpoints.
      message_->setText(outcome.stop == study::StopKind::no_new_runs
                            ? "Paused: " + QString::number(done_) + " of " + QString::number(runs_needed()) +
                                  " runs done. Resume goes on."
                            : "Stopped: " + QString::number(outcome.stopped_runs) +
                                  " runs wrote their checkpoints. Resume (or kivra-batch with the same study) goes "
                                  "on from them.");
      break;
  }
  show_progress();
  show_buttons();
  emit study_ended(outcome);
}

}  // namespace kivra::ui
