/*
 * Gets a folder ready for a sweep of a given plan and judges what it already holds.
 * ready_sweep_folder makes the folder and refuses one holding entries no sweep wrote. It then
 * takes the folder's lock, records the plan or checks it against the recorded one, and refuses
 * entries of the wrong kind at the sweep's own names. Last, it removes leftover temporaries and
 * rewrites the runs table when it differs. The plan is read once before the lock and again after
 * it, since another process may record one in between.
 */
#include "study/study_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <system_error>
#include <vector>

#include "study/study_database.h"
#include "study/study_plan.h"
#include "engine/file_reading.h"
#include "engine/run_summary.h"

namespace kivra::study {

namespace fs = std::filesystem;

namespace {

// 32 << 20 bytes, that is 33554432, the largest plan text read back.
constexpr std::size_t kLargestPlan = std::size_t{32} << 20;

std::string folder_error(const fs::path& dir, int error) { return dir.string() + ": " + std::strerror(error); }

}  // namespace

std::string read_recorded_plan(const fs::path& dir, std::string& text) {
  return read_plain_file(dir / kPlanFile, text, kLargestPlan);
}

FileLock::Result lock_sweep_folder(const fs::path& dir, FileLock& lock, const WaitingForLock& waiting,
                                   const StopRequest* stop, std::string& why) {
  return take_lock_or_wait(dir / kFolderLockFile, "", lock, waiting, stop, why);
}

namespace {

// A few names say enough; a folder of thousands of strangers needs no list.
std::string some_names(std::vector<std::string> names) {
  // Sorting makes the named ones the alphabetically first; five names a..e give "a, b, c and 2
  // more", and no names give "".
  std::sort(names.begin(), names.end());
  constexpr std::size_t kNamed = 3;
  std::string text;
  for (std::size_t i = 0; i < names.size() && i < kNamed; ++i) text += (i ? ", " : "") + names[i];
  if (names.size() > kNamed) text += " and " + std::to_string(names.size() - kNamed) + " more";
  return text;
}

std::string kind_of(const struct stat& st) {
  // Entries are examined with AT_SYMLINK_NOFOLLOW, so a link shows its own mode and must be tested
  // before folder or file.
  if (S_ISLNK(st.st_mode)) return "a symbolic link";
  if (S_ISDIR(st.st_mode)) return "a folder";
  if (S_ISREG(st.st_mode)) return "a file";
  return "a special file";
}

// What the sweep keeps at a name, and whether as a folder; nothing for a
// name the sweep does not use.
struct Place {
  std::string what;
  bool folder;
};
// Run folders belong to the sweep only for indices from 0 up to runs - 1, so a run folder beyond
// the plan counts as a name the sweep does not use.
std::optional<Place> sweep_place(const std::string& name, std::size_t runs) {
  if (name == kPlanFile) return Place{"its plan", false};
  if (name == kRunsTableFile) return Place{"the table of its runs", false};
  if (name == kRunSummaryName) return Place{"its summary", false};
  if (name == kReportPage) return Place{"its report", false};
  if (name == kStudyDatabaseName) return Place{"its database", false};
  if (name == kFolderLockFile) return Place{"its lock", false};
  if (name == kReportFolder) return Place{"its report's tables", true};
  const long long index = run_index_of_folder(name);
  if (index >= 0 && static_cast<std::size_t>(index) < runs) return Place{"run " + std::to_string(index), true};
  return std::nullopt;
}

}  // namespace

// Names every entry but ".", "..", temporaries and a regular lock file; entries that vanish before
// fstatat are skipped, and a folder that cannot be opened gives "", the same as an empty one.
std::string foreign_entries(const fs::path& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return "";
  std::vector<std::string> foreign;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == ".." || is_temporary_name(name)) continue;
    struct stat st {};
    if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    // The lock is taken before the plan is written, so a folder holding only a regular lock file
    // still counts as empty.
    if (name == kFolderLockFile && S_ISREG(st.st_mode)) continue;
    foreign.push_back(name + (S_ISLNK(st.st_mode) ? " (a symbolic link)" : ""));
  }
  ::closedir(d);
  return some_names(std::move(foreign));
}

Strangers strangers_in_sweep_folder(const fs::path& dir, std::size_t runs) {
  Strangers found;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return found;
  std::vector<std::string> in_the_way, left_alone;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == ".." || is_temporary_name(name)) continue;
    struct stat st {};
    if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    // A name the sweep does not use is left alone; one it uses is in the way only when its kind is
    // wrong, such as a file where a run folder belongs.
    const std::optional<Place> place = sweep_place(name, runs);
    if (!place) {
      left_alone.push_back(name);
    } else if (place->folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) {
      in_the_way.push_back(name + ", " + kind_of(st) + " where the sweep keeps " + place->what);
    }
  }
  ::closedir(d);
  // Of several entries in the way, only the alphabetically first is reported.
  std::sort(in_the_way.begin(), in_the_way.end());
  if (!in_the_way.empty()) found.in_the_way = in_the_way.front();
  found.left_alone_count = left_alone.size();
  found.left_alone = some_names(std::move(left_alone));
  return found;
}

std::string left_alone_note(const fs::path& dir, const Strangers& strangers) {
  // No left-alone entries give no note; the wording follows the count, one or more.
  if (strangers.left_alone_count == 0) return "";
  return dir.string() + " also holds " + strangers.left_alone + ", which the sweep did not write; " +
         (strangers.left_alone_count == 1 ? "it is left as it is" : "they are left as they are");
}

