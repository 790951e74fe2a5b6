/*
 * Tests for reading study files. read_study_text turns a study's text into a StudyFile, or into a
 * refusal that starts with the given file name and usually the line and key. study_text writes a
 * StudyFile back as one canonical text, and reading that text gives the same text again.
 * runnable_study turns a StudyFile into the Study that is run. read_study_file adds the checks for
 * a path on disk. study_values_refusal then checks the read values against a settings file before
 * anything runs.
 */
#include "study/study_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "settings/ini_file.h"
#include "temp_folder.h"

namespace kivra::study {
namespace {

using kivra::testing::TempFolder;

constexpr const char* kFull = R"(# Norms against metanorms
[study]
name = Norms against metanorms
settings = base.ini
replicates = 4
first_seed = 100
cycles = 300
checkpoint_every = 100
charts = yes
pictures = 2

[set]
general.save_details = 1

[sweep]
ca.metanorms = 0, 1
ca.v_vr = 2..10 step 4
general.mutation = 0.05..0.2 step 0.05
)";

TEST(StudyFile, AFullStudyIsReadIntoItsParts) {
  // The second argument is only the name that refusals begin with; no file is opened.
  const ReadStudy read = read_study_text(kFull, "norms.kivrastudy");
  ASSERT_TRUE(read.study) << read.refusal;
  const StudyFile& s = *read.study;
  EXPECT_EQ(s.name, "Norms against metanorms");
  EXPECT_EQ(s.settings_file, "base.ini");
  EXPECT_FALSE(s.embedded_settings);
  EXPECT_EQ(s.replicates, 4);
  EXPECT_EQ(s.first_seed, 100u);
  EXPECT_EQ(s.cycles, 300);
  EXPECT_EQ(s.checkpoint_every, 100);
  EXPECT_TRUE(s.charts);
  EXPECT_EQ(s.pictures, 2);
  ASSERT_EQ(s.sets.size(), 1u);
  // Set keys keep the line they were read from, so later checks against the settings can still
  // name that line.
  EXPECT_EQ(s.sets[0].line, 13);
  ASSERT_EQ(s.sweeps.size(), 3u);
  EXPECT_EQ(s.sweeps[0].values, (std::vector<std::string>{"0", "1"}));
  // 2..10 step 4 gives 2, 6 and 10, with both ends included.
  EXPECT_EQ(s.sweeps[1].values, (std::vector<std::string>{"2", "6", "10"}));
  // Reals are stepped exactly, in decimal, never by adding binary fractions.
  EXPECT_EQ(s.sweeps[2].values, (std::vector<std::string>{"0.05", "0.1", "0.15", "0.2"}));
  // Runs are the product of the sweeps' value counts times the replicates: 2 × 3 × 4 points × 4
  // replicates = 96.
  EXPECT_EQ(s.runs(), 2u * 3u * 4u * 4u);
  // A relative settings name is taken from the study file's own folder.
  EXPECT_EQ(settings_path(s, "/data/studies/norms.kivrastudy"), "/data/studies/base.ini");
}

// What the desktop runs of a study file is the study the file gives: the
// design, the seeds and the rule of replicates until sure as well as the keys.
TEST(StudyFile, TheRunnableStudyKeepsTheRuleOfReplicatesUntilSure) {
  // No replicates key is given here: the refusal cases show that replicates together with until_ci
  // is refused.
  const ReadStudy read = read_study_text(
      "[study]\nuntil_ci = C_in_CA=0.02\nmax_replicates = 15\nfirst_seed = 3\ncommon_seeds = yes\n"
      "[sweep]\npd.DC = 4,8\n",
      "sure.kivrastudy");
  ASSERT_TRUE(read.study) << read.refusal;
  const Study study = runnable_study(*read.study, "/data/sure.kivrastudy").study;
  ASSERT_TRUE(study.until_sure);
  EXPECT_EQ(study.until_sure->outcome, "C_in_CA");
  EXPECT_EQ(study.until_sure->half_width, 0.02);
  EXPECT_EQ(study.until_sure->max_replicates, 15);
  // round_size is not a key of the file; it always comes from kReplicatesPerRound.
  EXPECT_EQ(study.until_sure->round_size, kReplicatesPerRound);
  EXPECT_TRUE(study.common_seeds);
  EXPECT_EQ(study.first_seed, 3u);
  ASSERT_EQ(study.sweeps.size(), 1u);
}

// Writing a study gives one text whatever the spacing, case and comments of
// the file it was read from, and reading that text gives the same text again.
TEST(StudyFile, TheWrittenTextIsCanonicalAndReadsBackToItself) {
  // Sections are out of order and in mixed case, there are ';' comments and blank lines, and the
  // spacing around '=' and 'step' is uneven.
  const std::string untidy = R"(
; comments and blanks go
[SWEEP]
ca.v_vr=2..10   step   4
ca.metanorms = 0,1
[Study]
Charts = no
replicates=3
[settings]
pd.DC = 6
general.w_width = 10
pd.CC = 3
)";
  const ReadStudy first = read_study_text(untidy, "a");
  ASSERT_TRUE(first.study) << first.refusal;
  const std::string text = study_text(*first.study);
  // In the canonical text [study] comes first and keys are written as 'key = value' in a fixed
  // order (replicates before charts, whatever the file's order). 'step' gets single spaces, lists
  // keep their commas as written, [settings] keys keep their file order, and a blank line stands
  // between sections.
  EXPECT_EQ(text,
            "[study]\nreplicates = 3\ncharts = no\n\n[sweep]\nca.v_vr = 2..10 step 4\nca.metanorms = 0,1\n\n"
            "[settings]\npd.DC = 6\ngeneral.w_width = 10\npd.CC = 3\n");
  // Reading the canonical text back must give exactly the same text.
  const ReadStudy again = read_study_text(text, "b");
  ASSERT_TRUE(again.study) << again.refusal;
  EXPECT_EQ(study_text(*again.study), text);
  // The embedded settings as a settings file, a section each.
  EXPECT_EQ(embedded_settings_text(*again.study->embedded_settings), "[pd]\nDC=6\nCC=3\n[general]\nw_width=10\n");
  // An empty file is a study too: one run of the settings as they are.
  const ReadStudy empty = read_study_text("", "c");
  // An empty text is accepted, not refused.
  ASSERT_TRUE(empty.study);
  EXPECT_EQ(empty.study->runs(), 1u);
  // Keys the file never gave are still written, with their default values, so the text names every
  // setting.
  EXPECT_EQ(study_text(*empty.study), "[study]\nreplicates = 1\ncharts = no\n");

