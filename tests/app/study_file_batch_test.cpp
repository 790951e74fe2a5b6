// kivra-batch --study FILE runs what the options the study stands for would
// run, into the same folder byte for byte; options beside it replace or add
// as they would on their own; a bad study is refused by file, line and key
// with nothing created.

#include <gtest/gtest.h>

#include "app/sweep_fixture.h"

namespace kivra::testing {
namespace {

class StudyFileBatchTest : public SweepTest {
 protected:
  fs::path study(const std::string& name, const std::string& text) {
    write_file(path(name), text);
    return path(name);
  }
};

TEST_F(StudyFileBatchTest, AStudyFileMakesTheFolderOfTheOptionsItStandsFor) {
  const fs::path s = study("norms.kivrastudy",
                           "[study]\nname = Norms\nsettings = kivraopt.ini\nreplicates = 2\nfirst_seed = 40\n"
                           "cycles = 15\ncheckpoint_every = 5\n[set]\npd.DC = 6\n[sweep]\nca.metanorms = 0,1\n"
                           "ca.punishment = 3..9 step 6\n");
  const Args same = {"--set", "pd.DC=6", "--sweep", "ca.metanorms=0,1", "--sweep", "ca.punishment=3,9",
                     "--replicates", "2", "--seed", "40", "--checkpoint-every", "5"};

  const Outcome by_study = batch_as_given({"--study", s.string(), "--out", path("a").string(), "--jobs", "2"});
  ASSERT_EQ(by_study.code, 0) << by_study.err;
  const Outcome by_flags = batch(with(same, {"--cycles", "15", "--out", path("b").string(), "--jobs", "1"}));
  ASSERT_EQ(by_flags.code, 0) << by_flags.err;
  EXPECT_EQ(by_study.out, by_flags.out);
  EXPECT_EQ(tree_of(path("a")), tree_of(path("b")));
  EXPECT_GT(tree_of(path("a")).size(), 8u);

  // Beside the study, --cycles and --seed replace its own, --set adds a key
  // and --shard splits its runs, as each does on its own.
  const Args beside = {"--cycles", "13", "--seed", "7", "--set", "general.mutation=0.1"};
  for (const char* shard : {"0/2", "1/2"}) {
    const Outcome part = batch_as_given(
        with({"--study", s.string(), "--out", path("c").string(), "--shard", shard}, beside));
    ASSERT_EQ(part.code, 0) << part.err;
  }
  ASSERT_EQ(batch_as_given({"--collect", path("c").string()}).code, 0);
  Args flags = same;
  flags.erase(flags.begin() + 8, flags.begin() + 10);  // the study's seed gives way
  for (const char* shard : {"0/2", "1/2"})
    ASSERT_EQ(batch(with(flags, with({"--out", path("d").string(), "--shard", shard}, beside))).code, 0);
  ASSERT_EQ(batch_as_given({"--collect", path("d").string()}).code, 0);
  EXPECT_EQ(tree_of(path("c")), tree_of(path("d")));
}

TEST_F(StudyFileBatchTest, ASampledStudyFileMakesTheFolderOfItsDesignsOptions) {
  const fs::path s = study("sampled.kivrastudy",
                           "[study]\nsettings = kivraopt.ini\ndesign = sensitivity:2\nreplicates = 2\n"
                           "common_seeds = yes\nfirst_seed = 8\ncycles = 15\n[range]\npd.DC = 5..9\n"
                           "general.mutation = log:0.001..0.1\n");
  const Outcome by_study = batch_as_given({"--study", s.string(), "--out", path("a").string(), "--jobs", "2"});
  ASSERT_EQ(by_study.code, 0) << by_study.err;
  const Outcome by_flags =
      batch({"--design", "sensitivity:2", "--range", "pd.DC=5..9", "--range", "general.mutation=log:0.001..0.1",
             "--replicates", "2", "--common-seeds", "--seed", "8", "--cycles", "15", "--out", path("b").string()});
  ASSERT_EQ(by_flags.code, 0) << by_flags.err;
  EXPECT_EQ(tree_of(path("a")), tree_of(path("b")));
  EXPECT_NE(read_file(path("a") / "sweep_plan.txt").find("design: sensitivity:2\n"), std::string::npos);
}

TEST_F(StudyFileBatchTest, AStudyFileOfReplicatesUntilSureMakesTheFolderOfItsOptions) {
  const fs::path s = study("sure.kivrastudy",
                           "[study]\nsettings = kivraopt.ini\nuntil_ci = C_in_CA=0.05\nmax_replicates = 10\n"
                           "first_seed = 8\ncycles = 15\n[sweep]\npd.DC = 4,10\n");
  const Outcome by_study = batch_as_given({"--study", s.string(), "--out", path("a").string(), "--jobs", "2"});
  ASSERT_EQ(by_study.code, 0) << by_study.err;
  const Outcome by_flags = batch({"--sweep", "pd.DC=4,10", "--until-ci", "C_in_CA=0.05", "--max-replicates", "10",
                                  "--seed", "8", "--cycles", "15", "--out", path("b").string()});
  ASSERT_EQ(by_flags.code, 0) << by_flags.err;
  EXPECT_EQ(by_study.out, by_flags.out);
  EXPECT_EQ(tree_of(path("a")), tree_of(path("b")));
  EXPECT_NE(read_file(path("a") / "sweep_plan.txt").find("until sure: C_in_CA=0.05\nmax replicates: 10\n"),
            std::string::npos);
  // An outcome the report does not summarise a point by is refused at the study file's line, as the option
  // refuses it, never taken by one and refused by the other.
  const fs::path other = study("other.kivrastudy", "[study]\nuntil_ci = std_weal=1\nmax_replicates = 10\n");
  const Outcome refused = batch_as_given({"--study", other.string(), "--out", path("c").string()});
  EXPECT_EQ(refused.code, 2);
  EXPECT_NE(refused.err.find("other.kivrastudy: line 2: until_ci: expects OUTCOME=HALF_WIDTH"), std::string::npos)
      << refused.err;
  EXPECT_FALSE(fs::exists(path("c")));
}

TEST_F(StudyFileBatchTest, EmbeddedSettingsRunAsTheSameSettingsFileWould) {
  const fs::path s = study("embedded.kivrastudy",
                           "[study]\nreplicates = 2\nfirst_seed = 3\n[settings]\ngeneral.w_width = 10\n"
                           "general.w_height = 10\ngeneral.ini_n_agents = 20\ngeneral.n_cycles = 12\n"
                           "general.save_details = 1\n[sweep]\npd.DC = 5,7\n");
  write_file(path("same.ini"),
             "[general]\nw_width=10\nw_height=10\nini_n_agents=20\nn_cycles=12\nsave_details=1\n");
  const Outcome by_study = batch_as_given({"--study", s.string(), "--out", path("a").string()});
  ASSERT_EQ(by_study.code, 0) << by_study.err;
  const Outcome by_flags = batch_as_given({"--settings", path("same.ini").string(), "--sweep", "pd.DC=5,7",
                                           "--replicates", "2", "--seed", "3", "--out", path("b").string()});
  ASSERT_EQ(by_flags.code, 0) << by_flags.err;
  EXPECT_EQ(tree_of(path("a")), tree_of(path("b")));
}

TEST_F(StudyFileBatchTest, ABadStudyIsRefusedByFileLineAndKeyAndNothingIsCreated) {
  struct Case {
    const char* text;
    Args beside;
    const char* refusal;  // a part of the message; the study file's name comes first where it is the study's fault
  } cases[] = {
      {"[study]\nsettings = kivraopt.ini\n[sweep]\npd.XX = 1,2\n", {}, ": line 4: pd.XX: 'pd.XX' is not a key"},
      {"[study]\nsettings = kivraopt.ini\n[sweep]\npd.DC = 4,200\n", {}, ": line 4: pd.DC: pd.DC holds -128 to 127"},
      {"[study]\nsettings = kivraopt.ini\n[sweep]\npd.DC =\n", {}, ": line 4: pd.DC: an empty list"},
      {"[set]\npd.DC = 6\npd.dc = 7\n", {}, ": line 3: pd.dc: given twice (first on line 2)"},
      {"[study]\nreplicates = 2\nreplicates = 3\n", {}, ": line 3: replicates: given twice"},
      // Values the settings file holds but no run can start with.
      {"[study]\nsettings = kivraopt.ini\n[sweep]\nca.v_vr = 1,6\n", {}, ": line 4: ca.v_vr: ca.v_vr=6: "},
      {"[study]\nsettings = kivraopt.ini\n[set]\npd.CC = 9\n", {}, ": line 4: pd.CC: "},
      // A settings file the study names that is not there.
      {"[study]\nsettings = none.ini\n", {}, "none.ini cannot be read: there is no such file"},
      // Options beside it are read as on their own.
      {"[set]\npd.DC = 6\n", {"--set", "pd.DC=7"}, "--set pd.DC is given twice"},
      {"[study]\ncycles = 10\n", {"--resume", "x"}, "--study plans runs, and --resume works on a folder"},
      {"[study]\n", {"--study", "other.kivrastudy"}, "--study is given twice"},
  };
  for (const Case& c : cases) {
    const fs::path s = study("bad.kivrastudy", c.text);
    const fs::path out = path("never");
    const Outcome o = batch_as_given(with({"--study", s.string(), "--out", out.string()}, c.beside));
    EXPECT_EQ(o.code, 2) << c.text << o.err;
    EXPECT_NE(o.err.find(c.refusal), std::string::npos) << c.text << "\ngave: " << o.err;
    if (o.err.find(": line ") != std::string::npos) {
      EXPECT_EQ(o.err.rfind("kivra-batch: " + s.string() + ": line ", 0), 0u) << o.err;
    }
    EXPECT_FALSE(fs::exists(out)) << c.text;
  }
  const Outcome missing = batch_as_given({"--study", path("none.kivrastudy").string(), "--out", "x"});
  EXPECT_EQ(missing.code, 2);
  EXPECT_EQ(missing.err, "kivra-batch: " + path("none.kivrastudy").string() + ": there is no such file\n");
}

}  // namespace
}  // namespace kivra::testing
