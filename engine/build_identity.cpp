#include "engine/build_identity.h"

// Written by the build (cmake/write_build_identity.cmake) into the build folder.
#include "build_identity_values.h"

namespace kivra {

const BuildIdentity& build_identity() {
  static const BuildIdentity identity{build_values::kVersion,  build_values::kCommit,    build_values::kModified,
                                      build_values::kSourceNote, build_values::kCompiler, build_values::kBuildType,
                                      build_values::kFlags,      kResultsVersion};
  return identity;
}

std::string build_identity_text(const BuildIdentity& identity) {
  std::string source;
  if (identity.commit.empty())
    source = "commit unknown (" + identity.source_note + ")";
  else
    source = "commit " + identity.commit + (identity.modified ? " (modified)" : "");
  return "results version " + std::to_string(identity.results_version) + "\n" + source + "\ncompiler " +
         identity.compiler + "\nbuild " + identity.build_type + "\nflags " + identity.flags + "\n";
}

std::string program_version_text(const std::string& program_name) {
  return program_name + " " + build_identity().version + "\n" + build_identity_text();
}

}  // namespace kivra
