#pragma once
// Commands the tests run as a user would: the sqlite3 command-line shell on
// a study's database, Python, R. Arguments are passed as a list, never
// through a shell.

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

namespace kivra::testing {

// A command's exit code and standard output (standard error goes to the test's).
struct Ran {
  int code = -1;
  std::string out;
};

inline Ran run(const std::vector<std::string>& args) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipe_ends[1], 1);
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(pipe_ends[1]);
  Ran ran;
  char buffer[65536];
  for (ssize_t n; (n = ::read(pipe_ends[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    ran.out.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipe_ends[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ran.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return ran;
}

// A query through the sqlite3 command-line shell: fields joined by
// `separator`, NULL as an empty field, one line per row.
inline std::string shell(const std::filesystem::path& database, const std::string& sql, const std::string& separator = "|") {
  const Ran r = run({"sqlite3", "-batch", "-noheader", "-list", "-separator", separator, "-nullvalue", "",
                     database.string(), sql});
  EXPECT_EQ(r.code, 0) << sql;
  return r.out;
}

}  // namespace kivra::testing
