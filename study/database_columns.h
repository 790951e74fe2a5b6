#pragma once
// The names and types of the study database's columns. A column takes the
// name of its table's header where nobody can mistake it for another; the
// database joins the runs to their cycles and agents in views, and SQLite
// compares names without regard to letter case, so:
//   - the run summary's payoffs DC, CC, DD and CD are payoff_DC, payoff_CC,
//     payoff_DD and payoff_CD (the detailed table's CC and DD are shares of
//     games);
//   - any other summary column whose name the detailed or the one-cycle table
//     also has, letter case ignored, takes the prefix "summary_": n_agents (the
//     first population), age (the mean age of death), av_wealt (of the last
//     cycle) and C_in_CA (over the last 20 cycles);
//   - a key of the settings file is SECTION_KEY in the file's own spelling of
//     the section and the key, whatever case the study gave them ("pd.dc" is
//     pd_DC), so a swept pd.DC is pd_DC beside the summary's payoff_DC.

#include <optional>
#include <string>
#include <vector>

#include "study/table_fields.h"

namespace kivra::study {

struct DatabaseColumn {
  std::string name;
  const char* type;  // "INTEGER", "REAL" or "TEXT"
};

// The columns of a table, in its order, as the database names them: the
// detailed table's and the one-cycle table's keep their headers' names.
std::vector<DatabaseColumn> database_columns(const TableShape& table);

// The column of a key of the settings file ("pd.DC" or "PD.dc": pd_DC,
// INTEGER), typed as the file stores the key: switches and integers INTEGER,
// the mutation rate REAL. A key the settings file does not have keeps its
// name with the dot made an underscore, as TEXT.
DatabaseColumn key_column(const std::string& key);

// The first two names of `names` that SQLite would take for one ("av_wealt"
// and "AV_WEALT"), as "'a' and 'b'"; nothing when all differ.
std::optional<std::string> same_names(const std::vector<std::string>& names);

}  // namespace kivra::study