// Gives "" when the table holds exactly the plan's header and one line per run, else the first
// difference found, with 1-based line numbers.
std::string runs_table_difference(const fs::path& dir, const RunPlan& runs) {
  const fs::path path = dir / kRunsTableFile;
  ReadableFile file(path, false);
  switch (file.opened().problem) {
    case FileProblem::none: break;
    case FileProblem::missing: return "it is missing";
    case FileProblem::folder:
    case FileProblem::not_regular: return "it is not a regular file";
    default: return std::strerror(file.opened().error);
  }
  // The descriptor passes to fdopen; if fdopen fails it is closed here, otherwise fclose closes
  // it.
  const int fd = file.release();
  std::FILE* f = ::fdopen(fd, "rb");
  if (!f) {
    ::close(fd);
    return std::strerror(errno);
  }
  std::string difference;
  char* line = nullptr;
  std::size_t capacity = 0;
  for (std::size_t i = 0; i <= runs.runs() && difference.empty(); ++i) {
    const std::string want = i == 0 ? runs.table_header() : runs.table_line(i - 1);
    // A short file ends getline with n < 0, which counts as a difference; the wanted text drops
    // its final character, the newline, in the message.
    const ssize_t n = ::getline(&line, &capacity, f);
    if (n < 0 || want.compare(0, std::string::npos, line, static_cast<std::size_t>(n)) != 0)
      difference = "line " + std::to_string(i + 1) + " is not \"" + want.substr(0, want.size() - 1) + "\"";
  }
  // One more line after the last run is still a difference.
  if (difference.empty() && ::getline(&line, &capacity, f) >= 0)
    difference = "it lists more than the plan's " + std::to_string(runs.runs()) + " runs";
  std::free(line);
  std::fclose(f);
  return difference;
}

FolderReady ready_sweep_folder(const fs::path& dir, const std::string& plan_text, const RunPlan& runs,
                               const WaitingForLock& waiting, const StopRequest* stop) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return {FolderReady::failed, dir.string() + ": " + ec.message(), ""};
  struct stat st {};
  // stat follows links, so a link to a folder is accepted as the folder.
  if (::stat(dir.c_str(), &st) != 0) return {FolderReady::failed, folder_error(dir, errno), ""};
  if (!S_ISDIR(st.st_mode)) return {FolderReady::failed, folder_error(dir, ENOTDIR), ""};

  // A folder that no sweep wrote is left untouched: not even the lock is
  // made there.
  std::string recorded;
  std::string why = read_recorded_plan(dir, recorded);
  if (!why.empty() && !is_missing(why)) return {FolderReady::failed, (dir / kPlanFile).string() + ": " + why, ""};
  // Another process may record its plan while the folder is listed: its
  // files come after its plan, so a plan there now means they are its.
  if (is_missing(why))
    if (const std::string f = foreign_entries(dir); !f.empty() && is_missing(read_recorded_plan(dir, recorded)))
      return {FolderReady::refused, dir.string() + " holds " + f + ", which no sweep wrote; a sweep starts in an empty folder", ""};

  FileLock lock;
  if (lock_sweep_folder(dir, lock, waiting, stop, why) == FileLock::Result::failed) return {FolderReady::failed, why, ""};
  why = read_recorded_plan(dir, recorded);  // another process may have recorded one meanwhile
  if (is_missing(why)) {
    // Checked again under the lock, since the folder may have changed while waiting.
    if (const std::string f = foreign_entries(dir); !f.empty())
      return {FolderReady::refused, dir.string() + " holds " + f + ", which no sweep wrote; a sweep starts in an empty folder", ""};
    // The plan is written only into a folder with no plan and nothing foreign, and atomically.
    if (std::string failed = write_file_atomically(dir / kPlanFile, plan_text); !failed.empty())
      return {FolderReady::failed, failed, ""};
  } else if (!why.empty()) {
    return {FolderReady::failed, (dir / kPlanFile).string() + ": " + why, ""};
  } else if (const std::string difference = first_plan_difference(recorded, plan_text); !difference.empty()) {
    return {FolderReady::refused,
            dir.string() + " holds a sweep with another plan (" + kPlanFile + "): " + difference +
                "; nothing was changed",
            ""};
  }
  // Checked only once the plan is settled, since which run folders belong to the sweep depends on
  // its runs.
  const Strangers strangers = strangers_in_sweep_folder(dir, runs.runs());
  if (!strangers.in_the_way.empty())
    return {FolderReady::refused,
            dir.string() + " holds " + strangers.in_the_way +
                "; move it away and start the sweep again; nothing was changed",
            ""};

  // Temporaries are removed only while the lock is held.
  if (std::string failed = remove_leftover_temporaries(dir); !failed.empty()) return {FolderReady::failed, failed, ""};
  // The table is rewritten whole, missing or differing alike, and left untouched when it already
  // matches.
  if (!runs_table_difference(dir, runs).empty()) {
    AtomicFile table(dir / kRunsTableFile);
    table.add(runs.table_header());
    for (std::size_t i = 0; i < runs.runs(); ++i) table.add(runs.table_line(i));
    if (std::string failed = table.commit(); !failed.empty()) return {FolderReady::failed, failed, ""};
  }
  // A ready folder may still carry a note naming the entries the sweep leaves alone.
  return {FolderReady::ready, "", left_alone_note(dir, strangers)};
}

}  // namespace kivra::study
