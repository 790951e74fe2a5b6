/*
 * Makes, locks, empties, runs, records and checks the folders of a sweep's runs. A run's folder is
 * made and locked by make_run_folder and lock_run; run_into_folder prepares the simulation, goes
 * on from the folder's checkpoint when it is this run's, or else empties the folder, and runs it
 * behind a headless frontend that writes checkpoints. mark_run_done then writes run.done: the
 * build, the run's definition lines, and a name, size and CRC-32 line for each file the run wrote,
 * ending in "end". verify_run reads that record back, checks its definition against the plan and
 * every listed file against its size and sum, and refuses files the record does not list.
 */
#include "study/run_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>
#include <vector>

#include "study/headless_frontend.h"
#include "drawing/history_png.h"
#include "study/run_definition.h"
#include "study/run_preparation.h"
#include "study/study_folder.h"
#include "study/text_fields.h"
#include "engine/checkpoint.h"
#include "engine/cycle_driver.h"
#include "engine/detailed_table.h"
#include "engine/one_cycle_table.h"
#include "engine/run_summary.h"

namespace kivra::study {

namespace fs = std::filesystem;

namespace {

// The record's first line; verify_run calls any run.done that does not begin with it damaged.
constexpr const char* kDoneFirstLine = "kivra-batch run done";
// run.done of version 1.0 has no format line; its second line names the run.
constexpr const char* kDoneFormat = "format\t2";
// 1 MiB, the most read into memory of a run.done or a run's summary.
constexpr std::size_t kLargestRecord = std::size_t{1} << 20;

// One folder entry with its kind, which tells callers which entries they may remove or sum.
struct Entry {
  std::string name;
  bool regular;    // a regular file
  bool removable;  // a regular file or a symbolic link: removing it touches no other file
  bool folder;
};

// The entries of a folder other than "." and "..", sorted by name. Their
// kinds come with the listing on the usual file systems; only where it does
// not say is each entry asked for its own.
std::string list_folder(const fs::path& dir, std::vector<Entry>& entries) {
  entries.clear();
  DIR* d = ::opendir(dir.c_str());
  // The error comes back as text with entries left empty.
  if (!d) return dir.string() + ": " + std::strerror(errno);
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    unsigned char type = e->d_type;
    if (type == DT_UNKNOWN) {
      struct stat st {};
      if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
      // Anything that is not a regular file, link or folder stays DT_UNKNOWN, so it comes out
      // neither removable nor a folder.
      type = S_ISREG(st.st_mode) ? DT_REG : S_ISLNK(st.st_mode) ? DT_LNK : S_ISDIR(st.st_mode) ? DT_DIR : DT_UNKNOWN;
    }
    entries.push_back({name, type == DT_REG, type == DT_REG || type == DT_LNK, type == DT_DIR});
  }
  ::closedir(d);
  // Sorted so that the file lines of run.done come in name order however the file system lists
  // them.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return "";
}

// Eight lower-case hex digits, zero-padded: 0x1a2b gives "00001a2b", the eight digits verify_run
// demands.
std::string hex8(uint32_t v) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", v);
  return text;
}

// Why a run's summary is not the table's header and one line of this run's
// seed; "" when it is.
std::string summary_problem(const std::string& text, uint32_t seed, std::string* line_out) {
  // A static local, so the header is built on the first call only.
  static const std::string header = run_summary_header();
  if (text.empty()) return std::string(kRunSummaryName) + " is empty";
  // Checked before the rest so the final character of the text is known to be '\n' and can be
  // dropped below.
  if (text.back() != '\n') return std::string(kRunSummaryName) + " ends in the middle of a line";
  if (text.compare(0, header.size(), header) != 0)
    return std::string(kRunSummaryName) + " does not begin with the summary table's header";
  const std::string line = text.substr(header.size());
  if (line.empty()) return std::string(kRunSummaryName) + " holds no line for the run";
  // With the text ending in '\n', exactly one newline after the header means exactly one line.
  if (std::count(line.begin(), line.end(), '\n') != 1)
    return std::string(kRunSummaryName) + " holds " + std::to_string(std::count(line.begin(), line.end(), '\n')) +
           " lines for one run";
  // The final character is dropped from both before splitting on tabs, so the last field of the
  // line carries no '\n'.
  const std::vector<std::string> fields = split_text(line.substr(0, line.size() - 1), '\t');
  const std::size_t columns = split_text(header.substr(0, header.size() - 1), '\t').size();
  if (fields.size() != columns)
    return std::string(kRunSummaryName) + " has " + std::to_string(fields.size()) + " fields, not " +
           std::to_string(columns);
  // Compared as decimal text: seed 7 needs the field "7", and "07" is refused.
  if (fields[0] != std::to_string(seed))
    return std::string(kRunSummaryName) + " is that of seed " + fields[0] + ", not of this run's seed " +
           std::to_string(seed);
  // The line handed out keeps its '\n'.
  if (line_out) *line_out = line;
  return "";
}

}  // namespace

