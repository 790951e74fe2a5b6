// kivra-batch as the built program, several at once, killed at any moment,
// under other locales and with nowhere to write: a sweep folder still ends as
// one uninterrupted sweep leaves it, and a summary line is never written
// twice nor in half.

#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/resource.h>

#include <regex>

#include "app/batch/batch_main.h"
#include "app/batch/fd_output.h"
#include "study/folder_files.h"
#include "fault_injection.h"
#include "engine/run_summary.h"
#include "sweep_fixture.h"

namespace kivra::testing {
namespace {

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::istringstream in(text);
  for (std::string part; std::getline(in, part, separator);) parts.push_back(part);
  return parts;
}

// Runs a command of the system (argument list, no shell); its exit code.
int run_command(const std::vector<std::string>& args) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int ran_in(const std::string& out) {
  std::smatch m;
  return std::regex_search(out, m, std::regex("\tran ([0-9]+)")) ? std::stoi(m[1]) : -1;
}

// Runs long enough (some tens of milliseconds each) to be caught part-way.
class SweepProcesses : public SweepTest {
 protected:
  void SetUp() override {
    SweepTest::SetUp();
    write_file(settings_, small_run_settings(1500, "save_details=1\nsave_onecycle=1\ncycletosave=700\n"));
  }
  const Args sweep_ = {"--sweep", "pd.DC=5,6", "--replicates", "6", "--seed", "500", "--images", "2", "--chart"};
};

TEST_F(SweepProcesses, ProcessesSharingAFolderNeverDoARunTwiceNorWriteALineTwice) {
  ASSERT_EQ(batch(with(sweep_, {"--out", path("reference").string()})).code, 0);
  const std::string out = path("shared").string();
  std::vector<std::unique_ptr<Program>> processes;
  for (int p = 0; p < 3; ++p) processes.push_back(start(with(sweep_, {"--jobs", "1", "--out", out})));
  int ran = 0;
  for (auto& p : processes) {
    const Outcome o = p->finish();
    EXPECT_EQ(o.code, 0) << o.err;
    ran += ran_in(o.out);
  }
  EXPECT_EQ(ran, 12) << "every run done by exactly one process";
  EXPECT_TRUE(tree_of(out) == tree_of(path("reference"))) << "the folder is as one sweep leaves it";

  // Shards of different N would split the runs differently: refused.
  const Outcome other_n = batch(with(sweep_, {"--shard", "0/3", "--out", out}));
  EXPECT_EQ(other_n.code, 2);
  EXPECT_NE(other_n.err.find("\"shards: 1\" there and \"shards: 3\" here"), std::string::npos) << other_n.err;
}

TEST_F(SweepProcesses, AProcessWaitsForARunOrAFolderThatAnotherHoldsAndSaysSo) {
  const std::string out = path("study").string();
  ASSERT_EQ(batch(with(sweep_, {"--out", out})).code, 0);
  const auto whole = tree_of(out);
  fs::remove(path("study/run_0003/run.done"));

  study::FileLock run_lock;
  std::string why;
  ASSERT_EQ(run_lock.take(path("study/run_0003/run.lock"), false, why), study::FileLock::Result::taken) << why;
  auto waiting = start(with(sweep_, {"--out", out}));
  EXPECT_TRUE(eventually([&] { return waiting->err_so_far().find("run 3 is being done by another process; waiting for it") != std::string::npos; }))
      << waiting->err_so_far();
  EXPECT_FALSE(fs::exists(path("study/run_0003/run.done"))) << "the held run is not done meanwhile";
  run_lock.release();
  const Outcome o = waiting->finish();
  EXPECT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(ran_in(o.out), 1);
  EXPECT_TRUE(tree_of(out) == whole);

  study::FileLock folder_lock;
  ASSERT_EQ(folder_lock.take(path("study/sweep.lock"), false, why), study::FileLock::Result::taken) << why;
  auto collecting = start({"--collect", out});
  EXPECT_TRUE(eventually([&] { return collecting->err_so_far().find("sweep.lock; waiting for it") != std::string::npos; }))
      << collecting->err_so_far();
  folder_lock.release();
  EXPECT_EQ(collecting->finish().code, 0);
}

TEST_F(SweepProcesses, KilledAtAnyMomentARestartedSweepEndsAsOneUninterruptedSweep) {
  const Args sweep = with(sweep_, {"--cycles", "800", "--jobs", "2"});  // some 0.9 s on two cores
  const auto began = std::chrono::steady_clock::now();
  ASSERT_EQ(batch(with(sweep, {"--out", path("reference").string()})).code, 0);
  // The kills fall at moments spread over the time the uninterrupted sweep
  // took on this machine, so that they catch it part-way however fast it runs.
  const auto whole = std::chrono::steady_clock::now() - began;
  const auto reference = tree_of(path("reference"));
  int killed_running = 0;
  const int trials = 6;
  for (int trial = 0; trial < trials; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    const std::string out = path("trial" + std::to_string(trial)).string();
    // Twice killed, at moments spread over the sweep's time, then left to end.
    for (int kill = 0; kill < 2; ++kill) {
      auto p = start(with(sweep, {"--out", out}));
      std::this_thread::sleep_for(kill == 0 ? whole * (trial + 0.5) / (trials + 1) : whole / 8);
      int status = 0;
      killed_running += ::waitpid(p->pid(), &status, WNOHANG) == 0;
      p->kill(SIGKILL);
      p->finish();
    }
    const Outcome last = start(with(sweep, {"--out", out}))->finish();
    EXPECT_EQ(last.code, 0) << last.err;
    EXPECT_TRUE(tree_of(out) == reference) << "byte for byte the uninterrupted sweep, no temporary file left";
  }
  EXPECT_GE(killed_running, trials) << "most kills caught the sweep part-way";
}

// The machine fails while a sweep goes on: the disk comes back without what
// was not yet synced. A run's files and run.done reach the disk with their
// batch of runs, so the disk may hold, for the runs of the last batch, a
// run.done and tables that are empty. The sweep runs on a file system of its
// own (ext4 on a loop device, its journal committed every second) that is
// shut down without writing what is pending, as a power cut leaves it.
TEST_F(SweepProcesses, AfterTheMachineFailedARestartDoesAgainEveryRunItsLastBatchLost) {
  write_file(settings_, small_run_settings(300, "save_details=1\nsave_onecycle=1\ncycletosave=12\n"));
  const Args sweep = {"--replicates", "400", "--seed", "700"};  // some 3 s on one core
  ASSERT_EQ(batch(with(sweep, {"--out", path("reference").string()})).code, 0);
  const auto reference = tree_of(path("reference"));

  const fs::path image = path("disk.img"), disk = path("disk"), out = disk / "study";
  fs::create_directory(disk);
  const ChildOutcome child = in_child(
      [&]() -> std::string {
        if (std::string why = enter_private_mounts(); !why.empty()) return why;
        write_file(image, "");
        fs::resize_file(image, std::size_t{128} << 20);
        if (run_command({"mkfs.ext4", "-q", image.string()}) != 0) return "mkfs.ext4 failed";
        if (run_command({"mount", "-o", "loop,commit=1", image.string(), disk.string()}) != 0)
          return "an ext4 image cannot be mounted here";
        return "";
      },
      [&]() -> std::string {
        std::string report;
        {
          auto p = start(with(sweep, {"--out", out.string()}));
          for (int i = 0; i < 3000 && !fs::exists(out / "run_0040/run.done") && !p->has_ended(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
          // Long enough for the journal to record the runs done so far, not
          // for their batch to be synced.
          std::this_thread::sleep_for(std::chrono::milliseconds(1200));
          if (p->has_ended()) return "the sweep ended before the failure";
          p->kill(SIGKILL);
          p->finish();
        }
        const int fd = ::open(disk.c_str(), O_RDONLY | O_DIRECTORY);
        uint32_t without_flushing_the_log = 2;  // EXT4_GOING_FLAGS_NOLOGFLUSH
        const bool shut = ::ioctl(fd, _IOR('X', 125, uint32_t), &without_flushing_the_log) == 0;  // FS_IOC_SHUTDOWN
        ::close(fd);
        if (!shut) return std::string("the disk cannot be shut down: ") + std::strerror(errno);
        if (run_command({"umount", disk.string()}) != 0 ||
            run_command({"mount", "-o", "loop", image.string(), disk.string()}) != 0)
          return "the disk could not be mounted again";
        int lost = 0;  // runs whose run.done came back empty
        for (const auto& e : fs::directory_iterator(out))
          if (fs::exists(e.path() / "run.done") && fs::file_size(e.path() / "run.done") == 0) ++lost;
        report += "run.done lost:" + std::string(lost > 0 ? "some" : "none") + "|";
        const Outcome collected = batch({"--collect", out.string()});
        report += "collected:" + std::to_string(collected.code) + "|";
        std::smatch m;
        if (std::regex_search(collected.out, m, std::regex("collected ([0-9]+) of")) && std::stoi(m[1]) > 0)
          report += "a run of the lost batch was taken: " + collected.out;
        const Outcome restart = batch(with(sweep, {"--out", out.string()}));
        report += "restart:" + std::to_string(restart.code) + "|";
        int again = 0;
        for (std::size_t at = 0; (at = restart.err.find("is done again", at)) != std::string::npos; ++at) ++again;
        if (again < lost)
          report += "only " + std::to_string(again) + " of " + std::to_string(lost) + " damaged runs done again|";
        if (!(tree_of(out) == reference)) report += "the folder is not the uninterrupted sweep's";
        return report;
      });
  if (!child.ran) GTEST_SKIP() << child.text;
  EXPECT_EQ(child.text, "run.done lost:some|collected:1|restart:0|");
}

TEST_F(SweepProcesses, SingleRunsAppendWholeLinesThatNeverStartInTheMiddleOfAnother) {
  const Args single = {"--set", "general.save_summary=1", "--set", "general.save_details=0", "--set",
                       "general.save_onecycle=0", "--cycles", "40", "--out", path("singles").string()};
  // Many runs at once into one summary: the header once, every line whole.
  std::vector<std::unique_ptr<Program>> runs;
  for (int seed = 1; seed <= 12; ++seed) runs.push_back(start(with(single, {"--seed", std::to_string(seed)})));
  for (auto& r : runs) EXPECT_EQ(r->finish().code, 0);
  const std::string summary = read_file(path("singles/kivramr.dat"));
  const std::vector<std::string> lines = split(summary, '\n');
  ASSERT_EQ(lines.size(), 13u) << summary;
  EXPECT_EQ(lines[0] + "\n", run_summary_header());
  std::set<std::string> seeds;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    EXPECT_EQ(split(lines[i], '\t').size(), 51u) << lines[i];
    seeds.insert(split(lines[i], '\t')[0]);
  }
  EXPECT_EQ(seeds.size(), 12u) << "no line written twice";

  // A summary left ending in the middle of a line: the new line starts on a
  // line of its own, and the cut line stays as it was, for the user to see.
  const std::string cut = "77\t20\t10";
  write_file(path("singles/kivramr.dat"), summary + cut);
  const Outcome after_cut = batch(with(single, {"--seed", "13"}));
  EXPECT_EQ(after_cut.code, 0) << after_cut.err;
  EXPECT_NE(after_cut.err.find("kivramr.dat ends in the middle of a line; that line is left as it is"),
            std::string::npos)
      << after_cut.err;
  const std::string mended = read_file(path("singles/kivramr.dat"));
  ASSERT_EQ(mended.compare(0, summary.size() + cut.size() + 1, summary + cut + "\n"), 0);
  EXPECT_EQ(split(split(mended.substr(summary.size() + cut.size() + 1), '\n')[0], '\t').size(), 51u);

  // A disk that fills in the middle of the line: the run fails naming the
  // file and the reason, and no part of its line stays.
  const ChildOutcome full =
      in_child([&] { return limit_file_size(fs::file_size(path("singles/kivramr.dat")) + 100); }, [&] {
        const Outcome o = batch(with(single, {"--seed", "14"}));
        return std::to_string(o.code) + "|" + o.err;
      });
  ASSERT_TRUE(full.ran) << full.text;
  EXPECT_EQ(full.text, "1|kivra-batch: " + path("singles/kivramr.dat").string() + ": File too large\n");
  EXPECT_EQ(read_file(path("singles/kivramr.dat")), mended);
}

TEST_F(SweepProcesses, TheLocalesSeparatorIsPartOfThePlanAndAMultiByteOneFallsBackToAPoint) {
  // Real locales, compiled here so that the machine needs none installed.
  const fs::path locales = path("locales");
  fs::create_directory(locales);
  for (const char* name : {"de_DE", "ps_AF"})
    if (run_command({"localedef", "-i", name, "-f", "UTF-8", (locales / (std::string(name) + ".UTF-8")).string()}) !=
            0 &&
        !fs::exists(locales / (std::string(name) + ".UTF-8")))
      GTEST_SKIP() << "localedef cannot compile " << name << " here (the locales package is missing)";
  const std::string locpath = "LOCPATH=" + locales.string();

  const Args summary = {"--set", "general.save_summary=1", "--seed", "3"};
  const Outcome pashto = start(with(summary, {"--out", path("ps").string()}), {locpath, "LC_ALL=ps_AF.UTF-8"})->finish();
  EXPECT_EQ(pashto.code, 0) << pashto.err;
  EXPECT_NE(pashto.err.find("kivra-batch: the locale's decimal separator \"\xd9\xab\" is more than one byte"),
            std::string::npos)
      << pashto.err;
  EXPECT_EQ(split(split(read_file(path("ps/kivramr.dat")), '\n')[1], '\t')[19], "0.020");

  const std::string out = path("study").string();
  const Args sweep = {"--sweep", "pd.DC=5,6", "--seed", "3", "--cycles", "800", "--out", out};
  const Outcome german = start(sweep, {locpath, "LC_ALL=de_DE.UTF-8"})->finish();
  EXPECT_EQ(german.code, 0) << german.err;
  EXPECT_EQ(split(split(read_file(path("study/kivramr.dat")), '\n')[1], '\t')[19], "0,020");
  const auto before = tree_of(out);
  const Outcome plain = start(sweep, {locpath, "LC_ALL=C"})->finish();
  EXPECT_EQ(plain.code, 2);
  EXPECT_NE(plain.err.find("\"decimal separator: ,\" there and \"decimal separator: .\" here"), std::string::npos)
      << plain.err;
  EXPECT_TRUE(tree_of(out) == before) << "no summary with both separators";
}

TEST_F(SweepProcesses, StandardOutputThatCannotBeWrittenEndsWithExitOneAndTheReason) {
  for (const Args& args : {Args{"--seed", "1", "--cycle-lines", "--out", path("single").string()},
                           Args{"--sweep", "pd.DC=5,6", "--seed", "1", "--out", path("sweep").string()}}) {
    const Outcome o = start(args, {}, "/dev/full")->finish();
    EXPECT_EQ(o.code, 1) << args[0];
    EXPECT_EQ(o.err, "kivra-batch: standard output: No space left on device\n") << args[0];
  }
}

TEST_F(SweepProcesses, AClosedReaderOfTheCycleLinesStopsTheLinesAndNotTheRun) {
  const Args run = {"--seed", "5", "--cycles", "600", "--set", "general.save_summary=1", "--set",
                    "general.cycletosave=300"};
  ASSERT_EQ(batch(with(run, {"--out", path("whole").string()})).code, 0);
  PipedProgram lines(with({"--settings", settings_.string(), "--cycle-lines", "--out", path("read").string()}, run),
                     path("err-read"));
  ASSERT_GT(lines.read_until_cycle(3), 0);
  lines.close_lines();  // as `head` does
  EXPECT_EQ(lines.finish(), 0) << read_file(path("err-read"));
  const std::string err = read_file(path("err-read"));
  EXPECT_NE(err.find("standard output was closed (its reader went away): the cycle lines end before that of cycle"),
            std::string::npos)
      << err;
  EXPECT_EQ(err.find("standard output was closed", err.find("standard output was closed") + 1), std::string::npos)
      << "said once: " << err;
  for (const char* table : {"kivradet.dat", "kivramr.dat", "kivracyc.dat"})
    EXPECT_TRUE(read_file(path("read") / table) == read_file(path("whole") / table)) << table;
}

TEST_F(SweepProcesses, AResumeOfARunThatASweepIsDoingWaitsForItAndFindsItDone) {
  // Runs long enough for the resume to come while the restart does one.
  const Args sweep = {"--sweep", "pd.DC=5,6", "--seed", "500", "--cycles", "8000", "--checkpoint-every", "500",
                      "--jobs", "1"};
  const std::string out = path("study").string();
  ASSERT_EQ(batch(with(sweep, {"--out", out})).code, 0);
  const auto whole = tree_of(out);
  for (int trial = 0; trial < 2; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    fs::remove(path("study/run_0001/run.done"));
    // The restart takes run 1 once it has found run 0 done.
    auto restart = start(with(sweep, {"--out", out}));
    study::FileLock probe;
    std::string why;
    ASSERT_TRUE(eventually([&] {
      const bool held = probe.take(path("study/run_0001/run.lock"), false, why) == study::FileLock::Result::busy;
      probe.release();
      return held;
    }));
    const Outcome resumed = start_as_given({"--resume", path("study/run_0001").string()})->finish();
    EXPECT_EQ(resumed.code, 0) << resumed.err;
    EXPECT_NE(resumed.err.find("run_0001 is run 1 of the sweep in " + out + ", and it is done"), std::string::npos)
        << resumed.err;
    EXPECT_EQ(restart->finish().code, 0);
    EXPECT_TRUE(tree_of(out) == whole);
  }
}

TEST_F(SweepProcesses, ARestartNeverWaitsOnAFifoAndAStopSignalEndsAWaitForALock) {
  const Args sweep = {"--sweep", "pd.DC=5,6", "--replicates", "2", "--seed", "500", "--cycles", "800",
                      "--checkpoint-every", "50", "--jobs", "1"};
  const std::string out = path("study").string();
  ASSERT_EQ(batch(with(sweep, {"--out", out})).code, 0);

  // A FIFO where a run's checkpoint goes: named, and left as it is.
  fs::remove(path("study/run_0003/run.done"));
  ASSERT_EQ(::mkfifo(path("study/run_0003/kivra.checkpoint").c_str(), 0600), 0);
  const std::optional<Outcome> fifo = start(with(sweep, {"--out", out}))->finish_within(20);
  ASSERT_TRUE(fifo) << "the restart waits on the FIFO";
  EXPECT_EQ(fifo->code, 1) << fifo->err;
  EXPECT_NE(fifo->err.find("run_0003 holds kivra.checkpoint, which is not a regular file; it is left as it is"),
            std::string::npos)
      << fifo->err;
  fs::remove(path("study/run_0003/kivra.checkpoint"));

  // SIGTERM while a restart waits for a run that another process holds.
  study::FileLock held;
  std::string why;
  ASSERT_EQ(held.take(path("study/run_0003/run.lock"), false, why), study::FileLock::Result::taken) << why;
  auto waiting = start(with(sweep, {"--out", out}));
  ASSERT_TRUE(eventually([&] { return waiting->err_so_far().find("waiting for it") != std::string::npos; }))
      << waiting->err_so_far();
  waiting->kill(SIGTERM);
  const std::optional<Outcome> stopped = waiting->finish_within(10);
  ASSERT_TRUE(stopped) << "SIGTERM does not end the wait";
  EXPECT_EQ(stopped->code, 128 + SIGTERM) << stopped->err;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kAddressSpaceIsOurs = false;  // the sanitizers reserve terabytes of it
#else
constexpr bool kAddressSpaceIsOurs = true;
#endif

TEST_F(SweepProcesses, RunningOutOfMemoryEndsWithAMessageAndExitOneAtAnyLimit) {
  if (!kAddressSpaceIsOurs) GTEST_SKIP() << "a sanitizer build cannot limit its address space";
  // From room enough down to too little to start: kivra-batch ends well, or
  // says it ran out of memory, or cannot start at all; it never aborts.
  for (const Args& args :
       {Args{"--seed", "1", "--cycles", "710", "--out", path("single").string()},
        Args{"--sweep", "pd.DC=5,6", "--seed", "1", "--cycles", "710", "--jobs", "2", "--out", path("sweep").string()}}) {
    int out_of_memory = 0, completed = 0;
    for (rlim_t mb = 152; mb >= 24; mb -= 8) {
      fs::remove_all(args.back());
      const Outcome o = start(args, {}, {}, mb << 20)->finish();
      SCOPED_TRACE(args[0] + " with " + std::to_string(mb) + " MB: " + o.err);
      EXPECT_LT(o.code, 128) << "killed by a signal";
      if (o.code == 0) ++completed;
      if (o.code == 1) {
        // The runs, or the study's database built at the end of a sweep.
        EXPECT_TRUE(std::regex_match(
            o.err, std::regex("(kivra-batch: ((run [0-9]+: )?out of memory|the study database could not be written: "
                              "[^\n]*: out of memory; the one there before, if any, is left as it was)\n)+")))
            << o.err;
        ++out_of_memory;
      }
    }
    EXPECT_GT(completed, 0) << args[0];
    EXPECT_GT(out_of_memory, 0) << args[0];
  }
}

}  // namespace
}  // namespace kivra::testing