  // A sampled design: its design and common seeds in [study], its ranges in [range].
  const ReadStudy sampled = read_study_text(
      "[range]\nPD.DC=2..12\ngeneral.mutation =  log:0.0010..0.1\n[study]\ncommon_seeds=yes\nreplicates=4\n"
      "design=sensitivity:64\n",
      "d");
  ASSERT_TRUE(sampled.study) << sampled.refusal;
  EXPECT_EQ(sampled.study->design, (Design{DesignKind::sensitivity, 64}));
  // With sensitivity:64 over 2 ranged keys there are 64 × (2 + 2) = 256 points, and 4 replicates
  // each gives 1024 runs.
  EXPECT_EQ(sampled.study->runs(), 64u * 4u * 4u);  // 64 rows of 2 keys + 2 points, 4 replicates each
  const std::string sampled_text = study_text(*sampled.study);
  // log:0.0010 is written as log:0.001. The key keeps its case (PD.DC), and design leads the
  // [study] section.
  EXPECT_EQ(sampled_text,
            "[study]\ndesign = sensitivity:64\nreplicates = 4\ncommon_seeds = yes\ncharts = no\n\n[range]\n"
            "PD.DC = 2..12\ngeneral.mutation = log:0.001..0.1\n");
  const ReadStudy sampled_again = read_study_text(sampled_text, "e");
  ASSERT_TRUE(sampled_again.study) << sampled_again.refusal;
  EXPECT_EQ(study_text(*sampled_again.study), sampled_text);

