#pragma once
// kivra-batch as a function of its arguments, so that tests can run it.

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace kivra::batch {

struct BatchEnvironment {
  std::filesystem::path default_settings;  // the desktop program's settings file
  char decimal_separator = '.';            // the user's locale's
  bool stderr_is_terminal = false;         // progress is shown only on a terminal
};

// Exit codes: 0 done; 2 the command line or the parameters were refused and
// nothing was written; 1 an input/output error (the file and the reason on err).
int batch_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
               const BatchEnvironment& env);

}  // namespace kivra::batch
