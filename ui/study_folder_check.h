#pragma once
// Where a study's folder stands, run by run, for the study window: each run
// marked done verified against its record (the sizes and CRC-32 of its
// tables), a run with a checkpoint and no such record stopped, the others
// waiting; of replicates until sure, the rounds worked out from the runs
// done. The check only reads the folder. It reads every done run's tables
// whole, which for a folder of 10 000 runs takes long, so the window has it
// done on a thread of its own (StudyFolderCheck) that it can stop between
// two runs.

#include <QObject>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "study/until_sure.h"

namespace kivra::ui {

struct FolderStanding {
  enum class Run : uint8_t { waiting, stopped, done, damaged };
  std::vector<Run> runs;
  std::size_t done = 0, stopped = 0, damaged = 0;
  std::string first_damage;  // the first damaged run's problem
  uint64_t done_bytes = 0;   // the done runs' folders, together
  // Replicates until sure: where the points stand after the runs done, and
  // how many runs their rounds need so far.
  std::optional<study::StudyStanding> rounds;
  std::size_t runs_needed = 0;
  bool whole = true;  // false: stopped before every run was looked at
};

// The `runs` runs of the study in `folder`; `until_sure`: the study adds
// replicates in rounds. Between two runs it looks at `stop`, and tells how
// many runs it has looked at through `looked_at` (once a hundredth of them
// more, and at the end).
FolderStanding check_study_folder(const std::filesystem::path& folder, std::size_t runs, bool until_sure,
                                  const std::atomic<bool>& stop,
                                  const std::function<void(std::size_t looked_at)>& looked_at);

// check_study_folder on a thread of its own, its progress and its standing
// queued to the windows' thread.
class StudyFolderCheck : public QObject {
  Q_OBJECT
 public:
  explicit StudyFolderCheck(QObject* parent = nullptr);
  // A check under way is stopped and waited for (a run's check at most).
  ~StudyFolderCheck() override;

  // Nothing happens while a check is under way.
  void start(const std::filesystem::path& folder, std::size_t runs, bool until_sure);
  bool under_way() const { return thread_.joinable() && !ended_; }
  // The check ends after the run it is looking at; `finished` tells so, its
  // standing not whole.
  void stop();
  void stop_and_wait();

 signals:
  void progress(std::size_t looked_at, std::size_t runs);
  void finished(const kivra::ui::FolderStanding& standing);

 private:
  void join();

  std::unique_ptr<std::atomic<bool>> stop_;  // each check its own
  std::thread thread_;
  bool ended_ = true;
};

}  // namespace kivra::ui
