#pragma once
// The study window: a study running from the windows (or a study folder
// opened to see where it stands), its runs done of the total, the runs under
// way, the time elapsed and left, a table of its runs, and Pause, Stop and
// Resume. It is no dialog: the single-run windows go on beside it.

#include <QElapsedTimer>
#include <QWidget>
#include <memory>
#include <optional>

#include "report/study_report.h"
#include "study/replicate_seeds.h"
#include "study/study_runner.h"
#include "ui/study_runs_model.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;
class QTimer;

namespace kivra::ui {

class DesktopServices;
struct FolderStanding;
class StudyFolderCheck;
class StudyReportTask;
class StudyRun;

class StudyWindow : public QWidget {
  Q_OBJECT
 public:
  // `name` is the study's, for the title. `runs_done` says which runs the
  // folder holds done already (none for a new study).
  StudyWindow(const QString& name, study::StudyRunSetup setup, DesktopServices& services, QWidget* parent = nullptr);
  ~StudyWindow() override;

  void start();  // Resume does the same
  void pause_click();
  void stop_click();
  void resume_click();
  // Writes the report of the runs done so far (also done at the study's end)
  // while the windows go on, and says where it and its CSV files are
  // (report_finished tells when).
  void report_click();
  // The report in the user's browser.
  void open_report_click();
  // The run chosen in the table, replayed and shown in the windows (open_run_requested).
  void open_run_click();
  // Stops a study under way and waits for its runs' checkpoints, and a
  // check of the folder for the run it is looking at (the program closes).
  void stop_and_wait();
  bool under_way() const;

  // The runs already done in the study's folder, marked before a Resume.
  // They are checked on a thread of their own while the windows go on; the
  // table fills in, and Resume, Open Run in the Windows and Write Report
  // wait, until folder_checked.
  void mark_runs_done_in_folder();
  bool checking() const;
  // The disk the whole study will take as a trial run measured it (the study
  // dialog's Estimate); shown until a run of the study is done.
  void set_disk_estimate(uint64_t bytes);

  StudyRunsModel* runs() const { return model_; }
  QLabel* progress_label() const { return progress_label_; }
  QLabel* message_label() const { return message_; }
  QLabel* disk_label() const { return disk_label_; }
  QPushButton* pause_button() const { return pause_; }
  QPushButton* stop_button() const { return stop_; }
  QPushButton* resume_button() const { return resume_; }
  QPushButton* report_button() const { return report_; }
  QPushButton* open_report_button() const { return open_report_; }
  std::size_t runs_done() const { return done_; }
  std::size_t total_runs() const { return total_; }
  // The runs the study needs: all of them, or, of replicates until sure,
  // those its rounds need so far.
  std::size_t runs_needed() const { return until_sure_ ? needed_ : total_; }

 signals:
  // The runner returned; `outcome` says how.
  void study_ended(const kivra::study::StudyOutcome& outcome);
  // The user asked to see the run in this folder in the windows.
  void open_run_requested(const QString& run_dir);
  // The report asked for (or of the study's end) was written, or could not be.
  void report_finished(bool written);
  // The check of the folder's runs ended; `whole`: it looked at every run
  // (closing the window stops it).
  void folder_checked(bool whole);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void folder_check_ended(const FolderStanding& standing);
  void run_finished(const study::RunFinished& run);
  void report_written(const batch::WrittenReport& report);
  void ended(const study::StudyOutcome& outcome);
  // "Run N (its folder) failed: why."
  QString failure_text(const study::RunFinished& run) const;
  // The study stopped because runs failed: the first named, and what to do.
  QString stopped_by_failure_text(const study::StudyOutcome& outcome) const;
  void show_progress();
  void show_buttons();
  // A run done: its folder's size counts towards the disk of the study.
  void measure_run_done(std::size_t run);
  void show_disk();
  // Replicates until sure: a run started begins its point's round, whose
  // other runs are then waiting too.
  void mark_round_of(std::size_t run);
  // The runs beyond the rounds begun, of `states` (one a run): in a later
  // round while the point may need it, else not needed.
  void mark_runs_beyond_rounds(const study::StudyStanding* standing, std::vector<StudyRunsModel::State>& states) const;
  // "Points 0, 2 ran 50 replicates without being sure."
  QString reached_max_text(const std::vector<std::size_t>& points) const;
  bool all_done() const { return until_sure_ ? rounds_finished_ : done_ >= total_; }

  DesktopServices& services_;
  StudyRun* run_ = nullptr;
  StudyRunsModel* model_ = nullptr;
  std::size_t total_ = 0;  // of replicates until sure: M runs a point, at most
  std::optional<study::UntilSure> until_sure_;
  study::Replication replication_;
  std::size_t needed_ = 0;       // of replicates until sure, as the rounds so far need
  bool rounds_finished_ = false;  // every point is sure or reached M
  std::size_t done_ = 0;
  std::size_t under_way_ = 0;
  std::size_t finished_now_ = 0;  // runs that ran to their end since the last start
  QElapsedTimer elapsed_;
  qint64 elapsed_before_ms_ = 0;  // of earlier starts
  QTimer* clock_ = nullptr;
  std::optional<uint64_t> trial_bytes_;  // the dialog's estimate of the whole study
  uint64_t done_bytes_ = 0;              // of the run folders done, measured as they are
  std::size_t done_measured_ = 0;

  QLabel* progress_label_ = nullptr;
  QLabel* time_label_ = nullptr;
  QLabel* disk_label_ = nullptr;
  QProgressBar* bar_ = nullptr;
  QTableView* table_ = nullptr;
  QLabel* message_ = nullptr;
  QPushButton* pause_ = nullptr;
  QPushButton* stop_ = nullptr;
  QPushButton* resume_ = nullptr;
  QPushButton* report_ = nullptr;
  QPushButton* open_report_ = nullptr;
  QPushButton* open_run_ = nullptr;
  StudyReportTask* report_task_ = nullptr;
  StudyFolderCheck* check_ = nullptr;
  std::size_t runs_looked_at_ = 0;  // by the check under way
  QString report_before_;  // the message before the report was asked for
  QString report_page_;    // written by report_click; empty before
};

}  // namespace kivra::ui
