/*
 * Turns the program's arguments into one action and its values, in two passes. The first pass
 * looks only for help and version up to a "--" and returns at once, so either wins even over a
 * later bad option. The second pass reads the options that take a value and at most one file,
 * refusing at the first fault. The checks after it refuse options that do not go together, and a
 * report folder turns the action into writing the report.
 */
#include "ui/desktop_command_line.h"

#include <charconv>

#include "engine/build_identity.h"

namespace kivra::ui {

namespace {

const char* const kHelp =
    "Usage: kivra [FILE]\n"
    "Kivra: agents on a grid world evolve cooperation, norms and metanorms in the\n"
    "Prisoner's Dilemma and a Collective Action game; watch a run and save its tables.\n"
    "\n"
    "  FILE           a saved run (Program > Save Run...) to continue: every window\n"
    "                 shows it as it stood, and Run goes on with it; or a study\n"
    "                 file (NAME.kivrastudy) to open in the study dialog\n"
    "  --open-run DIR/run_NNNN  replay a run of a study from its seed and settings,\n"
    "                 without windows, to its last cycle, then show it paused\n"
    "  --cycle C      ... to cycle C instead\n"
    "  --replay-folder OUT  where the replay writes its tables (default: a new\n"
    "                 temporary folder); never the study's folder\n"
    "  --write-report DIR  write the report of a study folder without windows, as\n"
    "                 kivra-batch --report DIR does (what the study window runs)\n"
    "  -h, --help     print this help and exit\n"
    "  --version      print the program's version and build, and exit\n"
    "\n"
    "Runs without windows, sweeps and reports: kivra-batch --help.\n";

// Every refusal reads "kivra: WHY; kivra --help lists the options", ending with a newline.
DesktopCommandLine refusal(const std::string& why) {
  return {DesktopCommandLine::Action::refuse, "", "kivra: " + why + "; kivra --help lists the options\n"};
}

}  // namespace

DesktopCommandLine read_desktop_command_line(const std::vector<std::string>& args) {
  bool options_end = false;
  for (const std::string& a : args) {
    // Once "--" is seen, later arguments are names, so "kivra -- --help" reaches the second pass
    // with "--help" as its file.
    if (a == "--") options_end = true;
    if (options_end) continue;
    if (a == "-h" || a == "--help") return {DesktopCommandLine::Action::print_help, "", kHelp};
    if (a == "--version") return {DesktopCommandLine::Action::print_version, "", program_version_text("kivra")};
  }
  DesktopCommandLine command;
  options_end = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!options_end && (a == "--open-run" || a == "--cycle" || a == "--replay-folder" || a == "--write-report")) {
      // A missing value, or an empty one, refuses the whole command line.
      if (i + 1 >= args.size() || args[i + 1].empty()) return refusal(a + " needs a value");
      const std::string& value = args[++i];
      if (a == "--open-run") {
        command.open_run = value;
      } else if (a == "--write-report") {
        command.report_folder = value;
      } else if (a == "--replay-folder") {
        command.replay_folder = value;
      } else {
        int32_t c = 0;
        // The number must fill the whole value and be at least 1: "12" gives 12, while "12x", "0",
        // "-3" and a value beyond int32_t are refused.
        const auto r = std::from_chars(value.data(), value.data() + value.size(), c);
        if (r.ec != std::errc() || r.ptr != value.data() + value.size() || c < 1)
          return refusal("--cycle expects a cycle of 1 or more, got '" + value + "'");
        command.cycle = c;
      }
    } else if (!options_end && a == "--") {
      options_end = true;
    } else if (!options_end && a.size() > 1 && a[0] == '-') {
      return refusal("unknown option '" + a + "'");
    } else if (!command.file.empty()) {
      return refusal("one file at a time, got '" + command.file + "' and '" + a + "'");
    } else if (a.empty()) {
      return refusal("an empty file name");
    } else {
      command.file = a;
    }
  }
  // These checks follow the loop, so the options may stand in any order: "--cycle 5 --open-run D"
  // is accepted.
  if (command.open_run.empty() && (command.cycle || !command.replay_folder.empty()))
    return refusal("--cycle and --replay-folder go with --open-run");
  if (!command.open_run.empty() && !command.file.empty())
    return refusal("--open-run opens a run of a study; give no file beside it");
  // A cycle or replay folder without a run was refused above, so a report goes with no other
  // argument at all.
  if (!command.report_folder.empty()) {
    if (!command.file.empty() || !command.open_run.empty())
      return refusal("--write-report writes a report and opens no window; give nothing beside it");
    command.action = DesktopCommandLine::Action::write_report;
  }
  return command;
}

}  // namespace kivra::ui
