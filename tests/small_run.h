#pragma once
// The settings file of a small run that ends in a blink: a 10 x 10 world
// with 20 agents. The tests of kivra-batch and of the study start from it and
// add what they look at.

#include <string>

namespace kivra::testing {

// "[general]" with the small world, `cycles` cycles and `more` lines of that section.
inline std::string small_run_settings(int cycles, const std::string& more = "") {
  return "[general]\nw_width=10\nw_height=10\nini_n_agents=20\nn_cycles=" + std::to_string(cycles) + "\n" + more;
}

}  // namespace kivra::testing
