# Writes the build identity header OUTPUT: the program's version, the commit
# of the source and whether the tree differed from it, the compiler, the build
# type and the flags. Run at every build (cmake -P), so that the identity
# never tells of an older source; the header is rewritten only when what it
# says changed, so that an unchanged tree rebuilds nothing.
#
# Inputs (-D): SOURCE_DIR, OUTPUT, VERSION, COMPILER, BUILD_TYPE, FLAGS and
# GIT_EXECUTABLE (empty when git was not found).

set(commit "")
set(modified "false")
set(source_note "")
if(NOT GIT_EXECUTABLE)
  set(source_note "git was not found when this program was built")
else()
  # A source unpacked from an archive inside some other checkout (a home
  # folder kept in git, say) must not take that checkout's commit.
  execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" rev-parse --show-toplevel
                  OUTPUT_VARIABLE top RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  set(same_top FALSE)
  if(NOT failed)
    file(REAL_PATH "${top}" top)
    file(REAL_PATH "${SOURCE_DIR}" source)
    if(top STREQUAL source)
      set(same_top TRUE)
    endif()
  endif()
  if(NOT same_top)
    set(source_note "the source is not a git checkout")
  else()
    execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" rev-parse --verify HEAD
                    OUTPUT_VARIABLE commit RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(failed)
      set(commit "")
      set(source_note "the git checkout has no commit yet")
    else()
      # Untracked files count: the build picks up every source file of a folder.
      # --no-optional-locks: a build never holds the index against a commit.
      execute_process(COMMAND "${GIT_EXECUTABLE}" --no-optional-locks -C "${SOURCE_DIR}" status --porcelain
                      OUTPUT_VARIABLE changes RESULT_VARIABLE failed ERROR_QUIET)
      if(failed OR NOT changes STREQUAL "")
        set(modified "true")
      endif()
    endif()
  endif()
endif()

function(cxx_string out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  string(REGEX REPLACE "[ \t\r\n]+" " " text "${text}")
  string(STRIP "${text}" text)
  set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

cxx_string(version_text "${VERSION}")
cxx_string(commit_text "${commit}")
cxx_string(note_text "${source_note}")
cxx_string(compiler_text "${COMPILER}")
cxx_string(build_type_text "${BUILD_TYPE}")
cxx_string(flags_text "${FLAGS}")

file(CONFIGURE OUTPUT "${OUTPUT}" @ONLY CONTENT [[
// Written at every build by cmake/write_build_identity.cmake; do not edit.
#pragma once

namespace kivra::build_values {
inline constexpr const char* kVersion = @version_text@;
inline constexpr const char* kCommit = @commit_text@;
inline constexpr bool kModified = @modified@;
inline constexpr const char* kSourceNote = @note_text@;
inline constexpr const char* kCompiler = @compiler_text@;
inline constexpr const char* kBuildType = @build_type_text@;
inline constexpr const char* kFlags = @flags_text@;
}  // namespace kivra::build_values
]])
