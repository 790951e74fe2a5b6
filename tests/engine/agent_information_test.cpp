/*
 * Checks agent_information, which turns one agent into a list of lines made of styled runs (bold,
 * colour, underline, small), and wealth_text, which formats a wealth. The fixture builds one agent
 * with known ancestors, genes, age, wealth and four remembered partners of known kinship. Most
 * tests read the output in one of two ways: flattened to plain strings with texts, or by finding a
 * line with line_starting and checking its runs. Other tests change the fixture's sexual, ca_only,
 * norms and recognize_rel settings before calling info() and check which lines then appear.
 */
#include "engine/agent_information.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/agent_table.h"
#include "small_world.h"

namespace kivra {
namespace {

using testing::SmallWorld;

// Joins each line's runs into its text and drops all styling, so a whole output can be compared
// with one vector of strings.
std::vector<std::string> texts(const std::vector<InfoLine>& lines) {
  std::vector<std::string> t;
  for (const InfoLine& l : lines) t.push_back(l.text());
  return t;
}

// The line whose text starts with `start`; fails the test when there is none.
const InfoLine& line_starting(const std::vector<InfoLine>& lines, const std::string& start) {
  // rfind(start, 0) can only match at position 0, so this is a prefix test on the line's text.
  for (const InfoLine& l : lines)
    if (l.text().rfind(start, 0) == 0) return l;
  // The failure is non-fatal, so the test goes on and later checks run against a default-built
  // line.
  ADD_FAILURE() << "no line starts with '" << start << "'";
  // Static, so the returned reference outlives the call.
  static const InfoLine none;
  return none;
}

// Agent 5 on (2, 3) and the partners it remembers: a stranger, its child,
// a cousin (they share a grandparent), and a partner that has died.
class AgentInformation : public ::testing::Test {
 protected:
  // These settings turn on every optional line: both parents and four grandparents (sexual), the
  // PD age and memory lines (ca_only off), the Veng. row (norms), and no Rel. rows (recognize_rel
  // off). The four filler agents make this agent id 5 and its partners ids 6 to 9, which are the
  // ids the expected memory lines show.
  AgentInformation() {
    Simulation& sim = w_.sim();
    sim.params.sexual = true;
    sim.params.ca_only = false;
    sim.params.norms = true;
    sim.params.recognize_rel = false;
    for (int i = 0; i < 4; ++i) w_.place(5, 5 - i);  // ids 1..4, filler
    // The counts are, in order, bold 2, veng 7, grat 4, remb 9, and the expected rows show each
    // count as that many leading 1s: veng 7 gives 1111111000 and remb 9 gives 1111111110.
    me_ = w_.place(2, 3, {2, 7, 4, 9});                // id 5
    TAgent& a = w_.agent(me_);
    a.p1 = 101;
    a.p2 = 102;
    a.gp1 = 201;
    a.gp2 = 202;
    a.gp3 = 203;
    a.gp4 = 204;
    a.age = 17;
    a.n_pd_games = 23;
    a.wealth = 12.75f;
    // Only the Str. row gets this extra locus; in the later test the Bold. Rel. row still prints
    // 1100000000, so each row is printed from its own loci.
    a.genes.rows[bold_str][9] = 1;  // loci differ from a plain count: 1100000001
    stranger_ = w_.place(1, 1);   // id 6
    child_ = w_.place(1, 2);      // id 7
    // With this agent as both parents, the partner counts as a close relative and its memory line
    // turns green.
    w_.make_child(child_, me_, me_);
    cousin_ = w_.place(1, 3);  // id 8
    // The cousin's gp2 equals this agent's gp3 (203), so they share a grandparent and the cousin
    // is shown in blue as a more distant relative.
    w_.agent(cousin_).gp2 = 203;
    const int dead = w_.place(1, 4);  // id 9
    // Removing the agent at (1, 4) leaves id 9 in memory with no live agent behind it, which is
    // the black "unknown (already dead)" case.
    remove_agent(sim, 1, 4);
    (void)dead;
    // Entries 0, 1, 3 and 4 hold partners 6, 7, 8 and 9 in the order of the expected memory lines.
    remember(0, 6, {3, -3, 5});
    remember(1, 7, {-30});
    remember(3, 8, {0, 1});  // an empty entry before it is skipped
    remember(4, 9, {5});
  }

