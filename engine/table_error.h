#pragma once
// An input/output error on an output table: it stops the run, and the message
// names the file and the system's reason.

#include <stdexcept>
#include <string>

namespace kivra {

class TableError : public std::runtime_error {
 public:
  TableError(const std::string& path, const std::string& reason)
      : std::runtime_error(path + ": " + reason), path_(path), reason_(reason) {}
  const std::string& path() const { return path_; }
  const std::string& reason() const { return reason_; }

 private:
  std::string path_;
  std::string reason_;
};

}  // namespace kivra
