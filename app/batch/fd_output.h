#pragma once
// Standard output as a stream that remembers why a write failed (a full disk,
// a closed pipe), so that kivra-batch can exit with the reason instead of
// reporting success for lines that never arrived.

#include <ostream>
#include <streambuf>
#include <string>

namespace kivra::batch {

class FdOutputBuffer : public std::streambuf {
 public:
  explicit FdOutputBuffer(int fd) : fd_(fd) { setp(buffer_, buffer_ + sizeof buffer_); }
  ~FdOutputBuffer() override { sync(); }
  // The system's reason for the first failed write; "" while none failed.
  std::string error() const;
  // Whether the writes failed because the reader of a pipe went away.
  bool reader_gone() const;
  // Whether someone has said so already.
  bool gone_told = false;

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  bool flush_buffer();
  int fd_;
  int error_ = 0;
  char buffer_[8192];
};

// Flushes `out`; the reason when something written to it did not arrive
// ("" when all did). Streams of other kinds give a general reason.
std::string output_failure(std::ostream& out);

// Whether `out` failed because its reader went away (a pipe closed at the
// other end: kivra-batch ignores SIGPIPE, so that this ends the lines and
// not the run), and whether that has been told.
bool reader_went_away(std::ostream& out);
void told_reader_went_away(std::ostream& out);
bool reader_going_away_told(std::ostream& out);

}  // namespace kivra::batch
