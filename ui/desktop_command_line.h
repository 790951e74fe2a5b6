#pragma once
// The desktop program's few arguments: a saved run to continue (what a double
// click on a .checkpoint file in a file manager gives), --help and --version.
// Qt's own arguments (-platform, -style, ...) are taken out by the
// application before the file is looked for.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kivra::ui {

struct DesktopCommandLine {
  enum class Action {
    open_windows,   // start the windows, and continue `file` when one is given
    print_help,     // print `text` and end (needs no display)
    print_version,  // print `text` and end (needs no display)
    refuse,         // print `text` on standard error and end with exit code 2
    write_report,   // write the report of the study folder `report_folder`, as kivra-batch --report, and end
  };
  Action action = Action::open_windows;
  std::string file;  // a saved run to continue once the windows are up; empty: none
  std::string text;  // what is printed (help, version, refusal)
  // --open-run DIR/run_NNNN [--cycle C] [--replay-folder OUT]: a run of a
  // study replayed to cycle C (nothing: its last) into OUT (empty: a new
  // temporary folder), then shown in the windows.
  std::string open_run;
  std::optional<int32_t> cycle;
  std::string replay_folder;
  // --write-report DIR: the study window starts the program again with it, so
  // that the report's charts are drawn in a process of their own, with the
  // fonts and resolution kivra-batch draws with, while the windows go on.
  std::string report_folder;
};

// Reads the arguments after the program's name. --help (-h) and --version
// wherever they stand win over everything else; "--" ends the options, so a
// file whose name starts with "-" can be given after it.
DesktopCommandLine read_desktop_command_line(const std::vector<std::string>& args);

}  // namespace kivra::ui
