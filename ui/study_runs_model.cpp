/*
 * Serves a table view the runs of a study plan: one row a run, with columns Run, Seed, one for
 * each swept key, and Status last. A row stores only its state, cycle and optional seed; swept
 * values and headers are read from the plan on each call. set_state and set_seed change one row
 * and signal one cell, while set_states replaces every row's state with a single signal over the
 * status column.
 */
#include "ui/study_runs_model.h"

#include <algorithm>

namespace kivra::ui {

StudyRunsModel::StudyRunsModel(study::RunPlan plan, bool seeds_known, QObject* parent)
    : QAbstractTableModel(parent), plan_(std::move(plan)), runs_(plan_.runs()) {
  // Known seeds follow each other from the plan's first seed: run i gets first_seed + i, so first
  // seed 1 gives run 0 seed 1 and run 9 seed 10.
  if (seeds_known)
    for (std::size_t i = 0; i < runs_.size(); ++i) runs_[i].seed = plan_.first_seed() + static_cast<uint32_t>(i);
}

int StudyRunsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(runs_.size());
}

int StudyRunsModel::columnCount(const QModelIndex& parent) const {
  // Two leading columns (Run, Seed), one a sweep, then Status: a plan of 2 sweeps has 5 columns,
  // Status at column 4.
  return parent.isValid() ? 0 : static_cast<int>(plan_.sweeps().size()) + 3;
}

QString StudyRunsModel::status_text(std::size_t run) const {
  const Row& r = runs_[run];
  switch (r.state) {
    case State::waiting: return "waiting";
    case State::running: return "running at cycle " + QString::number(r.cycle);
    case State::done: return "done and verified";
    case State::failed: return "failed";
    // A folder opened later knows a checkpoint is there, not its cycle.
    case State::stopped:
      // Cycle 0 means the cycle is not known; set_states resets every row's cycle to 0.
      return r.cycle > 0 ? "stopped after cycle " + QString::number(r.cycle) + " (checkpoint)"
                         : QString("stopped (checkpoint)");
    case State::held: return "held by another process";
    case State::damaged: return "damaged (run again by Resume)";
    case State::later_round: return "in a later round, if needed";
    case State::not_needed: return "not needed";
    case State::unchecked: return "not checked yet";
  }
  return {};
}

QVariant StudyRunsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::TextAlignmentRole)) return {};
  const std::size_t run = static_cast<std::size_t>(index.row());
  const int column = index.column();
  // Only the Run and Seed numbers are right-aligned; other columns keep the view's default.
  if (role == Qt::TextAlignmentRole)
    return column < 2 ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
  if (column == 0) return QString::number(run);
  // A dash until the run's seed is known.
  if (column == 1) return runs_[run].seed ? QString::number(*runs_[run].seed) : QString("—");
  if (column == status_column()) return status_text(run);
  // The swept values of the run's combination, the first key outermost.
  return QString::fromStdString(plan_.run(run).swept[static_cast<std::size_t>(column - 2)].value);
}

QVariant StudyRunsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  if (section == 0) return "Run";
  if (section == 1) return "Seed";
  if (section == status_column()) return "Status";
  const study::KeySweep& w = plan_.sweeps()[static_cast<std::size_t>(section - 2)];
  return QString::fromStdString(w.section + "." + w.key);
}

void StudyRunsModel::changed(std::size_t run, int column) {
  const QModelIndex cell = index(static_cast<int>(run), column);
  emit dataChanged(cell, cell, {Qt::DisplayRole});
}

void StudyRunsModel::set_state(std::size_t run, State state, int32_t cycle) {
  // A run out of range is ignored; state() does no such test.
  if (run >= runs_.size()) return;
  runs_[run].state = state;
  runs_[run].cycle = cycle;
  changed(run, status_column());
}

void StudyRunsModel::set_states(const std::vector<State>& states) {
  // A vector of the wrong length is ignored whole, and an empty table is left alone, as its last
  // row index would be -1. Each row's cycle goes back to 0 while its seed is kept.
  if (states.size() != runs_.size() || runs_.empty()) return;
  for (std::size_t i = 0; i < runs_.size(); ++i) runs_[i] = Row{states[i], 0, runs_[i].seed};
  emit dataChanged(index(0, status_column()), index(static_cast<int>(runs_.size()) - 1, status_column()),
                   {Qt::DisplayRole});
}

void StudyRunsModel::set_seed(std::size_t run, uint32_t seed) {
  if (run >= runs_.size()) return;
  runs_[run].seed = seed;
  changed(run, 1);
}

std::size_t StudyRunsModel::count(State state) const {
  return static_cast<std::size_t>(
      std::count_if(runs_.begin(), runs_.end(), [state](const Row& r) { return r.state == state; }));
}

}  // namespace kivra::ui
