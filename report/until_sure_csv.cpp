/*
 * Builds the until-sure CSV: a header of the key names and fixed columns, then one line per point
 * of the collected standing, joined with the combination of the same index. Empty unless both the
 * plan's rule and the standing are present.
 */
#include "report/until_sure_csv.h"

#include "report/chart_csv.h"

namespace kivra::batch {

std::string csv_of_until_sure(const FolderResults& r) {
  if (!r.plan || !r.plan->until_sure || !r.until_sure) return "";
  const study::UntilSure& rule = *r.plan->until_sure;
  std::vector<std::string> header;
  for (const ReportKey& k : r.keys) header.push_back(k.name);
  for (const char* column : {"point", "replicates", "verified", "half_width", "asked_half_width", "max_replicates",
                             "state"})
    header.push_back(column);
  std::string csv = csv_line(header);
  for (std::size_t p = 0; p < r.until_sure->points.size(); ++p) {
    const study::PointStanding& s = r.until_sure->points[p];
    // at() throws when there are fewer combinations than standing points.
    const ReportCombination& c = r.combinations.at(p);
    // Any progress other than sure or reached_max is written as round_not_done.
    const char* state = s.progress == study::PointProgress::sure          ? "sure"
                        : s.progress == study::PointProgress::reached_max ? "reached_max"
                                                                          : "round_not_done";
    csv += csv_line(values_of_point(r, c),
                    {static_cast<double>(p), static_cast<double>(s.replicates), static_cast<double>(c.runs.size()),
                     s.half_width, rule.half_width, static_cast<double>(rule.max_replicates)},
                    {state});
  }
  return csv;
}

}  // namespace kivra::batch
