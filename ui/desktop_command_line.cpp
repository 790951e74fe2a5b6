#include "ui/desktop_command_line.h"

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
    "  -h, --help     print this help and exit\n"
    "  --version      print the program's version and build, and exit\n"
    "\n"
    "Runs without windows, sweeps and reports: kivra-batch --help.\n";

DesktopCommandLine refusal(const std::string& why) {
  return {DesktopCommandLine::Action::refuse, "", "kivra: " + why + "; kivra --help lists the options\n"};
}

}  // namespace

DesktopCommandLine read_desktop_command_line(const std::vector<std::string>& args) {
  bool options_end = false;
  for (const std::string& a : args) {
    if (a == "--") options_end = true;
    if (options_end) continue;
    if (a == "-h" || a == "--help") return {DesktopCommandLine::Action::print_help, "", kHelp};
    if (a == "--version") return {DesktopCommandLine::Action::print_version, "", program_version_text("kivra")};
  }
  DesktopCommandLine command;
  options_end = false;
  for (const std::string& a : args) {
    if (!options_end && a == "--") {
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
  return command;
}

}  // namespace kivra::ui
