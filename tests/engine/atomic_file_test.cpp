#include "engine/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "engine/table_file.h"
#include "temp_folder.h"

namespace kivra {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// In a folder a lock keeps to the writer, the temporary file has a fixed
// name: a leftover there from a killed attempt is written over, but nothing
// else in its place is ever written through or waited on.
TEST(AtomicFile, AFixedTemporaryNameWritesOverALeftoverButNeverThroughALinkOrAFifo) {
  const std::string temporary = std::string(kTemporaryPrefix) + "run.done";
  const struct {
    const char* what;
    void (*plant)(const TempFolder&, const fs::path& temporary);
    const char* error;  // "" when the file is written
  } cases[] = {
      {"nothing there", [](const TempFolder&, const fs::path&) {}, ""},
      {"a leftover of a killed attempt",
       [](const TempFolder&, const fs::path& t) { testing::write_file(t, "half of an older record, and longer"); }, ""},
      {"a symbolic link", [](const TempFolder& f, const fs::path& t) { fs::create_symlink(f / "precious", t); },
       std::strerror(ELOOP)},
      {"a FIFO with no reader", [](const TempFolder&, const fs::path& t) { ::mkfifo(t.c_str(), 0600); },
       std::strerror(ENXIO)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    c.plant(folder, folder / temporary);
    const std::string why =
        write_file_atomically(folder / "run.done", "the record\n", Durability::later, TemporaryName::fixed);
    if (*c.error == '\0') {
      EXPECT_EQ(why, "");
      EXPECT_EQ(folder.read("run.done"), "the record\n");
      EXPECT_FALSE(fs::exists(fs::symlink_status(folder / temporary)));
    } else {
      EXPECT_EQ(why, (folder / "run.done").string() + ": " + c.error);
      EXPECT_FALSE(folder.exists("run.done"));
      EXPECT_FALSE(folder.exists("precious"));
    }
  }
}

}  // namespace
}  // namespace kivra