  // Replicates until sure in place of replicates: M numbers each point's runs.
  const ReadStudy sure = read_study_text(
      "[sweep]\npd.DC = 4,8\n[study]\nMAX_replicates = 20\nuntil_ci = C_in_CA=0.020\n", "f");
  ASSERT_TRUE(sure.study) << sure.refusal;
  ASSERT_TRUE(sure.study->until_sure);
  EXPECT_EQ(sure.study->until_sure->outcome, "C_in_CA");
  EXPECT_EQ(sure.study->until_sure->half_width, 0.02);
  // Under until_ci the runs are counted at max_replicates for each point: 2 points × 20 = 40.
  EXPECT_EQ(sure.study->runs(), 2u * 20u);
  const std::string sure_text = study_text(*sure.study);
  // 0.020 is written as 0.02 and MAX_replicates as max_replicates, and neither replicates nor a
  // round size appears.
  EXPECT_EQ(sure_text, "[study]\nuntil_ci = C_in_CA=0.02\nmax_replicates = 20\ncharts = no\n\n[sweep]\npd.DC = 4,8\n");
  const ReadStudy sure_again = read_study_text(sure_text, "g");
  ASSERT_TRUE(sure_again.study) << sure_again.refusal;
  EXPECT_EQ(study_text(*sure_again.study), sure_text);
}

