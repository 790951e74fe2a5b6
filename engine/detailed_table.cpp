/*
 * Writes the per-cycle statistics table: each entry of kColumns pairs a column's description with
 * a function that turns a Row into that column's text. open_detailed_table decides once per run,
 * from save_details, whether the table is written, then creates the file and writes the header.
 * add_detailed_row copies each cycle's TCycleStats into sim.detail_rows, and a full batch is
 * written by flush_detailed_rows. close_detailed_table writes what is left and closes the file,
 * while abandon_detailed_table discards the stream's pending bytes instead. Fields are
 * tab-separated, lines end in CRLF, and decimals use sim.output.decimal_separator.
 */
#include "engine/detailed_table.h"

#include <cstring>
#include <stdio_ext.h>

#include "engine/number_format.h"
#include "engine/table_file.h"

namespace kivra {

namespace {

// Used by both the header written into the file and detailed_table_header, so both end their lines
// the same way.
constexpr const char* kLineEnd = "\r\n";

// Which of the eight trait columns (b, v, g, r towards strangers, then towards
// relatives) the run's games leave empty: vengefulness plays no part with only
// the Collective Action game and no norms, gratefulness and remembrance none
// without the Prisoner's Dilemma, and the relatives' traits none when
// relatives are not recognised.
struct TraitBlanks {
  // column[t] true empties every column of trait t: its mean, its deviation and its mean in each
  // fitness group.
  bool column[8];
};

TraitBlanks trait_blanks(const TSimParams& p) {
  const bool no_veng = p.ca_only && !p.norms;
  const bool no_pd = p.ca_only;
  const bool no_rel = !p.recognize_rel;
  // With ca_only set, norms off and recognize_rel on, no_veng and no_pd are true and no_rel is
  // false. That gives {false,true,true,true,false,true,true,true}, so only the two boldness traits
  // are written.
  return {{false, no_veng, no_pd, no_pd, no_rel, no_rel || no_veng, no_rel || no_pd, no_rel || no_pd}};
}

// One buffered row and what decides its empty fields, read when it is written.
struct Row {
  // A reference, so a Row must not outlive the statistics it was built from; write_row builds one
  // per line.
  const TCycleStats& s;
  TraitBlanks blank;
  bool pd_only, ca_only;
  char sep;
};

// One instantiation per member pointer gives each column a plain function, so every Column can
// hold a function pointer. Capture-free lambdas also convert to that pointer.
template <int32_t TCycleStats::*F>
std::string count(const Row& r) {
  return format_int(r.s.*F);
}

template <float TCycleStats::*F>
std::string fixed(const Row& r) {
  return format_fixed3(r.s.*F, r.sep);
}

// A mean or a deviation of trait T (0..7 in the order above).
template <float TCycleStats::*F, int T>
std::string trait(const Row& r) {
  // An empty string leaves the field empty; the tab separators around it stay.
  return r.blank.column[T] ? std::string() : format_fixed3(r.s.*F, r.sep);
}

// The mean of trait T in fitness group G.
template <float (TCycleStats::*G)[8], int T>
std::string group_trait(const Row& r) {
  return r.blank.column[T] ? std::string() : format_fixed3((r.s.*G)[T], r.sep);
}

struct Column {
  TableColumn about;
  // Renders this column's field from the row. The result is passed to TableLine::field as it is.
  std::string (*field)(const Row&);
  bool flush_after = false;  // the line is flushed after each group of fields
};
// Marks the last column of a group; write_row calls end_group after it. The final column carries
// no mark because end_line finishes the line.
constexpr bool kFlush = true;

using S = TCycleStats;
// How each column is written, as recorded in its description. The group sizes are float fields and
// are written with three decimals.
constexpr WrittenAs kInteger = WrittenAs::integer;
constexpr WrittenAs kDecimals = WrittenAs::three_decimals;

// The columns in file order; the syntax file's name for column 28 differs.
const Column kColumns[] = {
    {{"cycle", "F2.2", "Cycle", kInteger}, count<&S::cycle>},
    {{"n_agents", "F2.2", "Number of Agents", kInteger}, count<&S::n_agents>},
    {{"n_games", "F4.2", "Number of games in Prisoner's Dilemma", kInteger}, count<&S::n_games>},
    {{"av_wealt", "F7.2", "Average Wealth", kDecimals}, fixed<&S::av_wealt>},
    {{"st_wealt", "F7.2", "Std. Dev. of Wealth", kDecimals}, fixed<&S::st_wealt>, kFlush},
    {{"c_in_CA", "F5.2", "Proportion of cooperation in Collective Action", kDecimals},
     [](const Row& r) { return r.pd_only ? std::string() : format_fixed3(r.s.c_in_CA, r.sep); }, kFlush},
    {{"CC", "F5.2", "Proportion of CC in Prisoner's Dilemma", kDecimals},
     [](const Row& r) { return r.ca_only ? std::string() : format_fixed3(r.s.CC, r.sep); }},
    {{"DD", "F5.2", "Proportion of DD in Prisoner's Dilemma", kDecimals},
     [](const Row& r) { return r.ca_only ? std::string() : format_fixed3(r.s.DD, r.sep); }, kFlush},
    {{"b_str", "F5.2", "Average Boldness towards strangers", kDecimals}, trait<&S::b_str, 0>},
    {{"v_str", "F5.2", "Average Vengefulness towards strangers", kDecimals}, trait<&S::v_str, 1>},
    {{"g_str", "F5.2", "Average Gratefulneess towards strangers", kDecimals}, trait<&S::g_str, 2>},
    {{"r_str", "F5.2", "Average Remembrance towards strangers", kDecimals}, trait<&S::r_str, 3>, kFlush},
    {{"b_rel", "F5.2", "Average Boldness towards relatives", kDecimals}, trait<&S::b_rel, 4>},
    {{"v_rel", "F5.2", "Average Vengefulness towards relatives", kDecimals}, trait<&S::v_rel, 5>},
    {{"g_rel", "F5.2", "Average Gratefulness towards relatives", kDecimals}, trait<&S::g_rel, 6>},
    {{"r_rel", "F5.2", "Average Remembrance towards relatives", kDecimals}, trait<&S::r_rel, 7>, kFlush},
    {{"std_b_st", "F5.2", "Std. Dev. of Average Boldness t. str.", kDecimals}, trait<&S::std_b_st, 0>},
    {{"std_v_st", "F5.2", "Std. Dev. of Average Vengefulness t. str.", kDecimals}, trait<&S::std_v_st, 1>},
    {{"std_g_st", "F5.2", "Std. Dev. of Average Gratefulness t. str.", kDecimals}, trait<&S::std_g_st, 2>},
    {{"std_r_st", "F5.2", "Std. Dev. of Average Remembrance t. str.", kDecimals}, trait<&S::std_r_st, 3>, kFlush},
    {{"std_b_rl", "F5.2", "Std. Dev. of Average Boldness t. rel.", kDecimals}, trait<&S::std_b_rl, 4>},
    {{"std_v_rl", "F5.2", "Std. Dev. of Average Vengefulness t. rel.", kDecimals}, trait<&S::std_v_rl, 5>},
    {{"std_g_rl", "F5.2", "Std. Dev. of Average Gratefulness t. rel.", kDecimals}, trait<&S::std_g_rl, 6>},
    {{"std_r_rl", "F5.2", "Std. Dev. of Average Remembrance t. rel.", kDecimals}, trait<&S::std_r_rl, 7>, kFlush},
    {{"n_g1_ags", "F2.2", "Number of agents in fitness group 1", kDecimals}, fixed<&S::n_g1_ags>},
    {{"n_g2_ags", "F2.2", "Number of agents in fitness group 2", kDecimals}, fixed<&S::n_g2_ags>},
    {{"n_g3_ags", "F2.2", "Number of agents in fitness group 3", kDecimals}, fixed<&S::n_g3_ags>, kFlush},
    {{"g1_b_str", "F5.2", "Average Boldness t. str. of group 1", kDecimals}, group_trait<&S::g1, 0>},
    {{"g1_v_str", "F5.2", "Average Vengefulness t. str. of group 1", kDecimals}, group_trait<&S::g1, 1>},
    {{"g1_g_str", "F5.2", "Average Gratefulness t. str. of group 1", kDecimals}, group_trait<&S::g1, 2>},
    {{"g1_r_str", "F5.2", "Average Remembrance t. str. of group 1", kDecimals}, group_trait<&S::g1, 3>},
    {{"g1_b_rel", "F5.2", "Average Boldness t. rel. of group 1", kDecimals}, group_trait<&S::g1, 4>},
    {{"g1_v_rel", "F5.2", "Average Vengefulness t. rel. of group 1", kDecimals}, group_trait<&S::g1, 5>},
    {{"g1_g_rel", "F5.2", "Average Gratefulness t. rel. of group 1", kDecimals}, group_trait<&S::g1, 6>},
    {{"g1_r_rel", "F5.2", "Average Remembrance t. rel. of group 1", kDecimals}, group_trait<&S::g1, 7>, kFlush},
    {{"g2_b_str", "F5.2", "Average Boldness t. str. of group 2", kDecimals}, group_trait<&S::g2, 0>},
    {{"g2_v_str", "F5.2", "Average Vengefulness t. str. of group 2", kDecimals}, group_trait<&S::g2, 1>},
    {{"g2_g_str", "F5.2", "Average Gratefulness t. str. of group 2", kDecimals}, group_trait<&S::g2, 2>},
    {{"g2_r_str", "F5.2", "Average Remembrance t. str. of group 2", kDecimals}, group_trait<&S::g2, 3>},
    {{"g2_b_rel", "F5.2", "Average Boldness t. rel. of group 2", kDecimals}, group_trait<&S::g2, 4>},
    {{"g2_v_rel", "F5.2", "Average Vengefulness t. rel. of group 2", kDecimals}, group_trait<&S::g2, 5>},
    {{"g2_g_rel", "F5.2", "Average Gratefulness t. rel. of group 2", kDecimals}, group_trait<&S::g2, 6>},
    {{"g2_r_rel", "F5.2", "Average Remembrance t. rel. of group 2", kDecimals}, group_trait<&S::g2, 7>, kFlush},
    {{"g3_b_str", "F5.2", "Average Boldness t. str. of group 3", kDecimals}, group_trait<&S::g3, 0>},
    {{"g3_v_str", "F5.2", "Average Vengefulness t. str. of group 3", kDecimals}, group_trait<&S::g3, 1>},
    {{"g3_g_str", "F5.2", "Average Gratefulness t. str. of group 3", kDecimals}, group_trait<&S::g3, 2>},
    {{"g3_r_str", "F5.2", "Average Remembrance t. str. of group 3", kDecimals}, group_trait<&S::g3, 3>},
    {{"g3_b_rel", "F5.2", "Average Boldness t. rel. of group 3", kDecimals}, group_trait<&S::g3, 4>},
    {{"g3_v_rel", "F5.2", "Average Vengefulness t. rel. of group 3", kDecimals}, group_trait<&S::g3, 5>},
    {{"g3_g_rel", "F5.2", "Average Gratefulness t. rel. of group 3", kDecimals}, group_trait<&S::g3, 6>},
    {{"g3_r_rel", "F5.2", "Average Remembrance t. rel. of group 3", kDecimals}, group_trait<&S::g3, 7>},
};

// The blanks and game-mode flags are read from the current params each time a row is written, not
// when it was buffered.
void write_row(Simulation& sim, const TCycleStats& s) {
  const TSimParams& p = sim.params;
  // c_in_CA is empty when pd_only is set, and CC and DD are empty when ca_only is set; see the
  // lambdas in kColumns.
  const Row row{s, trait_blanks(p), p.pd_only, p.ca_only, sim.output.decimal_separator};
  TableLine line(sim.detailed_file, sim.detailed_path, '\t');
  for (const Column& c : kColumns) {
    line.field(c.field(row));
    if (c.flush_after) line.end_group();
  }
  line.end_line(kLineEnd);
}

// Clears every buffered row as well as the count, so no stale statistics remain for the next run.
void zero_buffer(Simulation& sim) {
  std::memset(sim.detail_rows, 0, sizeof sim.detail_rows);
  sim.detail_row_count = 0;
}

}  // namespace

const std::vector<TableColumn>& detailed_table_columns() {
  // A function-local static, so the list is built from kColumns once, on the first call, and then
  // shared.
  static const std::vector<TableColumn> columns = descriptions(kColumns);
  return columns;
}

std::string detailed_table_header() {
  // The column names joined by tabs, in the same order open_detailed_table writes them into the
  // file.
  std::string text;
  for (const Column& c : kColumns) {
    if (!text.empty()) text += '\t';
    text += c.about.name;
  }
  return text + kLineEnd;
}

void open_detailed_table(Simulation& sim) {
  // A file left open by an earlier run that did not end through the driver.
  abandon_detailed_table(sim);
  // Fixed here for the whole run; later changes to save_details are not read by add_detailed_row
  // or close_detailed_table.
  sim.details_this_run = sim.params.save_details;
  if (!sim.details_this_run) return;

  sim.detailed_path = table_path(sim.output, kDetailedTableName);
  sim.detailed_file = create_table(sim.detailed_path);
  TableLine header(sim.detailed_file, sim.detailed_path, '\t');
  for (const Column& c : kColumns) header.field(c.about.name);
  header.end_line(kLineEnd);
}

void add_detailed_row(Simulation& sim, const TCycleStats& stats) {
  if (!sim.details_this_run) return;
  // Rows are kept at indices 1..kDetailBatch, so the count goes up before the store. detail_rows
  // therefore needs room for kDetailBatch + 1 entries.
  sim.detail_row_count += 1;
  sim.detail_rows[sim.detail_row_count] = stats;
  // When the count reaches kDetailBatch, the row just stored at that index is written with the
  // rest of the batch and the count returns to 0.
  if (sim.detail_row_count == kDetailBatch) flush_detailed_rows(sim);
}

void flush_detailed_rows(Simulation& sim) {
  // write_detailed_rows alone leaves the count as it is, so calling it twice would write the same
  // rows twice; resetting the count here prevents that.
  write_detailed_rows(sim);
  sim.detail_row_count = 0;
}

void write_detailed_rows(Simulation& sim) {
  // Without an open file, nothing is written, but the rows stay counted until a flush or a close
  // resets them.
  if (!sim.detailed_file) return;
  for (int k = 1; k <= sim.detail_row_count; ++k) write_row(sim, sim.detail_rows[k]);
}

void close_detailed_table(Simulation& sim) {
  if (sim.details_this_run && sim.detailed_file) {
    write_detailed_rows(sim);
    std::FILE* f = sim.detailed_file;
    // Cleared before close_table, so a later abandon_detailed_table finds no stream and does not
    // close this one a second time.
    sim.detailed_file = nullptr;
    close_table(f, sim.detailed_path);
  }
  sim.details_this_run = false;
  zero_buffer(sim);
}

void abandon_detailed_table(Simulation& sim) {
  if (sim.detailed_file) {
    // Whatever a failed write left in the stream's buffer is dropped, so that
    // the file ends where the fault found it.
    __fpurge(sim.detailed_file);
    std::fclose(sim.detailed_file);
  }
  // Reset even when no file was open, so calling this when nothing is open just empties the state.
  sim.detailed_file = nullptr;
  sim.details_this_run = false;
  zero_buffer(sim);
}

}  // namespace kivra
