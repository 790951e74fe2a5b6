#pragma once
// Which build of the program is running: made when the program is built, so
// that it never tells of an older source. A result that names its build can
// be traced to the source and the compiler that made it.

#include <optional>
#include <string>

namespace kivra {

// Raised by one whenever a change makes recorded runs come out differently
// (the tables of tests/golden change): seeded runs of builds with the same
// results version give the same tables byte for byte.
inline constexpr int kResultsVersion = 1;

struct BuildIdentity {
  std::string version;     // the program's version, "1.0"
  std::string commit;      // the source's git commit (40 hex digits); empty when unknown
  bool modified = false;   // the source differed from that commit (edited or added files)
  std::string source_note; // why the commit is unknown ("the source is not a git checkout")
  std::string compiler;    // "GNU 12.2.0"
  std::string build_type;  // "Release", "Debug", ...
  std::string flags;       // the compiler flags every file was built with
  int results_version = kResultsVersion;
};

// This program's build.
const BuildIdentity& build_identity();

// The identity as lines of text, each a name and a value ("results version 1",
// "commit 15fd… (modified)", "compiler GNU 12.2.0", "build Release",
// "flags -O3 …"), for --version and the About box.
std::string build_identity_text(const BuildIdentity& identity = build_identity());

// The identity on one line, for the records that keep one line for it (a
// study's plan, each run.done, a single run's run.record, a checkpoint):
// "PROGRAM 1.0, results version 1, commit 15fd… (modified), GNU 12.2.0,
// Release, flags -O3 -DNDEBUG".
std::string build_identity_line(const std::string& program_name, const BuildIdentity& identity = build_identity());

// The results version that a recorded identity line names; nothing for the
// line of a build that recorded none ("kivra-batch 1.0").
std::optional<int> results_version_of(const std::string& line);

// What --version prints: "kivra-batch 1.0" and the identity's lines.
std::string program_version_text(const std::string& program_name);

}  // namespace kivra
