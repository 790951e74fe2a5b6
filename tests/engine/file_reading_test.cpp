/*
 * Checks the file readers. read_whole_file reports in FileRead.problem anything other than a
 * regular file, or a size above rules.largest, and leaves the text empty in those cases.
 * read_file_in_chunks hands data to a callback until the callback returns false. extend_crc32 and
 * extend_crc32_of_file continue a single CRC-32 over text or over a byte range of an open
 * ReadableFile.
 */
#include "engine/file_reading.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "temp_folder.h"

namespace kivra {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// One folder holding a file of every kind the readers meet.
class FileReading : public ::testing::Test {
 protected:
  // Sets up a plain 8-byte file, a symbolic link to it, a folder and a FIFO.
  void SetUp() override {
    dir_.write("plain", "one\ntwo\n");
    fs::create_symlink(dir_ / "plain", dir_ / "link");
    fs::create_directory(dir_ / "folder");
    ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);  // no writer: an open that waited would hang
  }
  TempFolder dir_{"kivra-reading"};
};

TEST_F(FileReading, ReadsOnlyRegularFilesAndSaysWhatElseItFound) {
  struct Case {
    const char* name;
    FileReadRules rules;
    FileProblem problem;
    const char* text;
  } const cases[] = {
      {"plain", {}, FileProblem::none, "one\ntwo\n"},
      {"absent", {}, FileProblem::missing, ""},
      {"link", {}, FileProblem::symbolic_link, ""},
      {"link", {.follow_link = true}, FileProblem::none, "one\ntwo\n"},
      {"folder", {}, FileProblem::folder, ""},
      {"fifo", {}, FileProblem::not_regular, ""},
      {"plain", {.largest = 8}, FileProblem::none, "one\ntwo\n"},
      {"plain", {.largest = 7}, FileProblem::too_large, ""},  // known from its size before a byte is read
  };
  // text starts non-empty so that a failed read is seen to clear it.
  for (const Case& c : cases) {
    std::string text = "left over";
    const FileRead read = read_whole_file(dir_ / c.name, text, c.rules);
    EXPECT_EQ(read.problem, c.problem) << c.name;
    EXPECT_EQ(text, c.text) << c.name;
  }
  std::string text;
  // A path that runs through a regular file fails with ENOTDIR in error.
  EXPECT_EQ(read_whole_file(dir_ / "plain" / "below", text).error, ENOTDIR);  // a path through a file
}

// The callback returns false after the first chunk. The file is 200000 bytes, so that chunk is
// smaller than the file, and the read still counts as ok.
TEST_F(FileReading, AReaderStopsWhenItHasEnough) {
  dir_.write("long", std::string(200000, 'x'));
  std::size_t seen = 0;
  const FileRead read = read_file_in_chunks(dir_ / "long", {}, [&](const char*, std::size_t n) {
    seen += n;
    return false;
  });
  EXPECT_TRUE(read.ok());
  EXPECT_GT(seen, 0u);
  EXPECT_LT(seen, 200000u);
}

TEST_F(FileReading, TheCrcOfTextAndOfAFilesBytesAreOneSum) {
  EXPECT_EQ(extend_crc32(0, "123456789", 9), 0xCBF43926u);  // the CRC-32 check value
  EXPECT_EQ(extend_crc32(extend_crc32(0, "12345", 5), "6789", 4), 0xCBF43926u);

  dir_.write("digits", "xx123456789");
  const ReadableFile file(dir_ / "digits", false);
  ASSERT_TRUE(file.opened().ok());
  std::uint32_t crc = 0;
  // Offsets 2 to 11 cover "123456789" past the leading "xx", so this range yields the check value.
  ASSERT_TRUE(extend_crc32_of_file(file.fd(), 2, 11, crc));
  EXPECT_EQ(crc, 0xCBF43926u);
  std::uint32_t past_the_end = 0;
  EXPECT_FALSE(extend_crc32_of_file(file.fd(), 2, 12, past_the_end));  // a short read is a failure
  // After the failed read the sum is still 0.
  EXPECT_EQ(past_the_end, 0u);
}

}  // namespace
}  // namespace kivra
