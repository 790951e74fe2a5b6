#pragma once
// The study dialog: the settings listed by the labels of the options dialog,
// grouped by its pages, each with a box to tick to vary it and its values
// ("0,1" or "2..12 step 2"); or, for a sampled design (latin hypercube,
// Sobol, sensitivity), the range each ticked setting is drawn over
// ("2..12", with a tick for a logarithmic scale); common seeds; the
// replicates, or replicates until sure (an outcome, the half width of its
// interval and the most replicates a point runs); the first seed and the
// cycles; the number of runs they make (at most, until sure);
// the folder of the study and the cores to use.
// Values are read as a study file reads them, and checked as the options
// dialog checks them: a value, or a combination of values, that no run could
// start with is named before anything runs.

#include <QDialog>
#include <QString>
#include <memory>
#include <optional>
#include <thread>

#include "engine/params.h"
#include "study/stop_request.h"
#include "study/study_file.h"
#include "study/study_runner.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;

namespace kivra {
class IniFile;
}

namespace kivra::ui {

class DesktopServices;

class StudyDialog : public QDialog {
  Q_OBJECT
 public:
  explicit StudyDialog(DesktopServices& services, QWidget* parent = nullptr);
  // A trial still under way is stopped and waited for.
  ~StudyDialog() override;

  // Shows `study`, read from `file` (empty for a new study); the keys it does
  // not vary show the values of the settings it starts from, which are the
  // options `current` when it names or embeds none.
  void show_study(const study::StudyFile& study, const QString& file, const TSimParams& current);

  // The study as the dialog shows it now (a key whose values cannot be read
  // is left out; problem() names it).
  study::StudyFile study() const;
  // The first value the dialog cannot take, as the user would correct it
  // ("Metanorms (ca.metanorms): an empty list: ..."), or, when `thorough`, a
  // value or a combination of values that no run could start with; empty
  // when the study could run.
  QString problem(bool thorough) const;

  // The file the study was opened from or last saved to; empty for a new one.
  const QString& file() const { return file_; }
  QString folder() const;
  int cores() const;
  // What the study runner is given to run the study as the dialog shows it: a
  // study that names no settings runs with the options as they were when the
  // dialog was shown, kept in it.
  study::StudyRunSetup run_setup() const;

  // The buttons: Check names what is wrong or says the study could run;
  // Save Study As… writes the study file; Run Study… checks, closes the
  // dialog and asks for the study to run (run_requested).
  void check_click();
  bool save_as_click();
  void run_click();
  // Estimate: a short trial of the study's first point, off the windows'
  // thread; the estimate of its time and disk follows in estimate_label().
  void estimate_click();
  bool estimating() const { return trial_.joinable() && !trial_ended_; }
  // The disk the study shown will take, when Estimate measured it.
  std::optional<uint64_t> estimated_bytes() const { return estimated_bytes_; }

  QTreeWidget* settings_tree() const { return tree_; }
  // The row of a key ("ca.metanorms").
  QTreeWidgetItem* row_of(const QString& key) const;
  QLabel* runs_label() const { return runs_label_; }
  QLabel* problem_label() const { return problem_label_; }
  QSpinBox* replicates_box() const { return replicates_; }
  QComboBox* design_box() const { return design_; }
  QSpinBox* sample_size_box() const { return sample_size_; }
  QCheckBox* common_seeds_box() const { return common_seeds_; }
  // Replicates until sure: the tick, the outcome (its data the run summary's
  // column), the half width asked and the most replicates M.
  QCheckBox* until_sure_box() const { return until_sure_; }
  QComboBox* until_outcome_box() const { return until_outcome_; }
  QLineEdit* half_width_edit() const { return half_width_; }
  QSpinBox* max_replicates_box() const { return max_replicates_; }
  // Whether the dialog shows a sampled design (ranges) rather than a grid (lists).
  bool sampled() const;
  QLabel* estimate_label() const { return estimate_label_; }

 signals:
  // Run Study… found that every run can start.
  void run_requested();
  // The estimate (or why there is none) is shown.
  void estimated();

 private:
  void build();
  void row_ticked(QTreeWidgetItem* row);
  // The design chosen: the Values column takes lists or ranges.
  void design_chosen();
  study::Design design() const;
  // The rule the until-sure widgets give, or why they give none.
  std::optional<study::UntilSure> until_sure(std::string* refusal = nullptr) const;
  // "18", or "at most 40" for replicates until sure.
  QString runs_text(const study::StudyFile& st) const;
  // A ticked row's range as a study reads it ("pd.DC=log:2..12").
  std::string range_text_of(const QTreeWidgetItem* row) const;
  void show_runs();
  // The settings the study's runs start from, into `ini`.
  void load_settings(IniFile& ini) const;
  void stop_trial();

  DesktopServices& services_;
  study::StudyFile shown_;  // what the widgets do not edit: the settings, the set keys, the name
  QString file_;
  TSimParams current_;
  bool filling_ = false;

  QLineEdit* name_ = nullptr;
  QLabel* settings_label_ = nullptr;
  QTreeWidget* tree_ = nullptr;
  QComboBox* design_ = nullptr;
  QSpinBox* sample_size_ = nullptr;
  QCheckBox* common_seeds_ = nullptr;
  bool shown_sampled_ = false;  // what the Values column holds now
  QSpinBox* replicates_ = nullptr;
  QCheckBox* until_sure_ = nullptr;
  QComboBox* until_outcome_ = nullptr;
  QLineEdit* half_width_ = nullptr;
  QSpinBox* max_replicates_ = nullptr;
  QSpinBox* first_seed_ = nullptr;
  QSpinBox* cycles_ = nullptr;
  QLabel* runs_label_ = nullptr;
  QLineEdit* folder_ = nullptr;
  QSpinBox* cores_ = nullptr;
  QLabel* problem_label_ = nullptr;
  QLabel* estimate_label_ = nullptr;
  QPushButton* estimate_ = nullptr;

  std::thread trial_;
  std::unique_ptr<study::StopRequest> trial_stop_;
  bool trial_ended_ = true;
  std::optional<uint64_t> estimated_bytes_;
};

}  // namespace kivra::ui