TEST(StudyFile, RefusalsNameTheFileTheLineAndTheKey) {
  // Each refusal is matched only as a prefix, so a case can stop before the part of the message it
  // does not care about. For first_seed = 2147483640 under until_ci with max_replicates = 10, the
  // last seed of the block is 2147483640 + 9 = 2147483649, which is above 2147483647.
  struct Case {
    const char* text;
    // An empty refusal means the text must be accepted.
    const char* refusal;  // the start of the message after "s.kivrastudy: "
  } cases[] = {
      {"[study]\nreplicates = 2\nreplicatse = 3\n", "line 3: replicatse: is not a key of [study]"},
      {"[study]\nreplicates = 0\n", "line 2: replicates: 0 is not in 1 to 1000000"},
      {"[study]\nreplicates = 2\nREPLICATES = 3\n", "line 3: REPLICATES: given twice (first on line 2)"},
      {"[study]\nfirst_seed = 2147483648\n", "line 2: first_seed: 2147483648 is not in 0 to 2147483647"},
      {"[study]\nfirst_seed = 2147483647\nreplicates = 2\n", "first_seed: the last of the 2 runs"},
      {"[study]\ncycles = -5\n", "line 2: cycles: '-5' is not a whole number"},
      {"[study]\ncharts = 1\n", "line 2: charts: is yes or no, not '1'"},
      {"[study]\npictures = 128\n", "line 2: pictures: 128 is not in 1 to 127"},
      {"[study]\nsettings =\n", "line 2: settings: names no settings file"},
      {"[study]\nsettings = a.ini\n[settings]\npd.DC = 6\n", "line 3: settings: the study names a settings file"},
      {"[set]\npd.XX = 3\n", "line 2: pd.XX: is not a key of the settings file"},
      {"[set]\nDC = 3\n", "line 2: DC: keys of [set] are SECTION.KEY"},
      {"[set]\npd.DC = 200\n", "line 2: pd.DC: pd.DC holds -128 to 127, not 200"},
      {"[set]\nca.metanorms = 2\n", "line 2: ca.metanorms: ca.metanorms is a switch"},
      {"[set]\npd.DC = 6\n[sweep]\nPD.dc = 4,8\n", "line 4: PD.dc: given twice (first on line 2)"},
      {"[sweep]\npd.DC = 4\npd.DC = 8\n", "line 3: pd.DC: given twice (first on line 2)"},
      {"[sweep]\npd.DC =\n", "line 2: pd.DC: an empty list"},
      {"[sweep]\npd.DC = 4,,8\n", "line 2: pd.DC: an empty value in the list '4,,8'"},
      {"[sweep]\npd.DC = 4,8,04\n", "line 2: pd.DC: 4 and 04 are the same value"},
      {"[sweep]\npd.DC = 4,200\n", "line 2: pd.DC: pd.DC holds -128 to 127, not 200"},
      {"[sweep]\npd.DC = 100..140 step 20\n", "line 2: pd.DC: pd.DC holds -128 to 127, not 140"},
      {"[sweep]\npd.DC = 12..2 step 2\n", "line 2: pd.DC: the list runs from 12 up to 2"},
      {"[sweep]\npd.DC = 2..12 step 0\n", "line 2: pd.DC: the step must be above 0"},
      {"[sweep]\npd.DC = 2..12\n", "line 2: pd.DC: '2..12' is neither a list"},
      {"[sweep]\npd.DC = 2..12 step 2.5\n", "line 2: pd.DC: '2..12 step 2.5' needs integers"},
      {"[sweep]\ngeneral.mutation = 0.1,0,2\n", ""},  // accepted: three rates
      {"[sweep]\ngeneral.mutation = 0.1,abc\n", "line 2: general.mutation: general.mutation takes a real number"},
      {"[sweep]\ngeneral.mutation = 0..1 step 0.0000000001\n", "line 2: general.mutation: '0..1 step"},
      {"[sweep]\npd.DC = -1000000..1000000 step 1\n", "line 2: pd.DC: the list has 2000001 values"},
      {"[study]\ncycles = 100\n[set]\ngeneral.n_cycles = 50\n", "line 4: cycles: cycles and general.n_cycles"},
      {"[settings]\npd.DC = 6\npd.dc = 7\n", "line 3: pd.dc: given twice (first on line 2)"},
      {"[settings]\ngeneral.nonsense = 6\n", "line 2: general.nonsense: is not a key of the settings file"},
      {"replicates = 2\n", "line 1: replicates: stands before the first [section]"},
      {"[study]\nreplicates 2\n", "line 2: 'replicates 2' is no KEY = VALUE line"},
      {"[stduy]\n", "line 1: [stduy] is not a section of a study file"},
      {"[study\nreplicates = 2\n", "line 1: '[study' opens a section that is never closed"},
      {"[study]\r\n\r\nreplicates = x\r\n", "line 3: replicates: 'x' is not a whole number"},
      {"[study]\ndesign = sobol\n", "line 2: design: the design sobol needs its sample size"},
      {"[study]\ndesign = cube:4\n", "line 2: design: 'cube:4' is no design"},
      {"[study]\ndesign = sobol:8\n", "line 2: design: sobol:8 draws its points over ranges"},
      {"[study]\ncommon_seeds = 1\n", "line 2: common_seeds: is yes or no, not '1'"},
      {"[range]\npd.DC = 2..12\n", "line 2: [range] gives the keys of a sampled design"},
      {"[study]\ndesign = sobol:8\n[range]\npd.DC = 12..2\n", "line 4: pd.DC: "},
      {"[study]\ndesign = sobol:8\n[range]\nDC = 2..12\n", "line 4: DC: keys of [range] are SECTION.KEY"},
      {"[study]\ndesign = sobol:8\n[range]\ngeneral.mutation = log:0..0.1\n", "line 4: general.mutation: "},
      {"[study]\ndesign = sobol:8\n[set]\npd.DC = 6\n[range]\npd.dc = 2..12\n",
       "line 6: pd.dc: given twice (first on line 4); a key is set, swept or drawn"},
      {"[study]\ndesign = sobol:8\n[sweep]\npd.CC = 2,3\n[range]\npd.DC = 2..12\n",
       "line 4: [sweep] lists the values of a grid"},
      {"[study]\ndesign = sobol:8\ncommon_seeds = yes\n[range]\npd.DC = 5..9\n", ""},
      {"[study]\ndesign = sobol:2\nfirst_seed = 2147483647\nreplicates = 2\ncommon_seeds = yes\n[range]\npd.DC = 5..9\n",
       "first_seed: the last of the 4 runs"},
      {"[study]\ndesign = sobol:2\nfirst_seed = 2147483646\nreplicates = 2\ncommon_seeds = yes\n[range]\npd.DC = 5..9\n",
       ""},  // two seeds, shared by both points
      {"[study]\nuntil_ci = C_in_XX=0.1\nmax_replicates = 10\n", "line 2: until_ci: expects OUTCOME=HALF_WIDTH"},
      {"[study]\nuntil_ci = r_seed=0.1\nmax_replicates = 10\n", "line 2: until_ci: expects OUTCOME=HALF_WIDTH"},
      {"[study]\nuntil_ci = C_in_CA=0\nmax_replicates = 10\n", "line 2: until_ci: the half width '0' is not"},
      {"[study]\nuntil_ci = C_in_CA=nan\nmax_replicates = 10\n", "line 2: until_ci: the half width 'nan' is not"},
      {"[study]\nuntil_ci = C_in_CA=0.1\n", "line 2: until_ci: needs max_replicates"},
      {"[study]\nmax_replicates = 10\n", "line 2: max_replicates: is the most replicates until_ci runs"},
      {"[study]\nuntil_ci = C_in_CA=0.1\nmax_replicates = 4\n", "line 3: max_replicates: 4 is not in 5 to"},
      {"[study]\nreplicates = 3\nuntil_ci = C_in_CA=0.1\nmax_replicates = 10\n",
       "line 3: until_ci: replicates gives every point the same replicates"},
      {"[study]\nfirst_seed = 2147483640\nuntil_ci = C_in_CA=0.1\nmax_replicates = 10\n",
       "first_seed: the last of the 10 runs"},  // every seed of the block, run or not
  };
  for (const Case& c : cases) {
    const ReadStudy read = read_study_text(c.text, "s.kivrastudy");
    // The accepted cases are checked here and skip the refusal check below.
    if (*c.refusal == '\0') {
      EXPECT_TRUE(read.study) << c.text << read.refusal;
      continue;
    }
    EXPECT_FALSE(read.study) << c.text;
    // rfind at position 0 returns 0 only when the refusal starts with "s.kivrastudy: " followed by
    // the expected text.
    EXPECT_EQ(read.refusal.rfind(std::string("s.kivrastudy: ") + c.refusal, 0), 0u)
        << c.text << "\ngave: " << read.refusal;
  }
  // The explicit length of 18 keeps the NUL, which a C string would end at, and leaves off the
  // last newline. Text that holds a NUL is refused as a whole, with no line number.
  EXPECT_EQ(read_study_text(std::string("[study]\nname = a\0b\n", 18), "s").refusal, "s: not a text file");
}

