#include "study/durable_batches.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kivra::study {

DurableBatches::DurableBatches(const std::filesystem::path& folder, Limits limits)
    : folder_(folder), limits_(limits) {}

DurableBatches::~DurableBatches() {
  if (fd_ >= 0) ::close(fd_);
}

void DurableBatches::run_done() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    if (pending_++ == 0) first_pending_ = now;
    if (syncing_ || (pending_ < limits_.runs && now - first_pending_ < limits_.wait)) return;
    syncing_ = true;
    pending_ = 0;
  }
  sync();
  std::lock_guard<std::mutex> lock(mutex_);
  syncing_ = false;
}

bool DurableBatches::sync() {
  // Opened once, at the first sync (the folder is made after this object):
  // syncfs reports a write-back error of the file system met since its
  // descriptor was opened, or before if nobody was told of it yet (Linux 5.8).
  if (fd_ < 0) fd_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool ok = fd_ >= 0 && ::syncfs(fd_) == 0;
  const int error = errno;
  std::lock_guard<std::mutex> lock(mutex_);
  ++syncs_;
  if (!ok && sync_error_ == 0) sync_error_ = error;
  return ok;
}

std::string DurableBatches::finish() {
  bool any = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    any = pending_ > 0;
    pending_ = 0;
  }
  if (any) sync();
  std::lock_guard<std::mutex> lock(mutex_);
  if (sync_error_ == 0) return "";
  return folder_.string() + ": the study's files could not be forced to the disk: " + std::strerror(sync_error_);
}

std::size_t DurableBatches::syncs() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return syncs_;
}

}  // namespace kivra::study
