/*
 * Writes the command files that let a statistics package read the detailed table, the run summary
 * or the one-cycle table from a run's folder. write_syntax_file checks that the data table is
 * there and the command file is not, and builds the absolute data path with data_path_in. It
 * refuses a path that holds a control character, then writes the text that syntax_file_text
 * builds. That text lists every column in file order with its format, then one label line per
 * column in the order in_label_order gives, with punctuation and closing lines of each table's
 * own.
 */
#include "engine/syntax_files.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>
#include <vector>

#include "engine/detailed_table.h"
#include "engine/one_cycle_table.h"
#include "engine/run_summary.h"

namespace kivra {

namespace {

// The columns of each table, in file order.
const std::vector<TableColumn>& columns(SyntaxTable table) {
  // A value outside the three enumerators falls through to the one-cycle table's columns, as
  // one_cycle itself does.
  switch (table) {
    case SyntaxTable::detailed: return detailed_table_columns();
    case SyntaxTable::summary: return run_summary_columns();
    case SyntaxTable::one_cycle: break;
  }
  return one_cycle_table_columns();
}

// The syntax file has always named the detailed table's column g1_b_str
// g1_b_st; the statistics package reads the columns by position.
std::string syntax_name(const TableColumn& c) {
  // Only this one name is changed; every other column keeps its name.
  return std::string(c.name) == "g1_b_str" ? "g1_b_st" : c.name;
}

// The label lines come in an order of their own: for the detailed table each
// trait towards strangers is followed by the same trait towards relatives,
// and in the summary the ages come before die_af_r.
const std::vector<const char*> kDetailedLabelOrder = {
    "cycle", "n_agents", "n_games", "av_wealt", "st_wealt", "c_in_CA", "CC", "DD", "b_str", "b_rel", "v_str",
    "v_rel", "g_str", "g_rel", "r_str", "r_rel", "std_b_st", "std_b_rl", "std_v_st", "std_v_rl", "std_g_st",
    "std_g_rl", "std_r_st", "std_r_rl", "n_g1_ags", "n_g2_ags", "n_g3_ags", "g1_b_str", "g1_b_rel",
    "g1_v_str", "g1_v_rel", "g1_g_str", "g1_g_rel", "g1_r_str", "g1_r_rel", "g2_b_str", "g2_b_rel",
    "g2_v_str", "g2_v_rel", "g2_g_str", "g2_g_rel", "g2_r_str", "g2_r_rel", "g3_b_str", "g3_b_rel",
    "g3_v_str", "g3_v_rel", "g3_g_str", "g3_g_rel", "g3_r_str", "g3_r_rel",
};
const std::vector<const char*> kSummaryLabelOrder = {
    "r_seed", "n_agents", "w_width", "w_height", "n_cycles", "flat", "pd_game", "ca_game", "bold", "veng",
    "grat", "remb", "age", "age_std", "repro", "repr_std", "die_af_r", "rec_rel", "sexual", "mutation",
    "malthus1", "malthus2", "trust", "move_rd", "best_ngb", "DC", "CC", "DD", "CD", "cost_c", "soc_gain",
    "norms", "metanorm", "vsion_ca", "cost_pun", "cost_bp", "inh_rel", "inh_soc", "av_wealt", "std_weal",
    "av_bld_s", "av_bld_r", "av_vg_s", "av_vg_r", "av_gt_s", "av_gt_r", "av_rb_s", "av_rb_r", "CC_in_PD",
    "DD_in_PD", "C_in_CA",
};

// The summary's label lines end with a blank, all but these.
bool summary_label_ends_bare(const std::string& name) {
  // Names are compared as exact text, so case matters.
  for (const char* bare : {"n_agents", "veng", "die_af_r", "best_ngb", "C_in_CA"})
    if (name == bare) return true;
  return false;
}

// The table's columns in the order of their label lines.
std::vector<TableColumn> in_label_order(SyntaxTable table) {
  const std::vector<TableColumn>& all = columns(table);
  // The one-cycle table's label lines follow file order, so its columns need no reordering.
  if (table == SyntaxTable::one_cycle) return all;
  std::vector<TableColumn> ordered;
  // A listed name with no matching column is skipped, and a column whose name is not listed gets
  // no label line.
  for (const char* name : table == SyntaxTable::detailed ? kDetailedLabelOrder : kSummaryLabelOrder)
    for (const TableColumn& c : all)
      if (std::string(c.name) == name) ordered.push_back(c);
  return ordered;
}

// The package quotes a string in apostrophes and reads a doubled apostrophe
// as one, so the path can hold any apostrophe without ending the string.
std::string quoted_path(const std::string& path) {
  // For example, /data/it's becomes '/data/it''s'.
  std::string out = "'";
  for (char c : path) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

}  // namespace

const char* data_file_name(SyntaxTable table) {
  switch (table) {
    case SyntaxTable::detailed: return kDetailedTableName;
    case SyntaxTable::summary: return kRunSummaryName;
    case SyntaxTable::one_cycle: break;
  }
  return kOneCycleTableName;
}

const char* syntax_file_name(SyntaxTable table) {
  switch (table) {
    case SyntaxTable::detailed: return "kivradet.SPS";
    case SyntaxTable::summary: return "kivrasum.SPS";
    case SyntaxTable::one_cycle: break;
  }
  return "kivracyc.SPS";
}

std::string missing_data_message(SyntaxTable table) {
  return std::string("The file ") + data_file_name(table) + " doesn't exist.";
}

// The one-cycle table differs from the other two in its GET DATA line, which has no leading blank,
// and in its delimiter, a semicolon rather than a tab. FIRSTCASE = 2 makes the package skip the
// header line.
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
  // The variables follow file order, because the package reads the columns by position. Only the
  // label lines use the reordered list.
  for (const TableColumn& c : columns(table)) lines.push_back(" " + syntax_name(c) + " " + c.format);
  lines.push_back(" .");

