#pragma once
// The runs of a study as a table: index, seed, the swept values and what
// became of the run. Rows are made from the study's plan, not stored as
// strings, so that a study of 10 000 runs costs a few numbers a run, and a
// change of one run repaints one cell.

#include <QAbstractTableModel>
#include <cstdint>
#include <optional>
#include <vector>

#include "study/run_numbering.h"

namespace kivra::ui {

class StudyRunsModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  // A study of replicates until sure plans M runs a point; those beyond the
  // rounds begun are `later_round`, and `not_needed` once the point is sure
  // (or the study is done). A folder opened again shows `unchecked` until
  // its runs are checked.
  enum class State : uint8_t {
    waiting, running, done, failed, stopped, held, damaged, later_round, not_needed, unchecked
  };

  // The runs of `plan`; its seeds are shown when `seeds_known` (a study that
  // draws its first seed learns it when its first run starts).
  StudyRunsModel(study::RunPlan plan, bool seeds_known, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  void set_state(std::size_t run, State state, int32_t cycle = 0);
  // Every run's state at once (one state a run), repainted as one change.
  void set_states(const std::vector<State>& states);
  void set_seed(std::size_t run, uint32_t seed);
  State state(std::size_t run) const { return runs_[run].state; }
  // The run's status as the table shows it ("running at cycle 120").
  QString status_text(std::size_t run) const;
  int status_column() const { return columnCount() - 1; }
  std::size_t count(State state) const;

 private:
  struct Row {
    State state = State::waiting;
    int32_t cycle = 0;
    std::optional<uint32_t> seed;
  };
  void changed(std::size_t run, int column);

  study::RunPlan plan_;
  std::vector<Row> runs_;
};

}  // namespace kivra::ui
