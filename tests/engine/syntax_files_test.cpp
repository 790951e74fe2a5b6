/*
 * Checks the syntax files that let a statistics package load the program's three data tables:
 * syntax_file_text must produce each text byte for byte, and write_syntax_file must place it
 * beside its data file. The expected text is assembled here from head_lines, the eleven lines all
 * tables share including the data path line, and one tail per table, joined by crlf_file with CRLF
 * after every line. kTables ties each table to its data file, its syntax file and its tail, and
 * most tests loop over it. Other tests cover apostrophes in the path, a missing data file, a
 * syntax file already present, a folder name with a line break, a syntax file that cannot be
 * created, and the joining of folder and file name.
 */
#include "engine/syntax_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "temp_folder.h"

namespace kivra {
namespace {

using testing::read_file;
using testing::TempFolder;
using testing::write_file;

// The expected files, line by line as the statistics package reads them.

// Lines 1 to 11, with the delimiter line and the data path line given.
std::vector<std::string> head_lines(bool one_cycle, const std::string& file_line) {
  // The one-cycle table differs in two lines: its GET DATA line has no leading space, and its data
  // is split on semicolons. The others use a tab, written in the syntax as a backslash and a t,
  // which the escaped C++ string gives as two characters.
  return {
      " *THIS SYNTAX WAS WRITTEN FOR SPSS 10.0",
      " *IN THE MAIN MENU OF THIS SYNTAX WINDOW, CLICK ON \"RUN ALL\"",
      "",
      one_cycle ? "GET DATA  /TYPE = TXT" : " GET DATA  /TYPE = TXT",
      file_line,
      " /DELCASE = LINE",
      one_cycle ? " /DELIMITERS = \";\"" : " /DELIMITERS = \"\\t\"",
      " /ARRANGEMENT = DELIMITED",
      " /FIRSTCASE = 2",
      " /IMPORTCASE = ALL",
      " /VARIABLES =",
  };
}

// Lines 12 on of kivradet.SPS.
const std::vector<std::string> kDetailedTail = {
    " cycle F2.2",
    " n_agents F2.2",
    " n_games F4.2",
    " av_wealt F7.2",
    " st_wealt F7.2",
    " c_in_CA F5.2",
    " CC F5.2",
    " DD F5.2",
    " b_str F5.2",
    " v_str F5.2",
    " g_str F5.2",
    " r_str F5.2",
    " b_rel F5.2",
    " v_rel F5.2",
    " g_rel F5.2",
    " r_rel F5.2",
    " std_b_st F5.2",
    " std_v_st F5.2",
    " std_g_st F5.2",
    " std_r_st F5.2",
    " std_b_rl F5.2",
    " std_v_rl F5.2",
    " std_g_rl F5.2",
    " std_r_rl F5.2",
    " n_g1_ags F2.2",
    " n_g2_ags F2.2",
    " n_g3_ags F2.2",
    " g1_b_st F5.2",
    " g1_v_str F5.2",
    " g1_g_str F5.2",
    " g1_r_str F5.2",
    " g1_b_rel F5.2",
    " g1_v_rel F5.2",
    " g1_g_rel F5.2",
    " g1_r_rel F5.2",
    " g2_b_str F5.2",
    " g2_v_str F5.2",
    " g2_g_str F5.2",
    " g2_r_str F5.2",
    " g2_b_rel F5.2",
    " g2_v_rel F5.2",
    " g2_g_rel F5.2",
    " g2_r_rel F5.2",
    " g3_b_str F5.2",
    " g3_v_str F5.2",
    " g3_g_str F5.2",
    " g3_r_str F5.2",
    " g3_b_rel F5.2",
    " g3_v_rel F5.2",
    " g3_g_rel F5.2",
    " g3_r_rel F5.2",
    " .",
    "",
    "",
    "Var labels",
    "cycle \"Cycle\"",
    "/n_agents \"Number of Agents\"",
    "/n_games \"Number of games in Prisoner's Dilemma\"",
    "/av_wealt \"Average Wealth\"",
    "/st_wealt \"Std. Dev. of Wealth\"",
    "/c_in_CA \"Proportion of cooperation in Collective Action\"",
    "/CC \"Proportion of CC in Prisoner's Dilemma\"",
    "/DD \"Proportion of DD in Prisoner's Dilemma\"",
    "/b_str \"Average Boldness towards strangers\"",
    "/b_rel \"Average Boldness towards relatives\"",
    "/v_str \"Average Vengefulness towards strangers\"",
    "/v_rel \"Average Vengefulness towards relatives\"",
    "/g_str \"Average Gratefulneess towards strangers\"",
    "/g_rel \"Average Gratefulness towards relatives\"",
    "/r_str \"Average Remembrance towards strangers\"",
    "/r_rel \"Average Remembrance towards relatives\"",
    "/std_b_st \"Std. Dev. of Average Boldness t. str.\"",
    "/std_b_rl \"Std. Dev. of Average Boldness t. rel.\"",
    "/std_v_st \"Std. Dev. of Average Vengefulness t. str.\"",
    "/std_v_rl \"Std. Dev. of Average Vengefulness t. rel.\"",
    "/std_g_st \"Std. Dev. of Average Gratefulness t. str.\"",
    "/std_g_rl \"Std. Dev. of Average Gratefulness t. rel.\"",
    "/std_r_st \"Std. Dev. of Average Remembrance t. str.\"",
    "/std_r_rl \"Std. Dev. of Average Remembrance t. rel.\"",
    "/n_g1_ags \"Number of agents in fitness group 1\"",
    "/n_g2_ags \"Number of agents in fitness group 2\"",
    "/n_g3_ags \"Number of agents in fitness group 3\"",
    "/g1_b_st \"Average Boldness t. str. of group 1\"",
    "/g1_b_rel \"Average Boldness t. rel. of group 1\"",
    "/g1_v_str \"Average Vengefulness t. str. of group 1\"",
    "/g1_v_rel \"Average Vengefulness t. rel. of group 1\"",
    "/g1_g_str \"Average Gratefulness t. str. of group 1\"",
    "/g1_g_rel \"Average Gratefulness t. rel. of group 1\"",
    "/g1_r_str \"Average Remembrance t. str. of group 1\"",
    "/g1_r_rel \"Average Remembrance t. rel. of group 1\"",
    "/g2_b_str \"Average Boldness t. str. of group 2\"",
    "/g2_b_rel \"Average Boldness t. rel. of group 2\"",
    "/g2_v_str \"Average Vengefulness t. str. of group 2\"",
    "/g2_v_rel \"Average Vengefulness t. rel. of group 2\"",
    "/g2_g_str \"Average Gratefulness t. str. of group 2\"",
    "/g2_g_rel \"Average Gratefulness t. rel. of group 2\"",
    "/g2_r_str \"Average Remembrance t. str. of group 2\"",
    "/g2_r_rel \"Average Remembrance t. rel. of group 2\"",
    "/g3_b_str \"Average Boldness t. str. of group 3\"",
    "/g3_b_rel \"Average Boldness t. rel. of group 3\"",
    "/g3_v_str \"Average Vengefulness t. str. of group 3\"",
    "/g3_v_rel \"Average Vengefulness t. rel. of group 3\"",
    "/g3_g_str \"Average Gratefulness t. str. of group 3\"",
    "/g3_g_rel \"Average Gratefulness t. rel. of group 3\"",
    "/g3_r_str \"Average Remembrance t. str. of group 3\"",
    "/g3_r_rel \"Average Remembrance t. rel. of group 3\" .",
    "",
    "",
};

// Lines 12 on of kivrasum.SPS.
const std::vector<std::string> kSummaryTail = {
    " r_seed F8.2",
    " n_agents F4.2",
    " w_width F2.2",
    " w_height F2.2",
    " n_cycles F3.2",
    " flat F1.2",
    " pd_game F1.2",
    " ca_game F1.2",
    " bold F2.2",
    " veng F2.2",
    " grat F2.2",
    " remb F2.2",
    " die_af_r F2.2",
    " age F2.2",
    " age_std F1.2",
    " repro F2.2",
    " repr_std F2.2",
    " rec_rel F1.2",
    " sexual F1.2",
    " mutation F2.2",
    " malthus1 F2.2",
    " malthus2 F2.2",
    " trust F3.2",
    " move_rd F3.2",
    " best_ngb F3.2",
    " DC F3.2",
    " CC F3.2",
    " DD F3.2",
    " CD F3.2",
    " cost_c F3.2",
    " soc_gain F3.2",
    " norms F3.2",
    " metanorm F3.2",
    " vsion_ca F3.2",
    " cost_pun F3.2",
    " cost_bp F3.2",
    " inh_rel F3.2",
    " inh_soc F3.2",
    " av_wealt F7.2",
    " std_weal F6.2",
    " av_bld_s F5.2",
    " av_vg_s F5.2",
    " av_gt_s F5.2",
    " av_rb_s F5.2",
    " av_bld_r F5.2",
    " av_vg_r F5.2",
    " av_gt_r F5.2",
    " av_rb_r F5.2",
    " CC_in_PD F5.2",
    " DD_in_PD F5.2",
    " C_in_CA F5.2",
    " .",
    "",
    "COMPUTE density = n_agents / (w_width * w_height) .",
    "EXECUTE .",
    "",
    "var labels",
    "r_seed \"Random Seed\" ",
    "/  n_agents \"Initial number of agents\"",
    "/  w_width \"World width\" ",
    "/  w_height \"World height\" ",
    "/  n_cycles \"Number of cycles\" ",
    "/  flat \"Flat world\" ",
    "/  pd_game \"Prisoner's Dilemma\" ",
    "/  ca_game \"Collective Action\" ",
    "/  bold \"Average Boldness in first population\" ",
    "/  veng \"Average Vengefulness in first population\"",
    "/  grat \"Average Gratefulness in first population\" ",
    "/  remb \"Average Remembrance in first population\" ",
    "/  age \"Average Age of Death\" ",
    "/  age_std \"Std. Dev. of Age of Death\" ",
    "/  repro \"Average Age of Reproduction\" ",
    "/  repr_std \"Std. Dev. of Age of Reproduction\" ",
    "/  die_af_r \"Die after reproducing\"",
    "/  rec_rel \"Recognize Relatives\" ",
    "/  sexual \"Sexual Reproduction\" ",
    "/  mutation \"Mutation Rate\" ",
    "/  malthus1 \"Maximum percentage of occupied cells\" ",
    "/  malthus2 \"Percentage of mortality during Malthusian correction\" ",
    "/  trust \"Trust Game\" ",
    "/  move_rd \"Move randomly\" ",
    "/  best_ngb \"Towards the best neighbor\"",
    "/  DC \"Payoff for DC\" ",
    "/  CC \"Payoff for CC\" ",
    "/  DD \"Payoff for DD\" ",
    "/  CD \"Payoff for CD\" ",
    "/  cost_c \"Cost of cooperation\" ",
    "/  soc_gain \"Society gain with cooperation\" ",
    "/  norms \"Norms Game\" ",
    "/  metanorm \"Metanorms Game\" ",
    "/  vsion_ca \"Vision Range of Vigilant Agents in Collective Action\" ",
    "/  cost_pun \"Cost of Punishing a defector\" ",
    "/  cost_bp \"Cost of Being punished for defection\" ",
    "/  inh_rel \"Percentage of Wealth to Relatives\" ",
    "/  inh_soc \"Percentage of Wealth to the whole society\" ",
    "/  av_wealt \"Average Wealth\" ",
    "/  std_weal \"Std. Dev. from Average Wealth\" ",
    "/  av_bld_s \"Average Boldness towards strangers\" ",
    "/  av_bld_r \"Average Boldness towards relatives\" ",
    "/  av_vg_s \"Average Vengefulness towards strangers\" ",
    "/  av_vg_r \"Average Vengefulness towards relatives\" ",
    "/  av_gt_s \"Average Gratefulness towards strangers\" ",
    "/  av_gt_r \"Average Gratefulness towards relatives\" ",
    "/  av_rb_s \"Average Remembrance towards strangers\" ",
    "/  av_rb_r \"Average Remembrance towards relatives\" ",
    "/  CC_in_PD \"Proportion of CC in Prisoner's Dilemma\" ",
    "/  DD_in_PD \"Proportion of DD in Prisoner's Dilemma\" ",
    "/  C_in_CA \"Proportion of Cooperation in Collective Action\"",
    "/  density \"Population Density\" .",
    "",
    "",
};

// Lines 12 on of kivracyc.SPS.
const std::vector<std::string> kOneCycleTail = {
    " agent F2.2",
    " age F2.2",
    " wealth F8.2",
    " bold_str F1.2",
    " bold_rel F1.2",
    " veng_str F1.2",
    " veng_rel F1.2",
    " grat_str F1.2",
    " grat_rel F1.2",
    " remb_str F1.2",
    " remb_rel F1.2",
    " .",
    "",
    "Var labels",
    " agent \"Agent number\"",
    "/age \"Age\"",
    "/wealth \"Wealth\"",
    "/bold_str \"Boldness towards strangers\"",
    "/bold_rel \"Boldness towards relatives\"",
    "/veng_str \"Vengefulness towards strangers\"",
    "/veng_rel \"Vengefulness towards relatives\"",
    "/grat_str \"Gratefulness towards strangers\"",
    "/grat_rel \"Gratefulness towards relatives\"",
    "/remb_str \"Remembrance towards strangers\"",
    "/remb_rel \"Remembrance towards relatives\"",
    ".",
    "",
    "COMPUTE wealth = (wealth / 100000) / age .",
    "EXECUTE .",
    "",
};


// Takes head by copy so the tail can be appended to it. Every line, the blank ones included, gets
// CRLF, so a tail ending in two empty strings ends the file with three CRLFs in a row.
std::string crlf_file(std::vector<std::string> head, const std::vector<std::string>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  std::string bytes;
  for (const std::string& line : head) bytes += line + "\r\n";
  return bytes;
}

// tail points at one of the tail vectors, which live for the whole test program, so the pointer
// stays valid.
struct Expected {
  SyntaxTable table;
  const char* data_name;
  const char* syntax_name;
  const std::vector<std::string>* tail;
};

// The summary's data file name does not follow its syntax file's name, so both names are listed
// here rather than derived.
const Expected kTables[] = {
    {SyntaxTable::detailed, "kivradet.dat", "kivradet.SPS", &kDetailedTail},
    {SyntaxTable::summary, "kivramr.dat", "kivrasum.SPS", &kSummaryTail},
    {SyntaxTable::one_cycle, "kivracyc.dat", "kivracyc.SPS", &kOneCycleTail},
};

// Checks only the text, with no file system involved: the data path goes straight into the /FILE
// line.
TEST(SyntaxFiles, TextsMatchTheirTablesByteForByte) {
  // Every table is checked, and SCOPED_TRACE names the syntax file whose text differs.
  for (const Expected& e : kTables) {
    SCOPED_TRACE(e.syntax_name);
    // The path is passed as given; with no apostrophe in it, the /FILE line holds it unchanged
    // between single quotes.
    const std::string path = std::string("/home/ana/runs/") + e.data_name;
    const std::string expected =
        crlf_file(head_lines(e.table == SyntaxTable::one_cycle, " /FILE = '" + path + "'"), *e.tail);
    EXPECT_EQ(syntax_file_text(e.table, path), expected);
  }
}

TEST(SyntaxFiles, AnApostropheInTheDataPathIsDoubledSoTheStringCannotEnd) {
  // Each apostrophe becomes two, so it's' yields it''s''. The newline passes through the text
  // unchanged, while write_syntax_file refuses a folder name with a line break, as a later test
  // shows.
  const std::string text = syntax_file_text(SyntaxTable::detailed, "/data/it's'.\nHOST/kivradet.dat");
  EXPECT_NE(text.find(" /FILE = '/data/it''s''.\nHOST/kivradet.dat'\r\n"), std::string::npos);
}

TEST(SyntaxFiles, WrittenBesideThePresentDataFileNamingItsAbsolutePath) {
  for (const Expected& e : kTables) {
    SCOPED_TRACE(e.syntax_name);
    // The folder name holds an apostrophe, so the written /FILE line must show it doubled.
    TempFolder folder("kivra-o'neil");
    // The data file must exist first; its content does not matter here.
    write_file(folder / e.data_name, "header\n");
    // Only the folder is given; the function adds the data and syntax file names itself.
    const SyntaxFileOutcome out = write_syntax_file(e.table, folder.path());
    ASSERT_EQ(out.result, SyntaxFileResult::written) << out.message;
    // syntax_path reports the full path of the file written.
    EXPECT_EQ(out.syntax_path, folder / e.syntax_name);

    std::string dir = folder.path().string();
    std::string quoted;
    // Doubles apostrophes the way the text must, building the expected line without calling the
    // code under test.
    for (char c : dir) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    const std::string file_line = " /FILE = '" + quoted + "/" + e.data_name + "'";
    EXPECT_EQ(read_file(folder / e.syntax_name),
              crlf_file(head_lines(e.table == SyntaxTable::one_cycle, file_line), *e.tail));
  }
}

TEST(SyntaxFiles, MissingDataFileGivesTheButtonsMessageAndWritesNothing) {
  const struct {
    SyntaxTable table;
    const char* message;
    const char* syntax_name;
  } cases[] = {
      {SyntaxTable::detailed, "The file kivradet.dat doesn't exist.", "kivradet.SPS"},
      {SyntaxTable::summary, "The file kivramr.dat doesn't exist.", "kivrasum.SPS"},
      {SyntaxTable::one_cycle, "The file kivracyc.dat doesn't exist.", "kivracyc.SPS"},
  };
  // One folder serves all three cases, since none of them may write anything.
  TempFolder folder;
  for (const auto& c : cases) {
    const SyntaxFileOutcome out = write_syntax_file(c.table, folder.path());
    EXPECT_EQ(out.result, SyntaxFileResult::missing_data);
    // The message names the data file, not the syntax file.
    EXPECT_EQ(out.message, c.message);
    EXPECT_FALSE(std::filesystem::exists(folder / c.syntax_name));
  }
}

TEST(SyntaxFiles, AnExistingSyntaxFileIsLeftAsTheUserMadeIt) {
  TempFolder folder;
  write_file(folder / "kivramr.dat", "x\n");
  write_file(folder / "kivrasum.SPS", "edited by hand\r\n");
  // An existing syntax file is reported as already_there with its path, and its bytes are not
  // replaced.
  const SyntaxFileOutcome out = write_syntax_file(SyntaxTable::summary, folder.path());
  EXPECT_EQ(out.result, SyntaxFileResult::already_there);
  EXPECT_EQ(out.syntax_path, folder / "kivrasum.SPS");
  EXPECT_EQ(read_file(folder / "kivrasum.SPS"), "edited by hand\r\n");
}

TEST(SyntaxFiles, ALineBreakInTheFolderNameIsRefused) {
  TempFolder parent;
  // The data file is created in this folder, so only the newline in the folder's name can make the
  // call fail.
  const std::filesystem::path folder = parent / "two\nlines";
  std::filesystem::create_directory(folder);
  write_file(folder / "kivradet.dat", "x\n");
  const SyntaxFileOutcome out = write_syntax_file(SyntaxTable::detailed, folder);
  EXPECT_EQ(out.result, SyntaxFileResult::failed);
  EXPECT_FALSE(out.message.empty());
  EXPECT_FALSE(std::filesystem::exists(folder / "kivradet.SPS"));
}

TEST(SyntaxFiles, ASyntaxFileThatCannotBeCreatedIsReported) {
  TempFolder folder;
  write_file(folder / "kivracyc.dat", "x\n");
  // A link to a folder that does not exist: no syntax file is there, and
  // none can be created through it.
  std::filesystem::create_symlink(folder / "gone" / "kivracyc.SPS", folder / "kivracyc.SPS");
  // The dangling link is not taken as an existing syntax file: the result is failed rather than
  // already_there, and the message names the syntax file.
  const SyntaxFileOutcome out = write_syntax_file(SyntaxTable::one_cycle, folder.path());
  EXPECT_EQ(out.result, SyntaxFileResult::failed);
  EXPECT_NE(out.message.find("kivracyc.SPS"), std::string::npos);
}

TEST(SyntaxFiles, DataPathHasNoDoubledSeparator) {
  // A trailing slash on the folder, the root included, is not doubled; a folder without one gets a
  // single slash added.
  EXPECT_EQ(data_path_in("/", SyntaxTable::summary), "/kivramr.dat");
  EXPECT_EQ(data_path_in("/srv/runs/", SyntaxTable::detailed), "/srv/runs/kivradet.dat");
  EXPECT_EQ(data_path_in("/srv/runs", SyntaxTable::one_cycle), "/srv/runs/kivracyc.dat");
}

}  // namespace
}  // namespace kivra