  // Writes one memory entry: the partner's id, then payoff i at index i with cycle 10 - i, so
  // every written payoff has a non-zero cycle; positions past payoffs.size() keep what they held.
  void remember(int entry, int32_t partner, const std::vector<int16_t>& payoffs) {
    TMemoryEntry& m = w_.agent(me_).memory[entry];
    w_.agent(me_).partner_ids[entry] = partner;
    for (std::size_t i = 0; i < payoffs.size(); ++i) {
      m.payoffs[i] = payoffs[i];
      m.cycles[i] = 10 - static_cast<int32_t>(i);
    }
  }

  // The default '.' separator is what makes the wealth line read "Wealth: 12.75".
  std::vector<InfoLine> info(char separator = '.') { return agent_information(w_.sim(), me_, separator); }

  SmallWorld w_;
  int me_ = 0, stranger_ = 0, child_ = 0, cousin_ = 0;
};

TEST_F(AgentInformation, SexualAgentInBothGamesShowsEveryLineInOrder) {
  // The blank and single-space lines are part of the output, so their position is checked too.
  const std::vector<std::string> expected = {
      "x,y: (2, 3)",
      "",
      "ID: 5",
      "  p1_ID: 101",
      "  p2_ID: 102",
      "  gp1_ID: 201",
      "  gp2_ID: 202",
      "  gp3_ID: 203",
      "  gp4_ID: 204",
      "Age: 17",
      "N. of PD Games played: 23",
      "Wealth: 12.75",
      "Genetic Code: ",
      "  Bold. Str.: 1100000001",
      "  Veng. Str.: 1111111000",
      "  Remb. Str.: 1111111110",
      "  Grat. Str.: 1111000000",
      "Memory: ",
      "  ID   Payoffs",
      "  6  3, -3, 5, ",
      "  7  -30, ",
      "  8  0, 1, ",
      "  9  5, ",
      " ",
      "  Color legend:",
      "    strangers",
      "    close relatives",
      "    more distant relatives",
      "    unknown (already dead)",
      " ",
  };
  EXPECT_EQ(texts(info()), expected);
}

TEST_F(AgentInformation, LabelsAreBoldAndValuesRegular) {
  const auto lines = info();
  // Each of these lines must be exactly two runs: a bold label followed by a regular value.
  for (const char* label : {"x,y: ", "ID: ", "  p1_ID: ", "Age: ", "Wealth: ", "  Bold. Str.: "}) {
    const InfoLine& l = line_starting(lines, label);
    ASSERT_EQ(l.runs.size(), 2u) << label;
    EXPECT_EQ(l.runs[0].text, label);
    EXPECT_TRUE(l.runs[0].bold) << label;
    EXPECT_FALSE(l.runs[1].bold) << label;
  }
  EXPECT_TRUE(line_starting(lines, "Genetic Code: ").runs.at(0).bold);
  EXPECT_TRUE(line_starting(lines, "Memory: ").runs.at(0).bold);
  // The memory's column header is the one heading whose first run is not bold.
  EXPECT_FALSE(line_starting(lines, "  ID   Payoffs").runs.at(0).bold);
}

TEST_F(AgentInformation, PartnersAreColouredByKinshipAndTheDeadInBlack) {
  const auto lines = info();
  struct Case {
    const char* line;
    InfoColour colour;
  };
  const Case cases[] = {
      {"  6  ", InfoColour::red},    // a stranger
      {"  7  ", InfoColour::green},  // its child
      {"  8  ", InfoColour::blue},   // its cousin
      {"  9  ", InfoColour::black},  // died
  };
  for (const Case& c : cases) {
    const InfoLine& l = line_starting(lines, c.line);
    // A memory line has three runs; the middle run is the partner's id and takes the kinship
    // colour.
    ASSERT_EQ(l.runs.size(), 3u) << c.line;
    EXPECT_EQ(l.runs[1].colour, c.colour) << c.line;
    EXPECT_EQ(l.runs[2].colour, InfoColour::black) << "payoffs are black";
  }
}

TEST_F(AgentInformation, ColourLegendIsSmallWithAnUnderlinedTitle) {
  const auto lines = info();
  const InfoLine& title = line_starting(lines, "  Color legend");
  // The title is three runs, and only the middle one, the words themselves, is underlined.
  ASSERT_EQ(title.runs.size(), 3u);
  EXPECT_TRUE(title.runs[1].underline);
  EXPECT_EQ(title.runs[1].text, "Color legend");
  EXPECT_FALSE(title.runs[2].underline);
  const std::pair<const char*, InfoColour> legend[] = {{"    strangers", InfoColour::red},
                                                       {"    close relatives", InfoColour::green},
                                                       {"    more distant relatives", InfoColour::blue},
                                                       {"    unknown (already dead)", InfoColour::black}};
  for (const auto& [text, colour] : legend) {
    const InfoLine& l = line_starting(lines, text);
    EXPECT_EQ(l.runs.at(0).colour, colour) << text;
    EXPECT_TRUE(l.runs.at(0).small) << text;
  }
  // The closing " " line must be back in normal size, so the small style does not carry past the
  // legend.
  EXPECT_FALSE(lines.back().runs.at(0).small) << "the last line is back in the normal size";
}

TEST_F(AgentInformation, AsexualAgentShowsOneParentAndItsTwoGrandparents) {
  w_.sim().params.sexual = false;
  const auto t = texts(info());
  const std::vector<std::string> ancestry(t.begin() + 3, t.begin() + 7);
  EXPECT_EQ(ancestry, (std::vector<std::string>{"  p_ID: 101", "  gp1_ID: 201", "  gp2_ID: 203", "Age: 17"}));
}

TEST_F(AgentInformation, GeneRowsAndMemoryFollowTheGamesAndKinship) {
  struct Case {
    bool ca_only, norms, recognize_rel;
    std::vector<std::string> genes;  // the lines after "Genetic Code: "
    bool memory;
  };
  const std::vector<Case> cases = {
      {true, true, false, {"  Bold. Str.: 1100000001", "  Veng. Str.: 1111111000"}, false},
      {true, false, false, {"  Bold. Str.: 1100000001"}, false},
      {true, true, true,
       {"  Bold. Str.: 1100000001", "  Veng. Str.: 1111111000", "  Bold. Rel.: 1100000000",
        "  Veng. Rel.: 1111111000"},
       false},
      {true, false, true, {"  Bold. Str.: 1100000001", "  Bold. Rel.: 1100000000"}, false},
      {false, false, true,
       {"  Bold. Str.: 1100000001", "  Veng. Str.: 1111111000", "  Remb. Str.: 1111111110",
        "  Grat. Str.: 1111000000", "  Bold. Rel.: 1100000000", "  Veng. Rel.: 1111111000",
        "  Remb. Rel.: 1111111110", "  Grat. Rel.: 1111000000", "Memory: "},
       true},
  };
  for (const Case& c : cases) {
    // All cases share one fixture, and each case sets all three flags, so no case inherits
    // another's settings.
    TSimParams& p = w_.sim().params;
    p.ca_only = c.ca_only;
    p.norms = c.norms;
    p.recognize_rel = c.recognize_rel;
    const auto t = texts(info());
    auto g = std::find(t.begin(), t.end(), "Genetic Code: ");
    ASSERT_NE(g, t.end());
    std::vector<std::string> after(g + 1, t.end());
    if (!c.memory) {
      // With ca_only on, the genes are the last lines and the PD game count is gone as well.
      EXPECT_EQ(after, c.genes) << c.ca_only << c.norms << c.recognize_rel << ": the text ends with the genes";
      EXPECT_EQ(std::find(t.begin(), t.end(), "N. of PD Games played: 23"), t.end());
    } else {
      // Keeps only as many lines as the case lists: the gene rows and the "Memory: " heading. The
      // memory lines after them are not compared here.
      after.resize(c.genes.size());
      EXPECT_EQ(after, c.genes);
    }
  }
}

TEST(WealthText, TwoDecimalsWithTheSeparatorOrScientificPastNineDigits) {
  struct Case {
    float wealth;
    char separator;
    const char* text;
  };
  // Two decimals in fixed notation up to nine integer digits; at ten or more the value is written
  // in scientific form, with the separator and no trailing zeros (1.5e9 becomes "1,5E9"). A tiny
  // negative that rounds to zero prints "0.00", with no minus sign.
  const Case cases[] = {
      {0.0f, '.', "0.00"},
      {12.75f, ',', "12,75"},
      {-3.5f, '.', "-3.50"},
      {-0.001f, '.', "0.00"},
      {1234.56f, '.', "1234.56"},
      {123456784.0f, '.', "123456784.00"},  // nine digits: still fixed
      {1.5e9f, ',', "1,5E9"},
      {-2.0e10f, '.', "-2E10"},
  };
  for (const Case& c : cases) EXPECT_EQ(wealth_text(c.wealth, c.separator), c.text) << c.wealth;
}

}  // namespace
}  // namespace kivra
