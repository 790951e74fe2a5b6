/*
 * These tests cover write_one_cycle_table. It writes into output.dir a header, then one line for
 * each live agent in slot order, numbered from 1 and ended by CRLF. Each line holds the line
 * number, the age, the wealth in hundred-thousandths and the eight gene counts, separated by
 * semicolons. The fixture points the output at a fresh temp folder, and place gives each agent
 * known counts so each line can be checked exactly. An input or output fault raises TableError
 * carrying the file's path and the text of the errno reason.
 */
#include "engine/one_cycle_table.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "small_world.h"
#include "engine/agent_table.h"
#include "engine/table_error.h"
#include "table_lines.h"
#include "temp_folder.h"

namespace kivra {
namespace {

using testing::split_lines;
using testing::TempFolder;


class OneCycleTable : public ::testing::Test {
 protected:
  // Each test writes into its own temp folder.
  OneCycleTable() { world_.sim().output.dir = folder_.dir(); }

  // An agent whose eight gene rows hold distinct counts, in the table's column order.
  int place(int x, int y, int age, float wealth, int first_count) {
    const int slot = world_.place(x, y);
    const GeneRow rows[8] = {bold_str, bold_rel, veng_str, veng_rel, grat_str, grat_rel, remb_str, remb_rel};
    // Counts run (first_count + k) % 11, so first_count 1 gives 1 to 8, as seen in the expected
    // lines.
    for (int k = 0; k < 8; ++k) world_.set_trait(slot, rows[k], (first_count + k) % 11);
    world_.agent(slot).age = static_cast<int16_t>(age);
    world_.agent(slot).wealth = wealth;
    return slot;
  }
  std::vector<std::string> lines() const { return split_lines(folder_.read(kOneCycleTableName), "\r\n"); }

  TempFolder folder_;
  testing::SmallWorld world_;
};

TEST_F(OneCycleTable, WritesOneSemicolonLinePerLiveAgentNumberedInSlotOrder) {
  place(1, 1, 5, 12.5f, 1);
  const int dead = place(2, 1, 9, 1.0f, 0);
  place(3, 1, 7, -3.0f, 2);
  // Changing the ids shows that lines are numbered by slot, not by id.
  world_.agent(4).id = 1;  // numbering follows the slots, not the ids
  world_.agent(2).id = 77;
  remove_agent(world_.sim(), 2, 1);
  ASSERT_FALSE(is_live(world_.agent(dead)));

  write_one_cycle_table(world_.sim());

  const std::string text = folder_.read(kOneCycleTableName);
  // The last line also ends with CRLF.
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         testing::recorded_header(kOneCycleTableName, "\r\n"),
                         "1;5;1250000;1;2;3;4;5;6;7;8",
                         "2;7;-300000;2;3;4;5;6;7;8;9",
                     }));
}

// The 16 agents fill slots up to 17. The table has the header plus 16 lines, and the last line,
// numbered 16, belongs to slot 17.
TEST_F(OneCycleTable, AFullWorldWritesTheAgentInTheSlotAfterTheLastCell) {
  testing::SmallWorld full(4, 4);
  full.sim().output.dir = folder_.dir();
  for (int i = 0; i < 16; ++i) full.place(1 + i % 4, 1 + i / 4);
  full.agent(17).age = 42;
  write_one_cycle_table(full.sim());
  const std::vector<std::string> all = lines();
  ASSERT_EQ(all.size(), 17u);
  EXPECT_EQ(all.back().substr(0, 6), "16;42;");
}

TEST_F(OneCycleTable, ASecondWriteReplacesTheFile) {
  place(1, 1, 5, 1.0f, 0);
  place(2, 1, 5, 1.0f, 0);
  write_one_cycle_table(world_.sim());
  remove_agent(world_.sim(), 2, 1);
  write_one_cycle_table(world_.sim());
  // The header plus one agent: the second write replaced the file rather than appending to it.
  EXPECT_EQ(lines().size(), 2u);
}

// For example, 0.015625 × 100000 = 1562.5, which ties and goes to the even 1562. Values beyond the
// int64 range are clamped to its limits.
TEST(WealthInTable, IsHundredThousandthsRoundedHalfToEvenAndStaysInRange) {
  struct Case {
    float wealth;
    int64_t written;
  } cases[] = {
      {12.5f, 1250000},
      {-3.0f, -300000},
      {0.015625f, 1562},   // 1562.5 exactly: to the even neighbour
      {0.046875f, 4688},   // 4687.5
      {-0.015625f, -1562},
      {1e9f, 100000000000000},
      {1e30f, std::numeric_limits<int64_t>::max()},
      {-1e30f, std::numeric_limits<int64_t>::min()},
  };
  for (const Case& c : cases) EXPECT_EQ(wealth_in_table(c.wealth), c.written) << c.wealth;
}

TEST_F(OneCycleTable, AnInputOutputFaultNamesTheFileAndTheReason) {
  struct Fault {
    const char* what;
    void (*prepare)(const TempFolder&, Simulation&);
    int reason;
  } faults[] = {
      {"disk full", [](const TempFolder& f, Simulation&) { testing::point_to_full_disk(f / kOneCycleTableName); }, ENOSPC},
      {"a folder in its place", [](const TempFolder& f, Simulation&) { testing::put_folder_in_place(f / kOneCycleTableName); }, EISDIR},
      {"no such folder", [](const TempFolder& f, Simulation& s) { s.output.dir = (f / "missing").string(); }, ENOENT},
  };
  place(1, 1, 5, 1.0f, 0);
  // Each fault gets a fresh folder so the faults do not affect each other.
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.what);
    TempFolder folder;
    world_.sim().output.dir = folder.dir();
    fault.prepare(folder, world_.sim());
    try {
      write_one_cycle_table(world_.sim());
      // Reached only if the write did not throw.
      ADD_FAILURE() << "no error";
    } catch (const TableError& e) {
      // The path is output.dir joined to the table name with a slash.
      EXPECT_EQ(e.path(), world_.sim().output.dir + "/" + kOneCycleTableName);
      EXPECT_EQ(e.reason(), std::strerror(fault.reason));
    }
  }
}

}  // namespace
}  // namespace kivra
