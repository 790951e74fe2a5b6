// kivra-batch: Kivra's simulations without windows.

#include <unistd.h>

#include <csignal>
#include <iostream>

#include "app/batch/batch_main.h"
#include "app/batch/decimal_separator.h"
#include "app/batch/fd_output.h"
#include "settings/settings_file.h"

namespace {

std::filesystem::path executable_dir() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::current_path() : exe.parent_path();
}

}  // namespace

int main(int argc, char** argv) {
  // A reader of standard output that goes away (`kivra-batch --cycle-lines |
  // head`) fails the writes (EPIPE) instead of killing the run with its table
  // half written; kivra-batch stops its lines and says so.
  std::signal(SIGPIPE, SIG_IGN);
  kivra::batch::BatchEnvironment env;
  env.default_settings = kivra::settings_file_path(executable_dir());
  std::string note;
  env.decimal_separator = kivra::batch::locale_decimal_separator(note);
  if (!note.empty()) std::cerr << "kivra-batch: " << note << "\n";
  env.stderr_is_terminal = ::isatty(STDERR_FILENO) != 0;
  // Standard output through a buffer that keeps the reason of a failed write.
  kivra::batch::FdOutputBuffer stdout_buffer(STDOUT_FILENO);
  std::ostream out(&stdout_buffer);
  std::vector<std::string> args(argv + 1, argv + argc);
  return kivra::batch::batch_main(args, out, std::cerr, env);
}
