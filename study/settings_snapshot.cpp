#include "study/settings_snapshot.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "study/folder_files.h"

namespace kivra::study {

namespace {

// The settings reader refuses anything this large; so does the snapshot.
constexpr std::size_t kLargestSettings = std::size_t{16} << 20;

}  // namespace

SettingsSnapshot::~SettingsSnapshot() {
  if (fd_ >= 0) ::close(fd_);
}

std::string SettingsSnapshot::take(const SettingsSource& source) {
  source_ = source;
  // The file itself is read by the settings reader first (in prepare_run),
  // which gives its own reasons for files it refuses; this reads the same
  // bytes, following a link as that reader does.
  std::string why;
  {
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::canonical(source.read_from, ec);
    why = read_plain_file(ec ? source.read_from : target, text_, kLargestSettings);
  }
  if (!why.empty()) {
    if (!source.required && is_missing(why)) {
      text_.clear();
    } else {
      return source.name + ": " + why;
    }
  }
  return hold(text_, source.name);
}

std::string SettingsSnapshot::hold(const std::string& text, const std::string& name) {
  text_ = text;
  source_.name = name;
  fd_ = ::memfd_create("kivra-settings", MFD_CLOEXEC);
  if (fd_ < 0) return std::string("memfd_create: ") + std::strerror(errno);
  for (std::size_t done = 0; done < text_.size();) {
    const ssize_t n = ::write(fd_, text_.data() + done, text_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::string("memfd: ") + std::strerror(errno);
    done += static_cast<std::size_t>(n);
  }
  source_.read_from = "/proc/self/fd/" + std::to_string(fd_);
  return "";
}

}  // namespace kivra::study