  auto label = [](const TableColumn& c) { return syntax_name(c) + " \"" + c.label + "\""; };
  const std::vector<TableColumn> ordered = in_label_order(table);
  switch (table) {
    case SyntaxTable::detailed:
      lines.insert(lines.end(), {"", "", "Var labels"});
      // Only the first label line lacks the leading slash, and only the last one closes the
      // command with " .".
      for (std::size_t i = 0; i < ordered.size(); ++i) {
        std::string line = i == 0 ? "" : "/";
        line += label(ordered[i]);
        if (i + 1 == ordered.size()) line += " .";
        lines.push_back(line);
      }
      lines.insert(lines.end(), {"", ""});
      break;
    case SyntaxTable::summary:
      lines.insert(lines.end(), {"", "COMPUTE density = n_agents / (w_width * w_height) .", "EXECUTE .", "",
                                 "var labels"});
      for (std::size_t i = 0; i < ordered.size(); ++i) {
        // No summary label line carries the closing period: the density line added after the loop
        // ends the command.
        std::string line = i == 0 ? "" : "/  ";
        line += label(ordered[i]);
        if (!summary_label_ends_bare(ordered[i].name)) line += " ";
        lines.push_back(line);
      }
      lines.insert(lines.end(), {"/  density \"Population Density\" .", "", ""});
      break;
    case SyntaxTable::one_cycle:
      lines.insert(lines.end(), {"", "Var labels"});
      for (std::size_t i = 0; i < ordered.size(); ++i) {
        std::string line = i == 0 ? " " : "/";
        line += label(ordered[i]);
        lines.push_back(line);
      }
      // The one-cycle labels end with a period on a line of its own, followed by the wealth
      // computation.
      lines.insert(lines.end(), {".", "", "COMPUTE wealth = (wealth / 100000) / age .", "EXECUTE .", ""});
      break;
  }

  std::string text;
  // Every line ends with CR LF, the last one too.
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string data_path_in(const std::filesystem::path& folder, SyntaxTable table) {
  // Trailing slashes are dropped, except the root's, so that exactly one slash precedes the file
  // name. For example, /data/ gives /data/kivramr.dat and / gives /kivramr.dat.
  std::string dir = std::filesystem::absolute(folder).lexically_normal().string();
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  if (dir != "/") dir += '/';
  return dir + data_file_name(table);
}

SyntaxFileOutcome write_syntax_file(SyntaxTable table, const std::filesystem::path& folder) {
  // The outcome carries the syntax path whatever the result.
  SyntaxFileOutcome out{SyntaxFileResult::written, "", folder / syntax_file_name(table)};
  std::error_code ec;
  // If the check itself fails, exists returns false, so the table counts as missing.
  if (!std::filesystem::exists(folder / data_file_name(table), ec)) {
    out.result = SyntaxFileResult::missing_data;
    out.message = missing_data_message(table);
    return out;
  }
  // An existing command file is left as it is and is not overwritten.
  if (std::filesystem::exists(out.syntax_path, ec)) {
    out.result = SyntaxFileResult::already_there;
    return out;
  }
  const std::string data_path = data_path_in(folder, table);
  // A control character such as a line break would split the quoted /FILE string across lines.
  for (unsigned char c : data_path) {
    if (c < 0x20 || c == 0x7f) {
      out.result = SyntaxFileResult::failed;
      out.message = "The folder's name holds a line break or another control character, so " +
                    std::string(syntax_file_name(table)) + " cannot name " + data_file_name(table) + " safely.";
      return out;
    }
  }
  std::ofstream file(out.syntax_path, std::ios::binary);
  // Each step runs only while the stream is still good. Closing flushes the stream, so data that
  // fails to reach the file also ends up as failed.
  if (file) file << syntax_file_text(table, data_path);
  if (file) file.close();
  if (!file) {
    out.result = SyntaxFileResult::failed;
    out.message = "Could not write " + out.syntax_path.string() + ": " + std::strerror(errno);
  }
  return out;
}

}  // namespace kivra
