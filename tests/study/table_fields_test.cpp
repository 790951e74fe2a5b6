/*
 * Checks that each table the engine writes is known by its separator, header, column count and
 * per-column kind, and that lines and files of those tables are read back as the engine wrote
 * them. read_fields turns one line into a vector of FieldValue and returns an empty text on
 * success, or a problem naming the 1-based field, its column and its text. TableFileReader checks
 * the header first, then gives one row per next() call until that returns false. rows() and
 * problem() are read only after that, and problem() starts with the file's path.
 */
#include "study/table_fields.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "study/table_file_reader.h"
#include "table_lines.h"
#include "temp_folder.h"

namespace kivra::study {
namespace {

using testing::TempFolder;

TEST(TableFields, TheEnginesTablesAreKnownByTheirOwnHeadersAndSeparators) {
  EXPECT_EQ(detailed_table_shape().separator, '\t');
  EXPECT_EQ(detailed_table_shape().columns.size(), 51u);
  EXPECT_EQ(run_summary_shape().separator, '\t');
  EXPECT_EQ(run_summary_shape().columns.size(), 51u);
  EXPECT_EQ(one_cycle_table_shape().separator, ';');
  EXPECT_EQ(one_cycle_table_shape().header,
            "agent;age;wealth;bold_str;bold_rel;veng_str;veng_rel;grat_str;grat_rel;remb_str;remb_rel");
  // What a column holds decides its type: the detailed table's group sizes
  // are written with three decimals, the summary's mutation rate too.
  const auto kind = [](const TableShape& t, const char* name) {
    // Finds the column by name. A name the table lacks is a test failure; the lambda then returns
    // integer so the remaining checks still run.
    for (const TableColumn& c : t.columns)
      if (std::string_view(c.name) == name) return c.written_as;
    ADD_FAILURE() << name;
    return WrittenAs::integer;
  };
  EXPECT_EQ(kind(detailed_table_shape(), "n_agents"), WrittenAs::integer);
  EXPECT_EQ(kind(detailed_table_shape(), "n_g1_ags"), WrittenAs::three_decimals);
  EXPECT_EQ(kind(run_summary_shape(), "mutation"), WrittenAs::three_decimals);
  EXPECT_EQ(kind(run_summary_shape(), "DC"), WrittenAs::integer);
  EXPECT_EQ(kind(one_cycle_table_shape(), "wealth"), WrittenAs::integer);
}

TEST(TableFields, ALineReadsTheSameNumbersWhateverItsDecimalSeparatorAndLineEnd) {
  const TableShape& t = detailed_table_shape();
  // cycle, n_agents, n_games, av_wealt, st_wealt, c_in_CA (empty), CC, DD...
  const auto texts = [](char sep) {
    const std::string s(1, sep);
    // These fill only the first seven fields. line_of writes "7" or "1" SEP "250" for the rest, by
    // column kind. "-0" SEP "300" must read as -0.3, and the empty sixth field as no value.
    return std::vector<std::string>{"12", "-3", "0", "-0" + s + "300", "1234567" + s + "125", "", "0" + s + "1"};
  };
  std::vector<FieldValue> point;
  // Read with '.', this line gives the reference values that every other separator and line end
  // must reproduce.
  ASSERT_EQ(read_fields(t, line_of(t, '.', texts('.')), '.', point), "");
  EXPECT_EQ(point[0], FieldValue(int64_t{12}));
  EXPECT_EQ(point[1], FieldValue(int64_t{-3}));
  EXPECT_EQ(point[3], FieldValue(-0.3));
  EXPECT_EQ(point[4], FieldValue(1234567.125));
  EXPECT_EQ(point[5], FieldValue());  // empty: no value
  EXPECT_EQ(point[6], FieldValue(0.1));
  // Field 51 is never in `texts`, so line_of wrote "1.250", read as 1.25.
  EXPECT_EQ(point[50], FieldValue(1.25));

  // Every pairing of separator byte and line end (CRLF, LF, or none at all) must give exactly the
  // same values.
  for (const char sep : {',', '\xb7'})  // a comma, and a Latin-1 middle dot: any one byte
    for (const char* end : {"\r\n", "\n", ""}) {
      std::vector<FieldValue> other;
      EXPECT_EQ(read_fields(t, line_of(t, sep, texts(sep), end), sep, other), "") << sep << end;
      EXPECT_EQ(other, point) << sep << end;
    }

  // The one-cycle table: semicolons, 64-bit wealth.
  const TableShape& c = one_cycle_table_shape();
  std::vector<FieldValue> agent;
  // The decimal separator passed is ',', yet this line reads cleanly because every text in it is
  // an integer. Its third field is a negative 18-digit integer.
  ASSERT_EQ(read_fields(c, "1;5;-922337203685477580;3;0;10;1;2;3;4;5\r\n", ',', agent), "");
  EXPECT_EQ(agent[2], FieldValue(int64_t{-922337203685477580}));
  EXPECT_EQ(agent[10], FieldValue(int64_t{5}));
}

TEST(TableFields, AFieldNotWrittenAsItsColumnIsNamedWithItsPlace) {
  const TableShape& t = detailed_table_shape();
  struct Case {
    std::string line;
    char decimal_separator;
    const char* problem;
  } cases[] = {
      {line_of(t, '.', {"1", "2", "3", "0,500"}), '.', "field 4 (av_wealt) is '0,500', not a number with '.'"},
      // A table written with a point in a study that records a comma is not the study's.
      {line_of(t, '.'), ',', "field 4 (av_wealt) is '1.250', not a number with ','"},
      {line_of(t, '.', {"1.5"}), '.', "field 1 (cycle) is '1.5', not an integer"},
      {line_of(t, '.', {"+1"}), '.', "field 1 (cycle) is '+1', not an integer"},
      {line_of(t, '.', {"1", "99999999999999999999"}), '.', "field 2 (n_agents) is '99999999999999999999', not an integer"},
      {line_of(t, '.', {"1", "2", "3", "-"}), '.', "field 4 (av_wealt) is '-', not a number with '.'"},
      {line_of(t, '.', {"1", "2", "3", "5."}), '.', "field 4 (av_wealt) is '5.', not a number with '.'"},
      {line_of(t, '.', {"1", "2", "3", ".5"}), '.', "field 4 (av_wealt) is '.5', not a number with '.'"},
      {line_of(t, '.', {"1", "2", "3", " 5.0"}), '.', "field 4 (av_wealt) is ' 5.0', not a number with '.'"},
      {line_of(t, '.', {"1", "2", "3", "1e3"}), '.', "field 4 (av_wealt) is '1e3', not a number with '.'"},
      {"1\t2\t3\r\n", '.', "it has 3 fields, not 51"},
      {line_of(t, '.', {}, "\t\r\n"), '.', "it has 52 fields, not 51"},
      {"", '.', "it has 1 fields, not 51"},
  };
  for (const Case& c : cases) {
    std::vector<FieldValue> values;
    EXPECT_EQ(read_fields(t, c.line, c.decimal_separator, values), c.problem) << c.line;
  }
}

// The double must equal what strtod gives. This includes 17-significant-digit text and
// 9007199254740993, which lies above 2^53 and so must round to the nearest double.
TEST(TableFields, DecimalsReadAsTheNearestDoubleAsAStatisticsPackageReadsThem) {
  for (const char* text : {"0.001", "0.1", "2.675", "-1.250", "123456789.123", "12345678901234.567",
                           "0.30000000000000004", "9007199254740993", "1"}) {
    const std::optional<double> v = decimal_field(text, '.');
    ASSERT_TRUE(v) << text;
    EXPECT_EQ(*v, std::strtod(text, nullptr)) << text;
  }
}

// Each case overwrites the same file and reads it to the end. A last line without a line end
// counts as cut short rather than as a row. Once a bad row is found, reading stops, and that row
// is not counted.
TEST(TableFileReader, ReadsRowsUntilTheEndOrSaysWhereTheFileIsNotTheTable) {
  TempFolder dir("kivra-table");
  const TableShape& c = one_cycle_table_shape();
  const std::string header = c.header + "\r\n";
  const std::string row = "1;5;100;3;0;10;1;2;3;4;5\r\n";
  struct Case {
    std::string text;
    std::size_t rows;
    const char* problem;  // after the file's path
  } cases[] = {
      {header + row + row, 2, ""},
      {header, 0, ""},
      {"", 0, ": the file is empty: it has no header"},
      {"agent;age\r\n" + row, 0, ": line 1 is not the header of kivracyc.dat"},
      {header + row + "2;5;1", 1, ": line 3 has no line end: the table is cut short"},
      {header + row + "2;5;1\r\n", 1, ": line 3: it has 3 fields, not 11"},
  };
  for (const Case& k : cases) {
    dir.write("kivracyc.dat", k.text);
    TableFileReader reader(dir / "kivracyc.dat", c, '.');
    std::vector<FieldValue> values;
    // next() returns false both at the end and on a problem, so only problem() tells the two
    // apart.
    while (reader.next(values)) {
    }
    EXPECT_EQ(reader.rows(), k.rows) << k.text;
    EXPECT_EQ(reader.problem(), *k.problem ? (dir / "kivracyc.dat").string() + k.problem : "") << k.text;
  }

  // Only a regular file is read, never through a symbolic link.
  std::filesystem::create_symlink(dir / "kivracyc.dat", dir / "link.dat");
  std::filesystem::create_directory(dir / "folder.dat");
  for (const char* name : {"link.dat", "folder.dat", "missing.dat"}) {
    TableFileReader reader(dir / name, c, '.');
    std::vector<FieldValue> values;
    EXPECT_FALSE(reader.next(values));
    EXPECT_NE(reader.problem(), "") << name;
  }
}

}  // namespace
}  // namespace kivra::study
