#pragma once
// Replicates until sure: a point runs its replicates in rounds of a fixed
// size until the 95 % interval (Student's t) of one outcome over its
// replicates is narrower than asked, or until it has run the most it may.
// What a point runs next depends only on the outcomes of its own replicates
// of the rounds before, taken in replicate order, never on which run
// finished first: the same study gives the same runs.

#include <cstddef>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace kivra::study {

// Replicates a point runs at a time; the first round gives the interval its
// first width.
inline constexpr int kReplicatesPerRound = 5;

struct UntilSure {
  std::string outcome;        // the run summary's column, "C_in_CA"
  double half_width = 0;      // asked: the interval's half width at most this
  int max_replicates = 0;     // M: the point's block of run indices
  int round_size = kReplicatesPerRound;
};

enum class PointProgress {
  needs_round,  // its next round is to run
  sure,         // its interval is as narrow as asked
  reached_max,  // it ran M replicates and its interval is still wider
};

struct PointStanding {
  PointProgress progress = PointProgress::needs_round;
  // The replicates the point must have run in all: those of its rounds so
  // far and, when it needs a round, of that round (at most M).
  int replicates = 0;
  // The half width of the interval over the replicates of the rounds it
  // ran; no number before two replicates gave the outcome.
  double half_width = std::numeric_limits<double>::quiet_NaN();
};

// Where a point stands, given the outcome of its replicates 0, 1, ... that
// are done, in replicate order (no number for a run that gave none). Each
// round is judged on its own first replicates only; values beyond the
// rounds that are whole count for nothing yet.
PointStanding point_standing(const std::vector<double>& outcomes, const UntilSure& rule);

// The standing of every point, and which points reached M without being sure.
struct StudyStanding {
  std::vector<PointStanding> points;
  std::vector<std::size_t> reached_max;  // the points, in order
  bool finished = true;                  // no point needs a round
};
StudyStanding study_standing(const std::vector<std::vector<double>>& outcomes, const UntilSure& rule);

// Where a point stands, asking for its replicates' outcomes one at a time in
// replicate order, and none beyond those its rounds need: `done_outcome(r)`
// gives replicate r's outcome (no number when the run gave none), or nothing
// when that run is not done. A point whose round is not whole needs the
// replicates of that round, the run that is not done among them. A folder is
// read so, run by run, to find the runs its study needs.
PointStanding standing_of_replicates(const UntilSure& rule,
                                     const std::function<std::optional<double>(int replicate)>& done_outcome);

// The outcome a run summary line (with or without its line end) gives in the
// column `outcome`: no number when the field is empty or not a number, or the
// column is not the summary's.
double summary_outcome(const std::string& line, const std::string& outcome, char decimal_separator);

// "C_in_CA=0.02": the outcome and the half width asked, the width as the
// shortest text that reads back as the number.
std::string until_ci_text(const UntilSure& rule);

// Reads "OUTCOME=HALF_WIDTH" into the rule's outcome (named as the list
// below names it, whatever its case) and half width; "" or why not (the
// outcome must be one of that list, the width above 0).
std::string read_until_ci(const std::string& text, UntilSure& rule);

// The outcomes a study can run replicates of until sure: the statistics of a
// run's summary that the report gives for each point, in the report's order.
// The study file, kivra-batch's --until-ci and the study dialog all take these
// and no other, so that a study one of them accepts runs in the others.
const std::vector<std::string>& until_sure_outcomes();

}  // namespace kivra::study
