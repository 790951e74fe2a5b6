/*
 * Builds the text of an import script for one of three tables (detailed, summary, one-cycle) and
 * writes it beside the table's data file. Each table has two lists: its columns in file order,
 * which become the /VARIABLES block, and the order of its label lines. variable_named joins the
 * two by name. write_syntax_file checks in a fixed order: the data file must exist, an existing
 * script is left alone, and the data path must be free of control characters. Only then does it
 * write the script, with CRLF line ends.
 */
#include "settings/syntax_files.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>
#include <vector>

namespace kivra {

namespace {

// One column of a table. name is written in /VARIABLES and in the label lines, and the label-order
// lists look it up by name. format follows the name in /VARIABLES. label is the quoted text of the
// column's label line. Only the summary case reads blank_after_label.
struct Variable {
  const char* name;
  const char* format;
  const char* label;
  bool blank_after_label;  // the summary's label lines that end with a blank
};

// The columns of each table in file order, and the order of their label lines.
const std::vector<Variable> kDetailedVariables = {
    {"cycle", "F2.2", "Cycle", false},
    {"n_agents", "F2.2", "Number of Agents", false},
    {"n_games", "F4.2", "Number of games in Prisoner's Dilemma", false},
    {"av_wealt", "F7.2", "Average Wealth", false},
    {"st_wealt", "F7.2", "Std. Dev. of Wealth", false},
    {"c_in_CA", "F5.2", "Proportion of cooperation in Collective Action", false},
    {"CC", "F5.2", "Proportion of CC in Prisoner's Dilemma", false},
    {"DD", "F5.2", "Proportion of DD in Prisoner's Dilemma", false},
    {"b_str", "F5.2", "Average Boldness towards strangers", false},
    {"v_str", "F5.2", "Average Vengefulness towards strangers", false},
    {"g_str", "F5.2", "Average Gratefulneess towards strangers", false},
    {"r_str", "F5.2", "Average Remembrance towards strangers", false},
    {"b_rel", "F5.2", "Average Boldness towards relatives", false},
    {"v_rel", "F5.2", "Average Vengefulness towards relatives", false},
    {"g_rel", "F5.2", "Average Gratefulness towards relatives", false},
    {"r_rel", "F5.2", "Average Remembrance towards relatives", false},
    {"std_b_st", "F5.2", "Std. Dev. of Average Boldness t. str.", false},
    {"std_v_st", "F5.2", "Std. Dev. of Average Vengefulness t. str.", false},
    {"std_g_st", "F5.2", "Std. Dev. of Average Gratefulness t. str.", false},
    {"std_r_st", "F5.2", "Std. Dev. of Average Remembrance t. str.", false},
    {"std_b_rl", "F5.2", "Std. Dev. of Average Boldness t. rel.", false},
    {"std_v_rl", "F5.2", "Std. Dev. of Average Vengefulness t. rel.", false},
    {"std_g_rl", "F5.2", "Std. Dev. of Average Gratefulness t. rel.", false},
    {"std_r_rl", "F5.2", "Std. Dev. of Average Remembrance t. rel.", false},
    {"n_g1_ags", "F2.2", "Number of agents in fitness group 1", false},
    {"n_g2_ags", "F2.2", "Number of agents in fitness group 2", false},
    {"n_g3_ags", "F2.2", "Number of agents in fitness group 3", false},
    {"g1_b_st", "F5.2", "Average Boldness t. str. of group 1", false},
    {"g1_v_str", "F5.2", "Average Vengefulness t. str. of group 1", false},
    {"g1_g_str", "F5.2", "Average Gratefulness t. str. of group 1", false},
    {"g1_r_str", "F5.2", "Average Remembrance t. str. of group 1", false},
    {"g1_b_rel", "F5.2", "Average Boldness t. rel. of group 1", false},
    {"g1_v_rel", "F5.2", "Average Vengefulness t. rel. of group 1", false},
    {"g1_g_rel", "F5.2", "Average Gratefulness t. rel. of group 1", false},
    {"g1_r_rel", "F5.2", "Average Remembrance t. rel. of group 1", false},
    {"g2_b_str", "F5.2", "Average Boldness t. str. of group 2", false},
    {"g2_v_str", "F5.2", "Average Vengefulness t. str. of group 2", false},
    {"g2_g_str", "F5.2", "Average Gratefulness t. str. of group 2", false},
    {"g2_r_str", "F5.2", "Average Remembrance t. str. of group 2", false},
    {"g2_b_rel", "F5.2", "Average Boldness t. rel. of group 2", false},
    {"g2_v_rel", "F5.2", "Average Vengefulness t. rel. of group 2", false},
    {"g2_g_rel", "F5.2", "Average Gratefulness t. rel. of group 2", false},
    {"g2_r_rel", "F5.2", "Average Remembrance t. rel. of group 2", false},
    {"g3_b_str", "F5.2", "Average Boldness t. str. of group 3", false},
    {"g3_v_str", "F5.2", "Average Vengefulness t. str. of group 3", false},
    {"g3_g_str", "F5.2", "Average Gratefulness t. str. of group 3", false},
    {"g3_r_str", "F5.2", "Average Remembrance t. str. of group 3", false},
    {"g3_b_rel", "F5.2", "Average Boldness t. rel. of group 3", false},
    {"g3_v_rel", "F5.2", "Average Vengefulness t. rel. of group 3", false},
    {"g3_g_rel", "F5.2", "Average Gratefulness t. rel. of group 3", false},
    {"g3_r_rel", "F5.2", "Average Remembrance t. rel. of group 3", false},
};
// The same 51 names as kDetailedVariables, but each trait towards strangers is followed by the
// same trait towards relatives (b_str, b_rel, v_str, …). Every name here must match a column
// exactly, or variable_named hands back the first column instead.
const std::vector<const char*> kDetailedLabelOrder = {
    "cycle", "n_agents", "n_games", "av_wealt", "st_wealt", "c_in_CA", "CC", "DD", "b_str", "b_rel", "v_str",
    "v_rel", "g_str", "g_rel", "r_str", "r_rel", "std_b_st", "std_b_rl", "std_v_st", "std_v_rl", "std_g_st",
    "std_g_rl", "std_r_st", "std_r_rl", "n_g1_ags", "n_g2_ags", "n_g3_ags", "g1_b_st", "g1_b_rel",
    "g1_v_str", "g1_v_rel", "g1_g_str", "g1_g_rel", "g1_r_str", "g1_r_rel", "g2_b_str", "g2_b_rel",
    "g2_v_str", "g2_v_rel", "g2_g_str", "g2_g_rel", "g2_r_str", "g2_r_rel", "g3_b_str", "g3_b_rel",
    "g3_v_str", "g3_v_rel", "g3_g_str", "g3_g_rel", "g3_r_str", "g3_r_rel",
};
// Same names in the same order as kHeader in run_summary.cpp. The script imports by position,
// starting at the second line, so any change to either list must be made to both.
const std::vector<Variable> kSummaryVariables = {
    {"r_seed", "F8.2", "Random Seed", true},
    {"n_agents", "F4.2", "Initial number of agents", false},
    {"w_width", "F2.2", "World width", true},
    {"w_height", "F2.2", "World height", true},
    {"n_cycles", "F3.2", "Number of cycles", true},
    {"flat", "F1.2", "Flat world", true},
    {"pd_game", "F1.2", "Prisoner's Dilemma", true},
    {"ca_game", "F1.2", "Collective Action", true},
    {"bold", "F2.2", "Average Boldness in first population", true},
    {"veng", "F2.2", "Average Vengefulness in first population", false},
    {"grat", "F2.2", "Average Gratefulness in first population", true},
    {"remb", "F2.2", "Average Remembrance in first population", true},
    {"die_af_r", "F2.2", "Die after reproducing", false},
    {"age", "F2.2", "Average Age of Death", true},
    {"age_std", "F1.2", "Std. Dev. of Age of Death", true},
    {"repro", "F2.2", "Average Age of Reproduction", true},
    {"repr_std", "F2.2", "Std. Dev. of Age of Reproduction", true},
    {"rec_rel", "F1.2", "Recognize Relatives", true},
    {"sexual", "F1.2", "Sexual Reproduction", true},
    {"mutation", "F2.2", "Mutation Rate", true},
    {"malthus1", "F2.2", "Maximum percentage of occupied cells", true},
    {"malthus2", "F2.2", "Percentage of mortality during Malthusian correction", true},
    {"trust", "F3.2", "Trust Game", true},
    {"move_rd", "F3.2", "Move randomly", true},
    {"best_ngb", "F3.2", "Towards the best neighbor", false},
    {"DC", "F3.2", "Payoff for DC", true},
    {"CC", "F3.2", "Payoff for CC", true},
    {"DD", "F3.2", "Payoff for DD", true},
    {"CD", "F3.2", "Payoff for CD", true},
    {"cost_c", "F3.2", "Cost of cooperation", true},
    {"soc_gain", "F3.2", "Society gain with cooperation", true},
    {"norms", "F3.2", "Norms Game", true},
    {"metanorm", "F3.2", "Metanorms Game", true},
    {"vsion_ca", "F3.2", "Vision Range of Vigilant Agents in Collective Action", true},
    {"cost_pun", "F3.2", "Cost of Punishing a defector", true},
    {"cost_bp", "F3.2", "Cost of Being punished for defection", true},
    {"inh_rel", "F3.2", "Percentage of Wealth to Relatives", true},
    {"inh_soc", "F3.2", "Percentage of Wealth to the whole society", true},
    {"av_wealt", "F7.2", "Average Wealth", true},
    {"std_weal", "F6.2", "Std. Dev. from Average Wealth", true},
    {"av_bld_s", "F5.2", "Average Boldness towards strangers", true},
    {"av_vg_s", "F5.2", "Average Vengefulness towards strangers", true},
    {"av_gt_s", "F5.2", "Average Gratefulness towards strangers", true},
    {"av_rb_s", "F5.2", "Average Remembrance towards strangers", true},
    {"av_bld_r", "F5.2", "Average Boldness towards relatives", true},
    {"av_vg_r", "F5.2", "Average Vengefulness towards relatives", true},
    {"av_gt_r", "F5.2", "Average Gratefulness towards relatives", true},
    {"av_rb_r", "F5.2", "Average Remembrance towards relatives", true},
    {"CC_in_PD", "F5.2", "Proportion of CC in Prisoner's Dilemma", true},
    {"DD_in_PD", "F5.2", "Proportion of DD in Prisoner's Dilemma", true},
    {"C_in_CA", "F5.2", "Proportion of Cooperation in Collective Action", false},
};
// Differs from the column order: die_af_r comes after repr_std, and strangers and relatives
// alternate from av_bld_s onwards.
const std::vector<const char*> kSummaryLabelOrder = {
    "r_seed", "n_agents", "w_width", "w_height", "n_cycles", "flat", "pd_game", "ca_game", "bold", "veng",
    "grat", "remb", "age", "age_std", "repro", "repr_std", "die_af_r", "rec_rel", "sexual", "mutation",
    "malthus1", "malthus2", "trust", "move_rd", "best_ngb", "DC", "CC", "DD", "CD", "cost_c", "soc_gain",
    "norms", "metanorm", "vsion_ca", "cost_pun", "cost_bp", "inh_rel", "inh_soc", "av_wealt", "std_weal",
    "av_bld_s", "av_bld_r", "av_vg_s", "av_vg_r", "av_gt_s", "av_gt_r", "av_rb_s", "av_rb_r", "CC_in_PD",
    "DD_in_PD", "C_in_CA",
};
// The one-cycle data is split by semicolons instead of tabs (see the /DELIMITERS line in
// syntax_file_text).
const std::vector<Variable> kOneCycleVariables = {
    {"agent", "F2.2", "Agent number", false},
    {"age", "F2.2", "Age", false},
    {"wealth", "F8.2", "Wealth", false},
    {"bold_str", "F1.2", "Boldness towards strangers", false},
    {"bold_rel", "F1.2", "Boldness towards relatives", false},
    {"veng_str", "F1.2", "Vengefulness towards strangers", false},
    {"veng_rel", "F1.2", "Vengefulness towards relatives", false},
    {"grat_str", "F1.2", "Gratefulness towards strangers", false},
    {"grat_rel", "F1.2", "Gratefulness towards relatives", false},
    {"remb_str", "F1.2", "Remembrance towards strangers", false},
    {"remb_rel", "F1.2", "Remembrance towards relatives", false},
};
// Here the label order is the column order.
const std::vector<const char*> kOneCycleLabelOrder = {
    "agent", "age", "wealth", "bold_str", "bold_rel", "veng_str", "veng_rel", "grat_str", "grat_rel",
    "remb_str", "remb_rel",
};

// one_cycle falls through to the return after the switch. So does any value outside the enum, so
// every call returns a list.
const std::vector<Variable>& variables(SyntaxTable table) {
  switch (table) {
    case SyntaxTable::detailed: return kDetailedVariables;
    case SyntaxTable::summary: return kSummaryVariables;
    case SyntaxTable::one_cycle: break;
  }
  return kOneCycleVariables;
}

// Same switch shape as variables(), with the same fall-through for one_cycle.
const std::vector<const char*>& label_order(SyntaxTable table) {
  switch (table) {
    case SyntaxTable::detailed: return kDetailedLabelOrder;
    case SyntaxTable::summary: return kSummaryLabelOrder;
    case SyntaxTable::one_cycle: break;
  }
  return kOneCycleLabelOrder;
}

// Linear search with std::string == const char*, so letter case must match. An unmatched name
// would give the table's first column, e.g. cycle "Cycle" for the detailed table.
const Variable& variable_named(SyntaxTable table, const std::string& name) {
  for (const Variable& v : variables(table))
    if (name == v.name) return v;
  return variables(table).front();  // every label names a variable of its table
}

// The package quotes a string in apostrophes and reads a doubled apostrophe
// as one, so the path can hold any apostrophe without ending the string.
std::string quoted_path(const std::string& path) {
  // Example: /data/it's becomes '/data/it''s'.
  std::string out = "'";
  for (char c : path) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

}  // namespace

// The summary's data file is kivramr.dat, while its script below is kivrasum.SPS; the two names do
// not share a stem.
const char* data_file_name(SyntaxTable table) {
  switch (table) {
    case SyntaxTable::detailed: return "kivradet.dat";
    case SyntaxTable::summary: return "kivramr.dat";
    case SyntaxTable::one_cycle: break;
  }
  return "kivracyc.dat";
}

// Scripts use the upper-case extension .SPS.
const char* syntax_file_name(SyntaxTable table) {
  switch (table) {
    case SyntaxTable::detailed: return "kivradet.SPS";
    case SyntaxTable::summary: return "kivrasum.SPS";
    case SyntaxTable::one_cycle: break;
  }
  return "kivracyc.SPS";
}

// Names only the file, not the folder that was searched.
std::string missing_data_message(SyntaxTable table) {
  return std::string("The file ") + data_file_name(table) + " doesn't exist.";
}

// FIRSTCASE = 2 skips the header line of each data file. For the one-cycle table, GET DATA loses
// its leading space and the delimiter is ";". The other tables get "\t", written as a backslash
// followed by t.
std::string syntax_file_text(SyntaxTable table, const std::string& data_path) {
  std::vector<std::string> lines = {
      " *THIS SYNTAX WAS WRITTEN FOR SPSS 10.0",
      " *IN THE MAIN MENU OF THIS SYNTAX WINDOW, CLICK ON \"RUN ALL\"",
      "",
      table == SyntaxTable::one_cycle ? "GET DATA  /TYPE = TXT" : " GET DATA  /TYPE = TXT",
      " /FILE = " + quoted_path(data_path),
      " /DELCASE = LINE",
      table == SyntaxTable::one_cycle ? " /DELIMITERS = \";\"" : " /DELIMITERS = \"\\t\"",
      " /ARRANGEMENT = DELIMITED",
      " /FIRSTCASE = 2",
      " /IMPORTCASE = ALL",
      " /VARIABLES =",
  };
  // One line per column in file order, e.g. " cycle F2.2". The lone " ." line ends the GET DATA
  // command.
  for (const Variable& v : variables(table)) lines.push_back(std::string(" ") + v.name + " " + v.format);
  lines.push_back(" .");

  // Gives e.g. av_wealt "Average Wealth". The labels sit in double quotes, so apostrophes such as
  // Prisoner's pass through unchanged.
  auto label = [&](const char* name) {
    const Variable& v = variable_named(table, name);
    return std::string(v.name) + " \"" + v.label + "\"";
  };
  const std::vector<const char*>& order = label_order(table);
  // Each table closes its label command differently: the detailed table on its last label, the
  // summary on an extra density label, the one-cycle table on a lone ".".
  switch (table) {
    case SyntaxTable::detailed:
      lines.insert(lines.end(), {"", "", "Var labels"});
      // The first label has no slash and the rest start with "/". The last one, g3_r_rel, ends
      // with " ." to close the command.
      for (std::size_t i = 0; i < order.size(); ++i) {
        std::string line = i == 0 ? "" : "/";
        line += label(order[i]);
        if (i + 1 == order.size()) line += " .";
        lines.push_back(line);
      }
      lines.insert(lines.end(), {"", ""});
      break;
    case SyntaxTable::summary:
      // density is computed from n_agents / (w_width * w_height) before labelling, so that the
      // label below has a variable to name.
      lines.insert(lines.end(), {"", "COMPUTE density = n_agents / (w_width * w_height) .", "EXECUTE .", "",
                                 "var labels"});
      for (std::size_t i = 0; i < order.size(); ++i) {
        std::string line = i == 0 ? "" : "/  ";
        line += label(order[i]);
        // A trailing space on most summary lines; the flag in kSummaryVariables decides which.
        if (variable_named(table, order[i]).blank_after_label) line += " ";
        lines.push_back(line);
      }
      // The density label is the only summary label line that closes the command with " .".
      lines.insert(lines.end(), {"/  density \"Population Density\" .", "", ""});
      break;
    case SyntaxTable::one_cycle:
      lines.insert(lines.end(), {"", "Var labels"});
      // The first label line starts with a space instead of the slash the later ones get.
      for (std::size_t i = 0; i < order.size(); ++i) {
        std::string line = i == 0 ? " " : "/";
        line += label(order[i]);
        lines.push_back(line);
      }
      // After the labels, wealth is rescaled in place: divided by 100000 and then by age. Example:
      // wealth 500000 at age 10 becomes 0.5.
      lines.insert(lines.end(), {".", "", "COMPUTE wealth = (wealth / 100000) / age .", "EXECUTE .", ""});
      break;
  }

  std::string text;
  // Every line, the last included, ends in CRLF. The file is opened in binary, so these bytes
  // reach the disk as they are.
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Example: a folder "/data/runs/" normalizes and loses trailing slashes to "/data/runs", then
// gains one slash and the data file name. The root "/" keeps its single slash, giving
// "/kivradet.dat".
std::string data_path_in(const std::filesystem::path& folder, SyntaxTable table) {
  std::string dir = std::filesystem::absolute(folder).lexically_normal().string();
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  if (dir != "/") dir += '/';
  return dir + data_file_name(table);
}

// syntax_path is set before any check, so every outcome carries it. The exists(…, ec) overload
// returns false on an error instead of throwing, so an unreadable folder reports missing_data.
SyntaxFileOutcome write_syntax_file(SyntaxTable table, const std::filesystem::path& folder) {
  SyntaxFileOutcome out{SyntaxFileResult::written, "", folder / syntax_file_name(table)};
  std::error_code ec;
  if (!std::filesystem::exists(folder / data_file_name(table), ec)) {
    out.result = SyntaxFileResult::missing_data;
    out.message = missing_data_message(table);
    return out;
  }
  // An existing script is never overwritten. already_there carries no message.
  if (std::filesystem::exists(out.syntax_path, ec)) {
    out.result = SyntaxFileResult::already_there;
    return out;
  }
  const std::string data_path = data_path_in(folder, table);
  // The path goes on the single /FILE line, and a line break would split that command. Only bytes
  // below 0x20 and 0x7f are refused, so bytes of 0x80 and above, as in UTF-8 names, pass.
  for (unsigned char c : data_path) {
    if (c < 0x20 || c == 0x7f) {
      out.result = SyntaxFileResult::failed;
      out.message = "The folder's name holds a line break or another control character, so " +
                    std::string(syntax_file_name(table)) + " cannot name " + data_file_name(table) + " safely.";
      return out;
    }
  }
  // Each step runs only while the stream is good. A failed close sets failbit as well, so the last
  // check also catches data lost at close.
  std::ofstream file(out.syntax_path, std::ios::binary);
  if (file) file << syntax_file_text(table, data_path);
  if (file) file.close();
  if (!file) {
    out.result = SyntaxFileResult::failed;
    out.message = "Could not write " + out.syntax_path.string() + ": " + std::strerror(errno);
  }
  return out;
}

}  // namespace kivra