TEST(StudyFile, FilesThatAreNoStudyAreRefusedByName) {
  TempFolder dir;
  const std::filesystem::path missing = dir.path() / "none.kivrastudy";
  // A missing path and a folder are refused differently, each message led by the full path string.
  EXPECT_EQ(read_study_file(missing).refusal, missing.string() + ": there is no such file");
  EXPECT_EQ(read_study_file(dir.path()).refusal, dir.path().string() + ": not a file");
  const std::filesystem::path good = dir.path() / "s.kivrastudy";
  // The same full study that read_study_text accepts is accepted from disk too.
  kivra::testing::write_file(good, kFull);
  EXPECT_TRUE(read_study_file(good).study);
}

// A value the settings file can hold but no run can start with, or one the
// options would change when applied, is named with its line before
// anything runs.
TEST(StudyFile, ValuesNoRunCanStartWithAreNamedWithTheirLine) {
  struct Case {
    const char* text;
    // These texts all read; only the check of their values against the settings tells them apart.
    const char* refusal;  // the start of the message; "" when every value passes
  } cases[] = {
      {"[sweep]\nca.metanorms = 0,1\nca.v_vr = 0..4 step 2\n", ""},
      {"[set]\npd.DC = 6\n[sweep]\npd.CC = 1,2,7\n", "s: line 4: pd.CC: "},
      {"[sweep]\nca.v_vr = 1,2,6\n", "s: line 2: ca.v_vr: "},
      {"[set]\ngeneral.mutation = 5\n", "s: line 2: general.mutation: "},
  };
  for (const Case& c : cases) {
    const ReadStudy read = read_study_text(c.text, "s");
    // Each case must first pass read_study_text, so any refusal below comes from
    // study_values_refusal alone.
    ASSERT_TRUE(read.study) << c.text << read.refusal;
    // A default-constructed IniFile is what the values are checked against here.
    IniFile settings;  // the defaults
    // The refusal starts with the name given here ("s"), then the line and key of the value that
    // fails.
    const std::optional<std::string> refused = study_values_refusal(*read.study, settings, '.', "s");
    if (*c.refusal == '\0') {
      EXPECT_FALSE(refused) << c.text << *refused;
    } else {
      ASSERT_TRUE(refused) << c.text;
      // As above, only the start of the message is compared.
      EXPECT_EQ(refused->rfind(c.refusal, 0), 0u) << c.text << "\ngave: " << *refused;
    }
  }
}

}  // namespace
}  // namespace kivra::study
