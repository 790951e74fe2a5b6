/*
 * Assembles the program's build identity from values generated by the build and renders it as
 * text. build_identity holds one shared instance made on first use. build_identity_text and
 * build_identity_line give the multi-line and one-line forms, and results_version_of reads the
 * results version back out of a recorded one-line form.
 */
#include "engine/build_identity.h"

// Written by the build (cmake/write_build_identity.cmake) into the build folder.
#include "build_identity_values.h"

#include <cstdlib>

namespace kivra {

const BuildIdentity& build_identity() {
  static const BuildIdentity identity{build_values::kVersion,  build_values::kCommit,    build_values::kModified,
                                      build_values::kSourceNote, build_values::kCompiler, build_values::kBuildType,
                                      build_values::kFlags,      kResultsVersion};
  return identity;
}

namespace {

constexpr const char* kResultsVersionName = "results version ";

// Without a commit the source note tells why; the modified flag is shown only beside a known
// commit.
std::string source_text(const BuildIdentity& identity) {
  if (identity.commit.empty()) return "commit unknown (" + identity.source_note + ")";
  return "commit " + identity.commit + (identity.modified ? " (modified)" : "");
}

}  // namespace

std::string build_identity_text(const BuildIdentity& identity) {
  return kResultsVersionName + std::to_string(identity.results_version) + "\n" + source_text(identity) +
         "\ncompiler " + identity.compiler + "\nbuild " + identity.build_type + "\nflags " + identity.flags + "\n";
}

// For example "kivra-batch 1.0, results version 1, commit …", from which results_version_of reads
// 1.
std::string build_identity_line(const std::string& program_name, const BuildIdentity& identity) {
  return program_name + " " + identity.version + ", " + kResultsVersionName + std::to_string(identity.results_version) +
         ", " + source_text(identity) + ", " + identity.compiler + ", " + identity.build_type + ", flags " +
         identity.flags;
}

std::optional<int> results_version_of(const std::string& line) {
  // The program's name and version come first, so the first mention is the field's.
  const std::string field = std::string(", ") + kResultsVersionName;
  const auto at = line.find(field);
  if (at == std::string::npos) return std::nullopt;
  const char* digits = line.c_str() + at + field.size();
  char* end = nullptr;
  const long version = std::strtol(digits, &end, 10);
  // Accepts a number in 0..1000000 ending at a comma or at the end of the line, so ", results
  // version 12x" is refused; strtol also skips leading spaces and takes a sign.
  if (end == digits || version < 0 || version > 1000000 || (*end != ',' && *end != '\0')) return std::nullopt;
  return static_cast<int>(version);
}

std::string program_version_text(const std::string& program_name) {
  // The name and version line, followed by this build's identity lines.
  return program_name + " " + build_identity().version + "\n" + build_identity_text();
}

}  // namespace kivra
