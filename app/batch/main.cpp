// kivra-batch: Kivra's simulations without windows.

#include <unistd.h>

#include <clocale>
#include <iostream>

#include "app/batch/batch_main.h"
#include "settings/settings_file.h"

namespace {

// The decimal separator of the user's locale; the process itself keeps the
// "C" locale so that nothing else is written differently.
char locale_decimal_separator() {
  char separator = '.';
  if (std::setlocale(LC_NUMERIC, "")) {
    const char* point = std::localeconv()->decimal_point;
    if (point && point[0]) separator = point[0];
  }
  std::setlocale(LC_NUMERIC, "C");
  return separator;
}

std::filesystem::path executable_dir() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::current_path() : exe.parent_path();
}

}  // namespace

int main(int argc, char** argv) {
  kivra::batch::BatchEnvironment env;
  env.default_settings = kivra::settings_file_path(executable_dir());
  env.decimal_separator = locale_decimal_separator();
  env.stderr_is_terminal = ::isatty(STDERR_FILENO) != 0;
  std::vector<std::string> args(argv + 1, argv + argc);
  return kivra::batch::batch_main(args, std::cout, std::cerr, env);
}
