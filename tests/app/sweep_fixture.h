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

#include <chrono>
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

// Every entry under a folder by its relative path: a file's content, a
// folder as "<folder>", a link as "-> target".
inline std::map<std::string, std::string> tree_of(const fs::path& dir) {
  std::map<std::string, std::string> tree;
  if (!fs::exists(dir)) return tree;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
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
    waited_ = true;
    Outcome o;
    o.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (out_.parent_path() != "/dev") o.out = read_file(out_);
    o.err = read_file(err_);
    return o;
  }

 private:
  pid_t pid_ = -1;
  bool waited_ = false;
  bool ended_ = false;
  int status_ = 0;
  fs::path out_, err_;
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
    write_file(settings_,
               "[general]\nw_width=10\nw_height=10\nini_n_agents=20\nn_cycles=30\n"
               "save_details=1\nsave_onecycle=1\ncycletosave=12\n");
  }
  fs::path path(const std::string& name) const { return dir_ / name; }

  // kivra-batch with the settings file first, in this process.
  Outcome batch(std::vector<std::string> args, char decimal_separator = '.', bool terminal = false) {
    args.insert(args.begin(), {"--settings", settings_.string()});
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
    return std::make_unique<Program>(args, dir_.path(), env, stdout_file, address_space);
  }

  TempFolder dir_{"kivra-sweep"};
  fs::path settings_;
};

}  // namespace kivra::testing
