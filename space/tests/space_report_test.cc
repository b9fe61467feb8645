// The table and its rows, written from drives handed in through the interface.
#include "space_report.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "console_capture.h"
#include "table_drives.h"

namespace vt {
namespace {

constexpr std::int64_t kK = 1024;
constexpr std::int64_t kM = 1024 * kK;
constexpr std::int64_t kG = 1024 * kM;
constexpr std::int64_t kT = 1024 * kG;

// The columns are 6, 8, 8 and 6 characters wide, so each bar of the heading stands over a crossing
// of the rule. Both strings include their line ends.
const std::string kHeading = "Drive │  Size  │  Used  │  Free\r\n";
const std::string kRule = "──────┼────────┼────────┼──────\r\n";

// The row comes back without a line end: the expected rows below have none, and the table tests
// add \r\n to theirs.
std::string RowText(char letter, std::int64_t total, std::int64_t free) {
  test::ConsoleCapture capture("", "space");
  WriteRow(capture.con, letter, total, free);
  return capture.Output();
}

std::string TableText(const Drives& drives) {
  test::ConsoleCapture capture("", "space");
  WriteTable(capture.con, drives);
  return capture.Output();
}

// Sizes are in bytes, -1 standing for a failed query. Used is not given because it follows from
// the other two: with 100M total and free -1 it is one byte over 100M, shown as 100M, while -1 for
// both gives 0K.
struct RowCase {
  const char* name;
  std::int64_t total;
  std::int64_t free;
  const char* row;
};

// GoogleTest finds this by argument lookup and prints the case name in failures instead of the raw
// bytes of the struct.
void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }

class SpaceRowTest : public testing::TestWithParam<RowCase> {};

// Each cell picks its unit by itself, and used is worked out in bytes before rounding: 20M less
// 700K is about 19.3M, shown as 19M next to 700K.
TEST_P(SpaceRowTest, CellsShowUnitAndRoundedNumber) {
  EXPECT_EQ(RowText('C', GetParam().total, GetParam().free), GetParam().row);
}

// 1023.6K is 1048166 bytes (1023.5996K); 1023.5K is exactly 1048064 bytes.
INSTANTIATE_TEST_SUITE_P(
    Values, SpaceRowTest,
    testing::Values(
        RowCase{"Megabytes", 100 * kM, 5 * kM, "  C:  │  100M  │   95M  │    5M"},
        RowCase{"MixedUnitsInOneRow", 20 * kM, 700 * kK, "  C:  │   20M  │   19M  │  700K"},
        RowCase{"JustUnder1024KRoundsUpStaysK", 1048166, 0, "  C:  │ 1024K  │ 1024K  │    0K"},
        RowCase{"ExactHalfRoundsUp", 1048064, 0, "  C:  │ 1024K  │ 1024K  │    0K"},
        RowCase{"Zero", 0, 0, "  C:  │    0K  │    0K  │    0K"},
        RowCase{"HalfKilobyteIsOne", 512, 512, "  C:  │    1K  │    0K  │    1K"},
        RowCase{"Kilobytes", 700 * kK, 300 * kK, "  C:  │  700K  │  400K  │  300K"},
        RowCase{"Exactly1024KIsOneM", 1024 * kK, 0, "  C:  │    1M  │    1M  │    0K"},
        RowCase{"OneAndAHalfMRoundsUp", 1536 * kK, 1535 * kK, "  C:  │    2M  │    1K  │    1M"},
        RowCase{"FailedQueries", -1, -1, "  C:  │   -0K  │    0K  │   -0K"},
        RowCase{"FailedFreeOnly", 100 * kM, -1, "  C:  │  100M  │  100M  │   -0K"},
        RowCase{"FiveGigabytes", 5 * kG, 2 * kG, "  C:  │ 5120M  │ 3072M  │ 2048M"},
        RowCase{"GigabytesFromFiveDigitsOfM", 20 * kG, 15 * kG, "  C:  │   20G  │ 5120M  │   15G"},
        // The size of a 250 GB disk, with a little in use.
        RowCase{"QuarterTerabyteDisk", 270553174016, 84188499968,
                "  C:  │  252G  │  174G  │   78G"},
        RowCase{"TerabytesFromFiveDigitsOfG", 12 * kT, 10 * kT, "  C:  │   12T  │ 2048G  │   10T"},
        RowCase{"NineThousandTerabytesStillFit", 9999 * kT, 0, "  C:  │ 9999T  │ 9999T  │    0K"},
        RowCase{"BeyondTerabytesTakesTheRoomItNeeds", 20000 * kT, 0,
                "  C:  │ 20000T  │ 20000T  │    0K"}),
    [](const testing::TestParamInfo<RowCase>& param_info) {
      // The name becomes part of the test's name, so it must be unique in the suite and free of
      // blanks and punctuation.
      return std::string(param_info.param.name);
    });

struct UnitCase {
  const char* name;
  double kilobytes;
  double number;
  char unit;
};

void PrintTo(const UnitCase& c, std::ostream* os) { *os << c.name; }

class SpaceUnitTest : public testing::TestWithParam<UnitCase> {};

// K gives way to M at exactly 1024 before rounding, so 1023.9 stays K. M and G move on only when
// the rounded number needs five digits: 9999.49M stays, 9999.5M becomes about 9.76G. T has no unit
// above it and keeps growing.
TEST_P(SpaceUnitTest, FiveDigitsMoveToTheNextUnit) {
  const CellFigure figure = ChooseUnit(GetParam().kilobytes);
  EXPECT_EQ(figure.unit, GetParam().unit);
  EXPECT_DOUBLE_EQ(figure.number, GetParam().number);
}

// In kilobytes: 1 M is 1024, 1 G 1048576, 1 T 1073741824.
constexpr double kMk = 1024.0;
constexpr double kGk = 1024.0 * kMk;
constexpr double kTk = 1024.0 * kGk;

INSTANTIATE_TEST_SUITE_P(
    Values, SpaceUnitTest,
    testing::Values(UnitCase{"FailedQuery", -1.0 / 1024, -1.0 / 1024, 'K'},
                    UnitCase{"JustUnder1024K", 1023.9, 1023.9, 'K'},
                    UnitCase{"Exactly1024K", kMk, 1, 'M'},
                    UnitCase{"RoundsTo9999M", 9999.49 * kMk, 9999.49, 'M'},
                    UnitCase{"HalfRoundsTo10000MSoG", 9999.5 * kMk, 9999.5 / 1024, 'G'},
                    UnitCase{"Exactly10000M", 10000 * kMk, 10000.0 / 1024, 'G'},
                    UnitCase{"RoundsTo9999G", 9999.49 * kGk, 9999.49, 'G'},
                    UnitCase{"HalfRoundsTo10000GSoT", 9999.5 * kGk, 9999.5 / 1024, 'T'},
                    UnitCase{"TerabytesStayT", 99999 * kTk, 99999, 'T'}),
    [](const testing::TestParamInfo<UnitCase>& param_info) {
      return std::string(param_info.param.name);
    });

TEST(SpaceTableTest, HeadingThenOneRowPerReadyDriveInOrder) {
  test::TableDrives drives;
  drives.ready['C'] = {100 * kM, 5 * kM};
  // The gap at D: does not shift the letters: this drive is still shown as E:.
  drives.ready['E'] = {20 * kM, 700 * kK};  // D: between them is not ready
  drives.ready['K'] = {0, 0};
  EXPECT_EQ(TableText(drives), kHeading + kRule +
                                   "  C:  │  100M  │   95M  │    5M\r\n"
                                   "  E:  │   20M  │   19M  │  700K\r\n"
                                   "  K:  │    0K  │    0K  │    0K\r\n");
}

// Readiness is logged by letter and sizes by drive number, with C as 3 and E as 5. Comparing the
// whole log also proves that nothing is asked twice, that drives not ready get no size query, and
// that the search ends at K.
TEST(SpaceTableTest, QueriesOnlyReadyDrivesByNumberTotalBeforeFree) {
  test::TableDrives drives;
  drives.ready['C'] = {kM, 0};
  drives.ready['E'] = {kM, 0};
  TableText(drives);
  const std::vector<std::string> expected = {"ready C", "total 3", "free 3",  "ready D", "ready E",
                                             "total 5", "free 5",  "ready F", "ready G", "ready H",
                                             "ready I", "ready J", "ready K"};
  EXPECT_EQ(drives.calls, expected);
}

TEST(SpaceTableTest, NoReadyDriveGivesTheHeadingAlone) {
  test::TableDrives drives;
  EXPECT_EQ(TableText(drives), kHeading + kRule);
}

}  // namespace
}  // namespace vt
