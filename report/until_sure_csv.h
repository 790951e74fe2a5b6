#pragma once
// The numbers of a study of replicates until sure, point by point, as the
// report's CSV file beside its section.

#include <string>

#include "report/folder_results.h"

namespace kivra::batch {

inline constexpr const char* kUntilSureFile = "until_sure";

// Columns: each key's value, then point (its number from 0), replicates (the
// runs its rounds needed), verified (those used), half_width (reached over its
// whole rounds; empty before two numbers), asked_half_width, max_replicates,
// and state: sure, reached_max or round_not_done. A line per point. ""
// when the study is not one of replicates until sure.
std::string csv_of_until_sure(const FolderResults& r);

}  // namespace kivra::batch
