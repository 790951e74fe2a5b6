#pragma once
// Faults of the file system that a test injects in a child process, so that
// the test program keeps its own limits and its own view of the files: a file
// size limit (a disk that fills up part-way through a write) and a folder
// that is read-only even for root (a private read-only bind mount). The child
// runs a piece of the program under the fault and sends back a text; the
// parent looks at the files it left.

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

namespace kivra::testing {

struct ChildOutcome {
  bool ran = false;     // the fault was set up and the body ran to its end
  std::string text;     // what the body returned, or why it did not run
};

// Runs `fault` in a child process and, when it returns "", `body`; the text of
// whichever came last comes back. A child killed by a signal says so.
inline ChildOutcome in_child(const std::function<std::string()>& fault, const std::function<std::string()>& body) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return {false, std::string("pipe: ") + std::strerror(errno)};
  const pid_t pid = ::fork();
  if (pid < 0) return {false, std::string("fork: ") + std::strerror(errno)};
  if (pid == 0) {
    ::close(pipe_ends[0]);
    std::string text = fault();
    const bool ran = text.empty();
    if (ran) text = body();
    const std::string message = (ran ? "R" : "F") + text;
    for (std::size_t done = 0; done < message.size();) {
      const ssize_t n = ::write(pipe_ends[1], message.data() + done, message.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::_exit(0);  // no destructors or exit handlers of the parent's objects
  }
  ::close(pipe_ends[1]);
  std::string message;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipe_ends[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    message.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipe_ends[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFSIGNALED(status)) return {false, "the child was killed by signal " + std::to_string(WTERMSIG(status))};
  if (message.empty()) return {false, "the child sent nothing"};
  return {message[0] == 'R', message.substr(1)};
}

// The fault of a disk that fills up: this process may write files of at most
// `bytes` bytes; a write past that fails with EFBIG (the signal is ignored).
inline std::string limit_file_size(rlim_t bytes) {
  ::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = bytes;
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("setrlimit: ") + std::strerror(errno);
  return "";
}

// Lifts the limit again, as a disk that has been given room.
inline void lift_file_size_limit() {
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

namespace detail {

inline bool write_proc_file(const char* path, const std::string& text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return ok;
}

}  // namespace detail

// A mount namespace of this process's own (inside a user namespace when it is
// not privileged), in which mounts are private: what the child mounts, no
// other process sees.
inline std::string enter_private_mounts() {
  if (::unshare(CLONE_NEWNS) != 0) {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
      return std::string("no mount namespace can be had here: ") + std::strerror(errno);
    detail::write_proc_file("/proc/self/setgroups", "deny");
    if (!detail::write_proc_file("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n") ||
        !detail::write_proc_file("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n"))
      return std::string("no user namespace can be had here: ") + std::strerror(errno);
  }
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return std::string("mount --make-rprivate /: ") + std::strerror(errno);
  return "";
}

// The fault of a read-only folder, which chmod cannot give as root: the child
// mounts the folder over itself read-only in its private mounts. Any other
// process still sees the folder writable.
inline std::string make_read_only(const std::filesystem::path& folder) {
  if (std::string why = enter_private_mounts(); !why.empty()) return why;
  if (::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0)
    return std::string("mount --bind: ") + std::strerror(errno);
  if (::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
    return std::string("mount -o remount,ro: ") + std::strerror(errno);
// Make sure: a file cannot be created there now.
  const std::filesystem::path probe = folder / ".probe";
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd >= 0) {
    ::close(fd);
    ::unlink(probe.c_str());
    return "the folder stayed writable";
  }
  return "";
}

// The fault of a disk that fills up for real (ENOSPC): the child mounts a
// file system in memory of `bytes` bytes over the folder in its private
// mounts. What it writes there vanishes with the child.
inline std::string mount_small_disk(const std::filesystem::path& folder, std::size_t bytes) {
  if (std::string why = enter_private_mounts(); !why.empty()) return why;
  const std::string size = "size=" + std::to_string(bytes);
  if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, size.c_str()) != 0)
    return std::string("mount -t tmpfs: ") + std::strerror(errno);
  return "";
}

// Gives the small disk more room, as a user who frees space.
inline std::string resize_small_disk(const std::filesystem::path& folder, std::size_t bytes) {
  const std::string size = "size=" + std::to_string(bytes);
  if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_REMOUNT, size.c_str()) != 0)
    return std::string("mount -o remount: ") + std::strerror(errno);
  return "";
}

}  // namespace kivra::testing
