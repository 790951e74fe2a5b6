#pragma once
// What the tests of sweep folders share: a temporary folder with a small
// settings file, kivra-batch run in this process (batch_main) or as the built
// program in a process of its own (for kills, locks and locales), and the
// files of a folder compared byte for byte.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/batch/batch_main.h"
#include "small_run.h"
#include "temp_folder.h"

namespace kivra::testing {

namespace fs = std::filesystem;

using Args = std::vector<std::string>;

// The arguments followed by more.
inline Args with(Args args, const Args& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

inline long count_lines(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

// Whether a file is the study's database, which is derived from the run
// folders (and records which build wrote it): comparisons of whole folders
// leave it out.
inline bool is_study_database(const fs::path& file) { return file.filename() == "study.sqlite"; }

// Every entry under a folder by its relative path: a file's content, a
// folder as "<folder>", a link as "-> target"; the study's database left out.
inline std::map<std::string, std::string> tree_of(const fs::path& dir) {
  std::map<std::string, std::string> tree;
  if (!fs::exists(dir)) return tree;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (is_study_database(e.path())) continue;
    const std::string name = fs::relative(e.path(), dir).string();
    if (e.is_symlink())
      tree[name] = "-> " + fs::read_symlink(e.path()).string();
    else if (e.is_directory())
      tree[name] = "<folder>";
    else
      tree[name] = read_file(e.path());
  }
  return tree;
}

// What differs between a study's folder made from the windows and the one
// kivra-batch made of the same study: the names one holds alone and the files
// whose contents differ, a line each, nothing when they are the same. The
// window's report is left out (kivra-batch was not asked for one).
inline std::string study_folder_differences(const fs::path& from_windows, const fs::path& from_batch) {
  auto windows = tree_of(from_windows);
  std::erase_if(windows, [](const auto& file) { return file.first.rfind("report", 0) == 0; });
  const auto batch = tree_of(from_batch);
  std::string differences;
  for (const auto& [name, content] : windows)
    if (!batch.count(name))
      differences += "only from the windows: " + name + "\n";
    else if (batch.at(name) != content)
      differences += "differs: " + name + "\n";
  for (const auto& [name, content] : batch)
    if (!windows.count(name)) differences += "only from kivra-batch: " + name + "\n";
  return differences;
}

struct Outcome {
  int code = -1;  // exit code; 128 + signal when killed
  std::string out, err;
};

// The built kivra-batch in a process of its own; its standard output and
// error go to files in `logs` (standard output to `stdout_file` if given).
// `address_space` (bytes, 0: no limit) limits the memory it can map.
class Program {
 public:
  Program(const std::vector<std::string>& args, const fs::path& logs, const std::vector<std::string>& env = {},
          const fs::path& stdout_file = {}, rlim_t address_space = 0) {
    static int started = 0;
    const std::string tag = std::to_string(::getpid()) + "-" + std::to_string(++started);
    out_ = stdout_file.empty() ? logs / ("out-" + tag + ".txt") : stdout_file;
    err_ = logs / ("err-" + tag + ".txt");
    pid_ = ::fork();
    if (pid_ == 0) {
      const int o = ::open(out_.c_str(), O_WRONLY | O_CREAT | (stdout_file.empty() ? O_TRUNC : 0), 0644);
      const int e = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(o, 1);
      ::dup2(e, 2);
      for (const std::string& v : env) ::putenv(const_cast<char*>(v.c_str()));
      if (address_space) {
        const rlimit limit{address_space, address_space};
        ::setrlimit(RLIMIT_AS, &limit);
      }
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(KIVRA_BATCH_PROGRAM));
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(KIVRA_BATCH_PROGRAM, argv.data());
      ::_exit(127);
    }
  }
  ~Program() {
    if (pid_ > 0 && !waited_) {
      if (!ended_) ::kill(pid_, SIGKILL);
      finish();
    }
  }
  pid_t pid() const { return pid_; }
  // Whether the program has ended (it is then waited for by finish()).
  bool has_ended() {
    if (ended_) return true;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
    ended_ = true;
    status_ = status;
    return true;
  }
  std::string err_so_far() const { return read_file(err_); }
  void kill(int signal = SIGKILL) { ::kill(pid_, signal); }

  Outcome finish() {
    int status = status_;
    if (!ended_) ::waitpid(pid_, &status, 0);
    return ended(status);
  }
  // The outcome if the program ends within `seconds`; else it is killed and
  // nothing comes back.
  std::optional<Outcome> finish_within(double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
      if (has_ended()) return finish();
      if (std::chrono::steady_clock::now() > end) {
        kill(SIGKILL);
        finish();
        return std::nullopt;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

 private:
  Outcome ended(int status) {
    waited_ = true;
    Outcome o;
    o.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (out_.parent_path() != "/dev") o.out = read_file(out_);
    o.err = read_file(err_);
    return o;
  }

  pid_t pid_ = -1;
  bool waited_ = false;
  bool ended_ = false;
  int status_ = 0;
  fs::path out_, err_;
};

// The built kivra-batch with its standard output (its cycle lines) in a pipe
// of one page that the test reads, and its standard error in `err_file`:
// once the test stops reading, the run gets at most a page of lines ahead
// before it waits, so that a signal falls where the test wants it, whatever
// the speed of the machine.
class PipedProgram {
 public:
  PipedProgram(const Args& args, const fs::path& err_file) {
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) ADD_FAILURE() << "pipe: " << std::strerror(errno);
    EXPECT_GE(::fcntl(pipe_fds[0], F_SETPIPE_SZ, 4096), 4096);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(pipe_fds[1], 1);
      const int e = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(e, 2);
      std::vector<char*> argv{const_cast<char*>("kivra-batch")};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(KIVRA_BATCH_PROGRAM, argv.data());
      ::_exit(127);
    }
    ::close(pipe_fds[1]);
    lines_ = pipe_fds[0];
  }
  ~PipedProgram() {
    close_lines();
    if (pid_ > 0 && !waited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  PipedProgram(const PipedProgram&) = delete;
  PipedProgram& operator=(const PipedProgram&) = delete;

  // Reads cycle lines until that of `cycle` or a later one; the cycle read,
  // or 0 when the run ended first.
  int read_until_cycle(int cycle) {
    for (;;) {
      const std::size_t end = pending_.find('\n');
      if (end != std::string::npos) {
        const std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        if (line.rfind("cycle ", 0) == 0) {
          const int seen = std::atoi(line.c_str() + 6);
          if (first_cycle_ == 0) first_cycle_ = seen;
          if (seen >= cycle) return seen;
        }
        continue;
      }
      char buffer[512];
      const ssize_t n = lines_ < 0 ? 0 : ::read(lines_, buffer, sizeof buffer);
      if (n <= 0) return 0;
      pending_.append(buffer, static_cast<std::size_t>(n));
    }
  }
  // The first cycle line read: the first cycle this process played.
  int first_cycle() {
    if (first_cycle_ == 0) read_until_cycle(0);
    return first_cycle_;
  }
  // The reader goes away, as `head` does once it has its lines.
  void close_lines() {
    if (lines_ >= 0) ::close(lines_);
    lines_ = -1;
  }
  pid_t pid() const { return pid_; }
  void signal(int sig) { ::kill(pid_, sig); }
  // Reads the rest of the lines and waits for the end: the exit code, or 128
  // + the signal that ended it.
  int finish() {
    char buffer[4096];
    while (lines_ >= 0 && ::read(lines_, buffer, sizeof buffer) > 0) {
    }
    int status = 0;
    ::waitpid(pid_, &status, 0);
    waited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  pid_t pid_ = -1;
  int lines_ = -1;
  bool waited_ = false;
  std::string pending_;
  int first_cycle_ = 0;
};

// Waits up to `seconds` for `done` to hold.
template <typename F>
bool eventually(F done, double seconds = 30) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

// A temporary folder with a settings file of a small world that writes every
// table, and kivra-batch run in this process with it.
class SweepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_ = dir_ / "kivraopt.ini";
    write_file(settings_, small_run_settings(30, "save_details=1\nsave_onecycle=1\ncycletosave=12\n"));
  }
  fs::path path(const std::string& name) const { return dir_ / name; }

  // kivra-batch with the settings file first, in this process.
  Outcome batch(std::vector<std::string> args, char decimal_separator = '.', bool terminal = false) {
    args.insert(args.begin(), {"--settings", settings_.string()});
    return batch_as_given(args, decimal_separator, terminal);
  }
  // The same without the settings file (--resume takes none).
  Outcome batch_as_given(const std::vector<std::string>& args, char decimal_separator = '.', bool terminal = false) {
    std::ostringstream out, err;
    batch::BatchEnvironment env;
    env.default_settings = dir_ / "absent.ini";
    env.decimal_separator = decimal_separator;
    env.stderr_is_terminal = terminal;
    const int code = batch::batch_main(args, out, err, env);
    return {code, out.str(), err.str()};
  }

  // The same as a program of its own; `env` adds variables ("NAME=value").
  std::unique_ptr<Program> start(std::vector<std::string> args, const std::vector<std::string>& env = {},
                                 const fs::path& stdout_file = {}, rlim_t address_space = 0) {
    args.insert(args.begin(), {"--settings", settings_.string()});
    return start_as_given(args, env, stdout_file, address_space);
  }
  std::unique_ptr<Program> start_as_given(const std::vector<std::string>& args,
                                          const std::vector<std::string>& env = {}, const fs::path& stdout_file = {},
                                          rlim_t address_space = 0) {
    return std::make_unique<Program>(args, dir_.path(), env, stdout_file, address_space);
  }

  TempFolder dir_{"kivra-sweep"};
  fs::path settings_;
};

}  // namespace kivra::testing
