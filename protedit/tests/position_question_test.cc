// The entry-number question of Change and Delete: the range message.
#include <string>

#include <gtest/gtest.h>

#include "protedit_session.h"

namespace vt::test {
namespace {

// The list holds entries records, typed goes in before Enter, and message is the whole line
// expected back. Its upper bound must match entries: 2 gives "1-2", and an empty list gives "1-0",
// so even 1 is refused.
struct RangeCase {
  const char* name;
  int entries;
  const char* typed;
  const char* message;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RangeCase; failures then show the case name.
void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }

// Each case runs with the C and the D command.
class ProteditPositionRange : public ::testing::TestWithParam<std::tuple<char, RangeCase>> {};

TEST_P(ProteditPositionRange, RefusesNumbersOutsideTheList) {
  const char command = std::get<0>(GetParam());
  const RangeCase& c = std::get<1>(GetParam());
  TempDir dir;
  const std::string path = PathIn(dir.path, "PROT_S.DAT");
  WriteFileBytes(path, RecordsBytes(NumberedEntries(c.entries)));
  // For the Zero case with C the keys are "sC0\rQ": s opens PROT_S.DAT, the return ends the
  // number, and Q has to reach the menu again for the run to end with 0.
  const RunResult run = RunProtedit(dir.path, std::string("s") + command + c.typed + "\rQ");
  EXPECT_EQ(run.exit_code, 0);
  const std::string question =
      command == 'C' ? "Edit which protocol? [#]: " : "Delete which protcol? [#]: ";
  const int q = FindLine(run.screen, question);
  // At least 1, not 0, because the row above the question is read next.
  ASSERT_GE(q, 1) << run.text;
  EXPECT_EQ(LineText(run.screen, q - 1), "");
  EXPECT_EQ(LineText(run.screen, q), question + c.typed);
  EXPECT_EQ(LineText(run.screen, q + 1), c.message);
  // One "f" per character also proves that no coloured cell follows the message.
  EXPECT_EQ(ColourRow(run.screen, q + 1),
            Repeat("f", static_cast<int>(std::string(c.message).size())));
  // The loop goes on normally, in white.
  EXPECT_EQ(LineText(run.screen, q + 2),
            "Protcol File: PROT_S.DAT with " + std::to_string(c.entries) + " entries.");
  EXPECT_EQ(ColourAt(run.screen, q + 2, 0), 15);
  // A refused number must leave the file's entries as they were, for D as well as C.
  EXPECT_EQ(ReadEntries(path), NumberedEntries(c.entries));
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, ProteditPositionRange,
    ::testing::Combine(
        ::testing::Values('C', 'D'),
        ::testing::Values(RangeCase{"EmptyList", 0, "1", "Invalid... must be between 1-0!"},
                          RangeCase{"Zero", 2, "0", "Invalid... must be between 1-2!"},
                          RangeCase{"Negative", 2, "-1", "Invalid... must be between 1-2!"},
                          RangeCase{"OneAbove", 2, "3", "Invalid... must be between 1-2!"},
                          RangeCase{"Letters", 2, "abc", "Invalid... must be between 1-2!"},
                          RangeCase{"TooBig", 2, "99999", "Invalid... must be between 1-2!"})),
    [](const auto& param_info) {
      // The command letter keeps the names unique, as in CZero and DZero.
      return std::string(1, std::get<0>(param_info.param)) + std::get<1>(param_info.param).name;
    });

}  // namespace
}  // namespace vt::test