// The study's picture name, or the one a default TSimParams holds when the study names none.
std::string image_name_of(const Study& study) {
  return study.image_name.value_or(TSimParams().image_name);
}

// Whether a run may write a file of this name: its fixed files, temporary files, and pictures
// named IMAGE_NAME_ then digits then ".bmp".
bool run_writes_name(const std::string& name, const std::string& image_name) {
  if (name == kDetailedTableName || name == kRunSummaryName || name == kOneCycleTableName ||
      name == drawing::kHistoryChartFile || name == kRunDoneFile || name == kRunLockFile || name == kCheckpointFileName ||
      is_temporary_name(name))
    return true;
  // A picture: IMAGE_NAME_CYCLE.bmp
  const std::string head = image_name + "_", tail = ".bmp";
  // At least one character must sit between head and tail: with the image name "pic", "pic_.bmp"
  // is refused and "pic_120.bmp" accepted.
  if (name.size() <= head.size() + tail.size() || name.compare(0, head.size(), head) != 0 ||
      name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
    return false;
  const std::string cycle = name.substr(head.size(), name.size() - head.size() - tail.size());
  return std::all_of(cycle.begin(), cycle.end(), [](char c) { return c >= '0' && c <= '9'; });
}

RunFolder make_run_folder(const fs::path& run_dir, std::string& why) {
  // A path already there, whatever it is, gives `there`; lock_run then checks that it is a folder.
  if (::mkdir(run_dir.c_str(), 0777) == 0) return RunFolder::made;
  if (errno == EEXIST) return RunFolder::there;
  why = run_dir.string() + ": " + std::strerror(errno);
  return RunFolder::failed;
}

FileLock::Result lock_run(const fs::path& run_dir, bool wait, FileLock& lock, std::string& why,
                          const StopRequest* stop, RunFolder folder) {
  // Unless the caller has just made the folder, it is made again if gone and then looked at with
  // lstat, which does not follow a link.
  if (folder != RunFolder::made) {
    if (make_run_folder(run_dir, why) == RunFolder::failed) return FileLock::Result::failed;
    // What was there may be a link to a folder elsewhere, whose lock would say nothing of this run.
    struct stat st {};
    if (::lstat(run_dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      // When lstat itself fails st stays zeroed, so the message says the path is not a folder.
      why = run_dir.string() + (S_ISLNK(st.st_mode) ? " is a symbolic link, not a run's folder"
                                                     : " is not a folder");
      return FileLock::Result::failed;
    }
  }
  // The lock file lies inside the folder, so the lock covers this folder only.
  return lock.take(run_dir / kRunLockFile, wait, why, stop);
}

std::string empty_run_folder(const fs::path& run_dir, const std::string& image_name) {
  std::vector<Entry> entries;
  if (std::string why = list_folder(run_dir, entries); !why.empty()) return why;
  // Nothing is removed unless everything there is the run's own.
  for (const Entry& e : entries)
    if (!e.removable || !run_writes_name(e.name, image_name)) {
      // A subfolder is not removable but is reported as a name no run writes; devices, sockets and
      // other kinds as not regular files.
      const bool special = !e.removable && !e.folder;
      return run_dir.string() + " holds " + e.name +
             (special ? ", which is not a regular file" : ", which no run writes") +
             "; it is left as it is: move it out of the run's folder and start the sweep again";
    }
  for (const Entry& e : entries) {
    // The lock file stays: the lock held on it keeps other processes out while the folder is
    // emptied.
    if (e.name == kRunLockFile) continue;
    const fs::path file = run_dir / e.name;
    // ENOENT is passed over, since a file gone since the listing needs no removing.
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) return file.string() + ": " + std::strerror(errno);
  }
  return "";
}

namespace {

// Loads the folder's checkpoint into the prepared run when it is this run's,
// and removes what an attempt after the checkpoint may have left that the
// run would write again differently: its summary (appended at the end), its
// chart and temporary files. Returns "" when loaded, else why not.
std::string go_on_from_checkpoint(const fs::path& dir, Simulation& sim, const ExpectedRun& run,
                                  TablePrefixSum& detailed_sum) {
  // Copied before the load, which is handed sim itself to fill, and given to the load as the
  // parameters this run plans.
  const TSimParams planned = sim.params;
  const CheckpointLoad load = load_checkpoint(sim, (dir / kCheckpointFileName).string(),
                                              {static_cast<int32_t>(run.seed), &planned, run.definition,
                                               run.earlier_record});
  if (!load.loaded()) return load.message;
  // Kept so that this run's later checkpoints carry on from the checkpoint's sum of the detailed
  // table.
  detailed_sum = load.detailed_table;
  std::vector<Entry> entries;
  if (std::string why = list_folder(dir, entries); !why.empty()) return why;
  // run.done goes too, as mark_run_done writes it again; other files stay as the checkpoint left
  // them.
  for (const Entry& e : entries)
    if (e.name == kRunSummaryName || e.name == drawing::kHistoryChartFile || e.name == kRunDoneFile ||
        is_temporary_name(e.name)) {
      const fs::path file = dir / e.name;
      if (::unlink(file.c_str()) != 0 && errno != ENOENT) return file.string() + ": " + std::strerror(errno);
    }
  return "";
}

}  // namespace

ExpectedRun SweepRuns::run(const PlannedRun& run) {
  // Parameters are worked out again only when the swept values differ from the last run's, so
  // consecutive runs with the same values share them.
  if (swept_ != run.swept) {
    // The summary is forced on because mark_run_done refuses a run without one.
    params_ = planned_params(sweep_.study, run.swept, /*force_summary=*/true, sweep_.settings);
    swept_ = run.swept;
  }
  const auto index = static_cast<std::size_t>(run.index);
  return {index, run.seed,
          definition_lines(define_run(index, run.seed, sweep_.settings_text, sweep_.study, run.swept, params_)),
          sweep_.planned_by_earlier_version};
}

std::string PlannedRuns::load(const StudyPlan& plan) {
  study_ = study_of(plan);
  earlier_ = plan.from_earlier_version();
  runs_.emplace(runs_of(plan));
  // Cleared so that the first run after a load works out its parameters afresh.
  combination_.reset();
  return settings_.hold(plan.settings_text, "the settings the plan records");
}

ExpectedRun PlannedRuns::run(std::size_t index) {
  const PlannedRun run = runs_->run(index);
  // Keyed by the run's point, not its values: with block 3, runs 3, 4 and 5 are point 1 and share
  // one set of parameters.
  const std::size_t combination = run_place(runs_->replication(), index).point;
  if (combination_ != combination) {
    params_ = planned_params(study_, run.swept, /*force_summary=*/true, settings_.source());
    combination_ = combination;
  }
  return {index, run.seed,
          definition_lines(define_run(index, run.seed, settings_.text(), study_, run.swept, params_)), earlier_};
}

RunAttempt run_into_folder(const StudyContext& sweep, const PlannedRun& run, const ExpectedRun& expected,
                           RunStart start, Simulation& sim) {
  RunAttempt attempt;
  const fs::path dir = sweep.out / run_folder_name(static_cast<std::size_t>(run.index));
  const RunSetup setup{run.swept, run.seed, dir, /*force_summary=*/true};
  PreparedRun prepared;
  // Prepared before the checkpoint is looked at, since a checkpoint is loaded into this prepared
  // simulation.
  prepare_run_in(sim, sweep.study, setup, sweep.settings, sweep.decimal_separator, prepared);
  if (prepared.refusal) {
    attempt.failure = *prepared.refusal;
    return attempt;
  }
  const fs::path checkpoint = dir / kCheckpointFileName;
  bool resumed = false;
  TablePrefixSum detailed_sum;
  struct stat st {};
  // lstat finds even a broken link there; a checkpoint that is not this run's is refused by
  // go_on_from_checkpoint and its reason kept in the attempt.
  if (start == RunStart::from_checkpoint && ::lstat(checkpoint.c_str(), &st) == 0) {
    const std::string why = go_on_from_checkpoint(dir, sim, expected, detailed_sum);
    resumed = why.empty();
    if (resumed)
      attempt.resumed_after = sim.cycle;
    else
      attempt.checkpoint_refused = why;
    if (!resumed) {
      // The refused load was handed this simulation, so it is prepared afresh, and the detailed
      // sum starts empty.
      prepare_run_in(sim, sweep.study, setup, sweep.settings, sweep.decimal_separator, prepared);
      detailed_sum = {};
    }
  }
  // A new folder is empty already; any other start that does not resume empties the folder,
  // refusing when it holds anything no run writes.
  if (!resumed && start != RunStart::new_folder)
    if (std::string failed = empty_run_folder(dir, image_name_of(sweep.study)); !failed.empty()) {
      attempt.failure = failed;
      return attempt;
    }
  Simulation& to_run = sim;
  // The folder is emptied, or holds what the checkpoint goes on with, and its
  // lock keeps other processes out: the summary there is the run's alone.
  to_run.output.own_folder = true;
  HeadlessFrontend quiet;
  to_run.frontend = &quiet;
  // Without an interval a checkpoint is written only when the study is asked to stop.
  quiet.write_checkpoints({&to_run, checkpoint.string(), sweep.study.checkpoint_every.value_or(0),
                           expected.definition, detailed_sum, sweep.stop});
  // Progress is passed on with the run's index so the caller knows which run reached the cycle.
  if (sweep.cycle_reached)
    quiet.tell_cycles([&sweep, &run](int32_t cycle) { sweep.cycle_reached(static_cast<std::size_t>(run.index), cycle); });
  // A resumed run goes on from the loaded cycle; otherwise it starts from the prepared state.
  const RunOutcome outcome = resumed ? continue_run(to_run) : run_simulation(to_run);
  attempt.summary = outcome.own_summary;
  // The run's own error comes first, then a checkpoint that failed, then a stop; the chart is
  // drawn only for a run that ended otherwise, and the text it returns becomes the failure.
  if (outcome.end == RunEnd::io_error || outcome.end == RunEnd::refused) {
    attempt.failure = outcome.message;
  } else if (!quiet.checkpoint_failure().empty()) {
    attempt.failure = "its checkpoint could not be written: " + quiet.checkpoint_failure();
  } else if (quiet.stopped_on_request()) {
    attempt.stopped = true;
    // A stopped run is not failed: the cycle of its last checkpoint is kept so it can go on later.
    attempt.checkpoint_cycle = quiet.last_checkpoint_cycle();
  } else if (sweep.study.chart) {
    attempt.failure = drawing::save_history_chart(to_run, dir);
  }
  return attempt;
}

std::string mark_run_done(const fs::path& run_dir, const ExpectedRun& run, const std::string& image_name,
                          DurableBatches& durable, const std::string& summary) {
  std::vector<Entry> entries;
  if (std::string why = list_folder(run_dir, entries); !why.empty()) return why;
  // The format and build lines come right after the first line, where verify_run looks for them.
  std::string record = std::string(kDoneFirstLine) + "\n" + kDoneFormat + "\n";
  record += "build\t" + batch_build() + "\n";
  record += run.definition;
  bool has_summary = false, has_checkpoint = false;
  // Entries come sorted, so the file lines are in name order; the lock and the checkpoint are
  // never listed.
  for (const Entry& e : entries) {
    has_checkpoint = has_checkpoint || e.name == kCheckpointFileName;
    if (e.name == kRunLockFile || e.name == kCheckpointFileName) continue;
    const fs::path file = run_dir / e.name;
    // Unlike emptying, which removes links, this refuses anything but a regular file the run
    // writes, so only real files are summed.
    if (!e.regular || !run_writes_name(e.name, image_name))
      return run_dir.string() + " holds " + e.name + ", which the run did not write";
    FileSum sum;
    if (e.name == kRunSummaryName) {
      // Read once, for its sum and its check, unless the run says what it wrote.
      std::string text = summary;
      if (text.empty())
        if (std::string why = read_plain_file(file, text, kLargestRecord); !why.empty())
          return file.string() + ": " + why;
      if (std::string why = summary_problem(text, run.seed, nullptr); !why.empty())
        return run_dir.string() + "/" + why;
      sum = sum_of_text(text);
      has_summary = true;
    } else if (std::string why = sum_of_file(file, sum); !why.empty()) {
      return file.string() + ": " + why;
    }
    record += "file\t" + e.name + "\t" + std::to_string(sum.size) + "\t" + hex8(sum.crc) + "\n";
  }
  // A record without a summary is refused here, as verify_run refuses one too.
  if (!has_summary) return run_dir.string() + ": the run wrote no " + kRunSummaryName;
  // "end" is the record's last line, followed only by its '\n'.
  record += "end\n";
  // The run's lock keeps other processes out of the folder: run.done's temporary file needs no random name.
  if (std::string why = write_file_atomically(run_dir / kRunDoneFile, record, Durability::later,
                                              TemporaryName::fixed);
      !why.empty())
    return why;
  durable.run_done();
  // The checkpoint is removed only once run.done is in place; one left by a stop in between is
  // passed over by verify_run.
  if (has_checkpoint) ::unlink((run_dir / kCheckpointFileName).c_str());
  return "";
}

RunCheck verify_run(const fs::path& run_dir, const ExpectedRun& expected, std::string* summary_line) {
  const std::string dir = run_dir.string();
  const auto damaged = [](std::string problem) { return RunCheck{RunCheck::damaged, std::move(problem)}; };
  struct stat st {};
  // No folder means the run has not finished, not that it is damaged.
  if (::lstat(run_dir.c_str(), &st) != 0) return {RunCheck::not_complete, dir + " is not complete (there is no folder)"};
  if (S_ISLNK(st.st_mode)) return damaged(dir + " is a symbolic link, not a run's folder");
  if (!S_ISDIR(st.st_mode)) return damaged(dir + " is not a folder");
  const std::string done_file = (run_dir / kRunDoneFile).string();
  std::string record;
  if (std::string why = read_plain_file(run_dir / kRunDoneFile, record, kLargestRecord); !why.empty()) {
    // A missing run.done means the run has not finished; any other read error is damage.
    if (is_missing(why)) return {RunCheck::not_complete, dir + " is not complete"};
    return damaged(done_file + ": " + why);
  }

  // The record: its first line, [its format and build, ]the run's
  // definition, the files, "end".
  const std::vector<std::string> lines = split_text(record, '\n');
  // Splitting on '\n' leaves an empty piece after the final newline, so a record needs at least
  // five pieces: first line, two more, "end" and that piece.
  if (lines.size() < 5 || lines[0] != kDoneFirstLine || lines.back() != "" || lines[lines.size() - 2] != "end")
    return damaged(done_file + " is damaged");
  std::size_t first_file = 1;
  std::string build;
  if (lines[1] == kDoneFormat) {
    if (lines[2].rfind("build\t", 0) != 0) return damaged(done_file + " is damaged");
    build = lines[2].substr(6);
    std::string definition;
    // Definition lines are taken until the first line that is not one, stopping before "end"; the
    // lines after them are read as file lines.
    for (first_file = 3; first_file + 2 < lines.size() && is_definition_line(lines[first_file]); ++first_file)
      definition += lines[first_file] + "\n";
    if (const std::string difference =
            first_definition_difference(definition, kRunDoneFile, expected.definition, "the plan");
        !difference.empty())
      return damaged(done_file + " records another run than the plan gives run " + std::to_string(expected.index) +
                     ": " + difference);
  } else {
    // Version 1.0 recorded the run's number and seed only.
    if (!expected.earlier_record)
      return damaged(done_file + " does not record what its run was (it is of version 1.0), in a folder planned "
                                 "by a later version");
    // A record without the format line must hold exactly this run's number and seed in its second
    // and third lines.
    if (lines[1] != "run\t" + std::to_string(expected.index))
      return damaged(done_file + " is that of another run (\"" + lines[1] + "\")");
    if (lines[2] != "seed\t" + std::to_string(expected.seed))
      return damaged(done_file + " records another seed (\"" + lines[2] + "\") than runs.tsv gives (" +
                     std::to_string(expected.seed) + ")");
    first_file = 3;
  }
  struct Listed {
    std::string name;
    FileSum sum;
  };
  std::vector<Listed> listed;
  // File lines run up to, not including, "end" and the empty piece after it.
  for (std::size_t i = first_file; i + 2 < lines.size(); ++i) {
    const std::vector<std::string> f = split_text(lines[i], '\t');
    Listed l;
    if (f.size() != 4 || f[0] != "file" || f[1].empty()) return damaged(done_file + " is damaged");
    l.name = f[1];
    // The size in decimal and the CRC in hex must each fill their whole field, and the CRC take
    // exactly eight digits, as hex8 writes it.
    const auto r1 = std::from_chars(f[2].data(), f[2].data() + f[2].size(), l.sum.size);
    const auto r2 = std::from_chars(f[3].data(), f[3].data() + f[3].size(), l.sum.crc, 16);
    if (r1.ec != std::errc() || r1.ptr != f[2].data() + f[2].size() || r2.ec != std::errc() ||
        r2.ptr != f[3].data() + f[3].size() || f[3].size() != 8)
      return damaged(done_file + " is damaged");
    listed.push_back(l);
  }

  std::vector<Entry> entries;
  if (std::string why = list_folder(run_dir, entries); !why.empty()) return damaged(why);
  // Every entry but these three must be listed; listed files that are missing are caught below.
  for (const Entry& e : entries) {
    // A checkpoint left by a process stopped after run.done was written is no part of the run.
    if (e.name == kRunLockFile || e.name == kRunDoneFile || e.name == kCheckpointFileName) continue;
    if (std::none_of(listed.begin(), listed.end(), [&](const Listed& l) { return l.name == e.name; }))
      return damaged(dir + " holds " + e.name + ", which its run did not write");
  }
  bool has_summary = false;
  for (const Listed& l : listed) {
    const fs::path file = run_dir / l.name;
    FileSum sum;
    std::string text, why;
    if (l.name == kRunSummaryName) {
      // The summary is read whole so that its text can be checked once its sum matches; other
      // files are only summed.
      why = read_plain_file(file, text, kLargestRecord);
      sum = sum_of_text(text);
    } else {
      why = sum_of_file(file, sum);
    }
    if (!why.empty()) return damaged(file.string() + (is_missing(why) ? " is missing" : ": " + why));
    if (sum.size != l.sum.size)
      return damaged(file.string() + " has " + std::to_string(sum.size) + " bytes; its run wrote " +
                     std::to_string(l.sum.size));
    if (sum.crc != l.sum.crc) return damaged(file.string() + " is not what its run wrote (its CRC-32 differs)");
    if (l.name == kRunSummaryName) {
      // Checked only after size and CRC match, so summary_line gets a line the record vouches for.
      if (std::string problem = summary_problem(text, expected.seed, summary_line); !problem.empty())
        return damaged(dir + "/" + problem);
      has_summary = true;
    }
  }
  if (!has_summary) return damaged(done_file + " lists no " + kRunSummaryName);
  // The build stays empty for a record without the format line.
  return {RunCheck::done, "", build};
}

RunCheck verify_new_run(const fs::path& run_dir, const ExpectedRun& expected) {
  struct stat st {};
  // Only a run.done that is plainly absent means not complete; any other error is left to
  // verify_run to report.
  if (::lstat((run_dir / kRunDoneFile).c_str(), &st) != 0 && errno == ENOENT)
    return {RunCheck::not_complete, run_dir.string() + " is not complete"};
  return verify_run(run_dir, expected);
}

// The unnamed seed is not used; the seed compared comes from the plan.
RunCheck verify_run(const fs::path& run_dir, std::size_t index, uint32_t, std::string* summary_line) {
  // The plan of the folder a caller goes through run by run is read once
  // while it stays the same.
  struct Known {
    std::string folder, plan_text;
    PlannedRuns runs;
  };
  // thread_local, so each thread keeps its own plan; the plan's text is still read on each call
  // and compared whole, so a changed plan is loaded again.
  thread_local std::unique_ptr<Known> known;
  const fs::path sweep_dir = run_dir.parent_path();
  std::string text;
  if (std::string why = read_recorded_plan(sweep_dir, text); !why.empty())
    return {RunCheck::damaged, (sweep_dir / kPlanFile).string() + ": " + why};
  if (!known || known->folder != sweep_dir.string() || known->plan_text != text) {
    std::string why;
    const std::optional<StudyPlan> plan = parse_plan(text, why);
    if (!plan) return {RunCheck::damaged, (sweep_dir / kPlanFile).string() + " is damaged: " + why};
    known = std::make_unique<Known>();
    known->folder = sweep_dir.string();
    known->plan_text = text;
    if (std::string failed = known->runs.load(*plan); !failed.empty()) {
      // Dropped so the next call loads the plan again instead of using one that failed to load.
      known.reset();
      return {RunCheck::damaged, failed};
    }
  }
  // An index past the plan's runs is no run of it.
  if (index >= known->runs.runs())
    return {RunCheck::damaged, run_dir.string() + " is not a run of the plan in " + sweep_dir.string()};
  return verify_run(run_dir, known->runs.run(index), summary_line);
}

}  // namespace kivra::study
