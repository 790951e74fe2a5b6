#pragma once
// The details of one agent as the agent information window shows them: its
// cell, identity and ancestry, age, wealth, genes and its memory of partners,
// each partner coloured by kinship, followed by the legend of the colours.
// The text is built here as plain lines of styled runs, so that it is known
// and tested without a window; the window only shows it.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/simulation.h"

namespace kivra {

enum class InfoColour { black, red, green, blue };

// A piece of a line in one style. Labels are bold and values regular; the
// colour legend is written in the small font.
struct InfoRun {
  std::string text;
  bool bold = false;
  InfoColour colour = InfoColour::black;
  bool underline = false;
  bool small = false;
};

struct InfoLine {
  std::vector<InfoRun> runs;  // none: an empty line
  std::string text() const;   // the runs' texts one after the other
};

// The lines for the agent in `slot`; numbers with decimals use the decimal
// separator given.
std::vector<InfoLine> agent_information(const Simulation& sim, int slot, char decimal_separator);

// How the agent in `slot` sees the partner with that id: red a stranger,
// green a close relative, blue a more distant one, black when no live agent
// has the id (the partner has died).
InfoColour partner_colour(const Simulation& sim, int slot, int32_t partner_id);

// The wealth with two decimals, or in scientific notation when it has more
// than nine digits before the decimal point.
std::string wealth_text(float wealth, char decimal_separator);

}  // namespace kivra
