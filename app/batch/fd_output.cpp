/*
 * A streambuf over a file descriptor that buffers 8192 bytes and records the errno of the first
 * failed write. The free functions find that buffer through an ostream's rdbuf. They use it to
 * report the reason, tell whether a pipe's reader left, and mark that this was said.
 */
#include "app/batch/fd_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kivra::batch {

std::string FdOutputBuffer::error() const { return error_ ? std::strerror(error_) : ""; }

bool FdOutputBuffer::reader_gone() const { return error_ == EPIPE; }

bool FdOutputBuffer::flush_buffer() {
  const char* p = pbase();
  std::size_t left = static_cast<std::size_t>(pptr() - pbase());
  // The buffer is reset before writing, so a failed flush drops its bytes and does not retry them.
  // After the first error, every later flush fails at once.
  setp(buffer_, buffer_ + sizeof buffer_);
  if (error_) return false;
  while (left > 0) {
    const ssize_t n = ::write(fd_, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that returns zero sets no errno, so it is recorded as EIO.
      error_ = n < 0 ? errno : EIO;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

FdOutputBuffer::int_type FdOutputBuffer::overflow(int_type c) {
  if (!flush_buffer()) return traits_type::eof();
  // Once the flush succeeded the buffer is empty, so the overflowing character always fits.
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

int FdOutputBuffer::sync() { return flush_buffer() ? 0 : -1; }

std::string output_failure(std::ostream& out) {
  out.flush();
  if (const auto* fd = dynamic_cast<const FdOutputBuffer*>(out.rdbuf()); fd && !fd->error().empty())
    return fd->error();
  return out.fail() ? "it could not be written" : "";
}

namespace {

FdOutputBuffer* fd_buffer_of(std::ostream& out) { return dynamic_cast<FdOutputBuffer*>(out.rdbuf()); }

}  // namespace

bool reader_went_away(std::ostream& out) {
  const FdOutputBuffer* fd = fd_buffer_of(out);
  return fd && fd->reader_gone();
}

void told_reader_went_away(std::ostream& out) {
  if (FdOutputBuffer* fd = fd_buffer_of(out)) fd->gone_told = true;
}

bool reader_going_away_told(std::ostream& out) {
  const FdOutputBuffer* fd = fd_buffer_of(out);
  return fd && fd->gone_told;
}

}  // namespace kivra::batch
