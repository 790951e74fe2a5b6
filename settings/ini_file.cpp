#include "settings/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

// Only the 8-bit CSimpleIniA is used: no wide-character conversion library.
// The Debian header keeps its template bodies behind SI_IMPLEMENTATION (its
// shared library is built with ICU); this file instantiates them itself.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include "engine/file_reading.h"
#include "settings/ini_lines.h"

namespace kivra {

namespace {

namespace fs = std::filesystem;

// A settings file is a few kilobytes; anything this large is some other file
// given by mistake, and is not read into memory.
constexpr std::uint64_t kLargestFile = std::uint64_t{16} << 20;

std::string reason(int error) { return std::strerror(error); }

// Closes a descriptor when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // Closes now and says whether the close succeeded (a late write error shows here).
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

// The whole content of a regular file; the reason when it cannot be read.
// A pipe is opened without waiting for a writer, and is then refused. The
// user may keep the settings behind a link of their own, which is followed.
bool read_regular_file(const fs::path& path, std::string& text, std::string& why, bool& missing) {
  const FileRead read = read_whole_file(path, text, {.follow_link = true, .largest = kLargestFile});
  // A path that runs through a regular file names no file either.
  missing = read.problem == FileProblem::missing || read.error == ENOTDIR;
  switch (read.problem) {
    case FileProblem::none: return true;
    case FileProblem::not_regular: why = "not a regular file"; break;
    case FileProblem::too_large: why = "too large for a settings file"; break;
    default: why = reason(read.error);  // a folder: EISDIR
  }
  return false;
}

bool write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The file that a path finally names once its symbolic links are followed;
// replacing that file keeps the user's link in place.
fs::path link_target(const fs::path& path) {
  fs::path target = path;
  std::error_code ec;
  for (int hops = 0; hops < 40 && fs::is_symlink(target, ec); ++hops) {
    const fs::path next = fs::read_symlink(target, ec);
    if (ec) break;
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  return target;
}

}  // namespace

std::string replace_file(const fs::path& target, const std::string& text) {
  struct stat old;
  const bool existed = ::stat(target.c_str(), &old) == 0;
  if (existed && S_ISDIR(old.st_mode)) return reason(EISDIR);
  // A device or a pipe is not a settings file, and its folder (/dev) is no
  // place for the new one.
  if (existed && !S_ISREG(old.st_mode)) return "not a regular file";

  const fs::path fresh = target.string() + ".saving-" + std::to_string(::getpid());
  ::unlink(fresh.c_str());  // left by a save of an earlier process with the same number
  Descriptor fd(::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (fd.get() < 0) return reason(errno);
  const auto fail = [&](int error) {
    ::unlink(fresh.c_str());
    return reason(error);
  };
  // The settings keep the permissions the user gave the old file.
  if (existed && ::fchmod(fd.get(), old.st_mode & 07777) != 0) return fail(errno);
  if (!write_all(fd.get(), text)) return fail(errno);
  if (::fsync(fd.get()) != 0) return fail(errno);
  if (!fd.close()) return fail(errno);
  if (::rename(fresh.c_str(), target.c_str()) != 0) return fail(errno);
  // The rename itself reaches the disk with its folder.
  Descriptor folder(::open(target.has_parent_path() ? target.parent_path().c_str() : ".",
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() >= 0) ::fsync(folder.get());
  return "";
}

// The text is what is saved: SimpleIni writes a file anew from what it
// parsed, which would lose the lines it skips, merge sections and duplicate
// keys and change spacing and line ends. It only reads the text here, again
// after every write, so that a value read is the value the saved file holds.
struct IniFile::Data {
  std::string text;
  CSimpleIniA ini;  // names compared without regard to case

  Data() {
    ini.SetUnicode(false);   // plain 8-bit text, bytes kept as they are
    ini.SetMultiKey(false);  // of a key given twice the last value counts
  }
  bool parse() {
    ini.Reset();
    return ini.LoadData(text) >= 0;
  }
};

IniFile::IniFile() : data_(std::make_unique<Data>()) {}

IniFile::~IniFile() = default;

bool IniFile::load(const std::filesystem::path& path) {
  data_->text.clear();
  data_->ini.Reset();
  read_text_.clear();
  read_error_.clear();
  std::string text, why;
  bool missing = false;
  if (!read_regular_file(path, text, why, missing)) {
    if (!missing) read_error_ = why;
    return false;
  }
  // A settings file is text; a zero byte says it is some other file (or one
  // that a crash left filled with zeros), which is not taken for settings.
  if (text.find('\0') != std::string::npos) {
    read_error_ = kNotText;
    return false;
  }
  data_->text = read_text_ = std::move(text);
  if (!data_->parse()) {
    data_->text.clear();
    read_text_.clear();
    data_->ini.Reset();
    read_error_ = "not a settings file";
    return false;
  }
  return true;
}

const std::string& IniFile::text() const { return read_text_; }

std::optional<std::string> IniFile::value(const std::string& section, const std::string& key) const {
  const char* v = data_->ini.GetValue(section.c_str(), key.c_str(), nullptr);
  if (!v) return std::nullopt;
  return std::string(v);
}

void IniFile::set_value(const std::string& section, const std::string& key, const std::string& value) {
  data_->text = with_key_line(data_->text, section, key, value);
  data_->parse();
}

std::string IniFile::save(const std::filesystem::path& path) const {
  const std::string why = replace_file(link_target(path), data_->text);
  return why.empty() ? "" : path.string() + ": " + why;
}

}  // namespace kivra
