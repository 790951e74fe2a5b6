#pragma once
// The one-cycle table kivracyc.dat: one line per live agent of the chosen cycle.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/simulation.h"
#include "engine/table_column.h"

namespace kivra {

inline constexpr const char* kOneCycleTableName = "kivracyc.dat";

// The 11 columns in file order.
const std::vector<TableColumn>& one_cycle_table_columns();

// The header line, with its line end.
std::string one_cycle_table_header();

// Creates (or empties) the table and writes the live agents in slot order,
// numbered from 1.
void write_one_cycle_table(Simulation& sim);

// The wealth column: wealth in hundred-thousandths, rounded half to even.
int64_t wealth_in_table(float wealth);

}  // namespace kivra
