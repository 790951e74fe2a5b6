// kivra-batch: Kivra's simulations without windows.

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <iostream>

#include "app/batch/batch_main.h"
#include "engine/decimal_separator.h"
#include "app/batch/fd_output.h"
#include "settings/settings_file.h"

namespace {

std::filesystem::path executable_dir() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::current_path() : exe.parent_path();
}

// The report reads the detailed tables of a combination's runs at once, a
// file each: as many open files as this user may have (up to 65 536), not
// the 1 024 that a shell gives by default.
void allow_more_open_files() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  const rlim_t wanted = std::min<rlim_t>(limit.rlim_max, 65536);
  if (limit.rlim_cur >= wanted) return;
  limit.rlim_cur = wanted;
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace

int main(int argc, char** argv) {
  // A reader of standard output that goes away (`kivra-batch --cycle-lines |
  // head`) fails the writes (EPIPE) instead of killing the run with its table
  // half written; kivra-batch stops its lines and says so.
  std::signal(SIGPIPE, SIG_IGN);
  allow_more_open_files();
  kivra::batch::BatchEnvironment env;
  env.default_settings = kivra::settings_file_path(executable_dir());
  std::string note;
  env.decimal_separator = kivra::locale_decimal_separator(note);
  if (!note.empty()) std::cerr << "kivra-batch: " << note << "\n";
  env.stderr_is_terminal = ::isatty(STDERR_FILENO) != 0;
  // Standard output through a buffer that keeps the reason of a failed write.
  kivra::batch::FdOutputBuffer stdout_buffer(STDOUT_FILENO);
  std::ostream out(&stdout_buffer);
  std::vector<std::string> args(argv + 1, argv + argc);
  return kivra::batch::batch_main(args, out, std::cerr, env);
}
