/*
 * Writes and reads run.record as lines: a fixed first line, the build, the definition's lines, a
 * state line, then a final newline. The writer builds the whole text and hands it to
 * write_file_atomically. The reader checks the same layout back and fills the record only after
 * the header has passed.
 */
#include "app/batch/run_record.h"

#include "app/batch/folder_files.h"
#include "app/batch/run_definition.h"
#include "app/batch/text_fields.h"

namespace kivra::batch {

namespace {

constexpr const char* kFirstLine = "kivra-batch run";
constexpr const char* kStarted = "state\tstarted";
constexpr const char* kEnded = "state\tended after cycle ";
// A record longer than 1 MiB (1 << 20 bytes) is not read.
constexpr std::size_t kLargestRecord = std::size_t{1} << 20;

}  // namespace

std::string write_run_record(const std::filesystem::path& dir, const SingleRunRecord& record) {
  std::string text = std::string(kFirstLine) + "\n";
  text += "build\t" + batch_build() + "\n";
  text += record.definition;
  // The state line gets no newline of its own; the one added below ends the file.
  text += record.ended_after_cycle ? kEnded + std::to_string(*record.ended_after_cycle) : std::string(kStarted);
  return write_file_atomically(dir / kRunRecordFile, text + "\n");
}

std::string read_run_record(const std::filesystem::path& dir, SingleRunRecord& record) {
  const std::filesystem::path file = dir / kRunRecordFile;
  std::string text;
  if (std::string why = read_plain_file(file, text, kLargestRecord); !why.empty())
    return is_missing(why) ? why : file.string() + ": " + why;
  const std::vector<std::string> lines = split_text(text, '\n');
  const auto damaged = [&] { return file.string() + " is damaged"; };
  // The text must end in a newline, which leaves an empty last element; four lines is the least a
  // record needs (first line, build, state, empty).
  if (lines.size() < 4 || lines[0] != kFirstLine || lines[1].rfind("build\t", 0) != 0 || lines.back() != "")
    return damaged();
  record = {};
  std::size_t i = 2;
  // Definition lines are taken while the state line and the empty last line still follow them.
  for (; i + 2 < lines.size() && is_definition_line(lines[i]); ++i) record.definition += lines[i] + "\n";
  const std::string& state = lines[i];
  // The state must be second to last: with two definition lines, i = 4 and there are 6 lines.
  if (i + 2 != lines.size() || record.definition.empty()) return damaged();
  if (state.rfind(kEnded, 0) == 0) {
    // std::atoi reads the cycle from the digits after the prefix.
    record.ended_after_cycle = std::atoi(state.c_str() + std::string(kEnded).size());
  } else if (state != kStarted) {
    return damaged();
  }
  return "";
}

}  // namespace kivra::batch
