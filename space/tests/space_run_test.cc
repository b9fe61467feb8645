// The run: the argument, the table or the usage line, and the waits asked for.
#include "space_run.h"

#include <gtest/gtest.h>

#include <numeric>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "console_capture.h"
#include "table_drives.h"

namespace vt {
namespace {

// The table for one drive C: of 104857600 bytes with 5242880 free: 100M in size, 5M free, and the
// used column is the difference, 95M. The lines end in CR LF and start with an empty line, and the
// rules are UTF-8, so this text fits Charset::kUtf8 alone.
const std::string kTable =
    "\r\n"
    "Drive │  Size  │  Used  │  Free\r\n"
    "──────┼────────┼────────┼──────\r\n"
    "  C:  │  100M  │   95M  │    5M\r\n";
const std::string kUsage = "\r\nSpace [Pause time in seconds]\r\n\r\n";

// What one run left behind. status starts at -1, which no case expects, so a status that was never
// set cannot pass for success.
struct RunResult {
  int status = -1;
  std::string output;
  std::vector<std::uint32_t> waits;
  // Cleared by the first wait that finds anything but the whole table written so far, and not set
  // again. With no wait at all it stays true.
  bool table_out_before_wait = true;
};

// Runs space in memory: the options are read first, then RunSpace gets the operands they leave,
// with a table in which C: alone is ready. Waits are recorded instead of slept, so a pause of
// hours costs no time. The charset goes to the console directly and not through an option.
RunResult RunWith(const std::vector<std::string_view>& args, Charset charset = Charset::kUtf8) {
  test::TableDrives drives;
  drives.ready['C'] = {std::int64_t{100} * 1024 * 1024, std::int64_t{5} * 1024 * 1024};
  test::ConsoleCapture capture("", "space");
  SpaceState state;
  state.drives = &drives;
  capture.Start(state.con, "space", charset);
  RunResult result;
  // The callback holds result and capture by reference, which is fine because RunSpace is called
  // while both are still in scope. The milliseconds arrive as 16 bits, so one wait can ask for
  // 65535 at most.
  state.wait_ms = [&](Console& con, std::uint16_t ms) {
    result.waits.push_back(ms);
    // Output has to hand over just what came since the last call: with 70 seconds this line runs
    // twice, and the sum must still equal one table.
    result.output += capture.Output(con);
    if (result.output != kTable) result.table_out_before_wait = false;
  };
  const SpaceOptions options = ReadSpaceOptions(args);
  // Even a case such as --dry-run or --5 must come out as a run, because an unknown word is kept
  // as an operand and it is RunSpace that answers it with the usage line.
  EXPECT_EQ(options.action, CommandLineAction::kRun);
  EXPECT_FALSE(options.json);
  result.status = RunSpace(state, options.operands);
  result.output += capture.Output(state.con);
  return result;
}

// One argument list and its outcome. The words are views of string literals, which live as long as
// the program; a view of a temporary std::string would dangle before the test runs.
struct ArgumentCase {
  const char* name;
  std::vector<std::string_view> args;
  bool usage;                        // the usage line instead of the table
  std::vector<std::uint32_t> waits;  // milliseconds per wait asked for
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it a failed case is printed as raw bytes.
void PrintTo(const ArgumentCase& c, std::ostream* os) { *os << c.name; }

class SpaceRunArgumentTest : public testing::TestWithParam<ArgumentCase> {};

TEST_P(SpaceRunArgumentTest, WritesTableOrUsageAndWaits) {
  const ArgumentCase& c = GetParam();
  const RunResult r = RunWith(c.args);
  // The status is 0 for the usage line as well as for the table, so a bad argument shows in the
  // output alone.
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, c.usage ? kUsage : kTable);
  EXPECT_EQ(r.waits, c.waits);
  EXPECT_TRUE(r.table_out_before_wait);
}

// The pause is a signed 16-bit number of seconds, decimal or hexadecimal after a $: -32768 and
// 32767 are inside, -32769 and 32768 give the usage line. 70 seconds are 70000 ms, split into
// 65535 and 4465; $41 is 65 seconds, and 65000 still fits one wait. Zero and negative pauses show
// the table and ask for no wait. A second word is ignored, whether the first is good or bad.
INSTANTIATE_TEST_SUITE_P(
    Arguments, SpaceRunArgumentTest,
    testing::Values(
        ArgumentCase{"None", {}, false, {}}, ArgumentCase{"Zero", {"0"}, false, {}},
        ArgumentCase{"Five", {"5"}, false, {5000}}, ArgumentCase{"PlusFive", {"+5"}, false, {5000}},
        ArgumentCase{"HexUpper", {"$1E"}, false, {30000}},
        ArgumentCase{"HexLower", {"$1e"}, false, {30000}},
        ArgumentCase{"SeventyInTwoWaits", {"70"}, false, {65535, 4465}},
        ArgumentCase{"SixtyFiveExactlyOneWait", {"$41"}, false, {65000}},
        ArgumentCase{"NegativeWaitsNothing", {"-3"}, false, {}},
        ArgumentCase{"LowestWaitsNothing", {"-32768"}, false, {}},
        ArgumentCase{"OnlyFirstCounts", {"3", "9"}, false, {3000}},
        ArgumentCase{"Letters", {"abc"}, true, {}},
        ArgumentCase{"TrailingLetter", {"5s"}, true, {}},
        ArgumentCase{"DecimalPoint", {"1.5"}, true, {}}, ArgumentCase{"LoneMinus", {"-"}, true, {}},
        ArgumentCase{"AboveRange", {"32768"}, true, {}},
        ArgumentCase{"BelowRange", {"-32769"}, true, {}}, ArgumentCase{"Empty", {""}, true, {}},
        // 2^64 + 1: a magnitude that wrapped round would wait one second.
        ArgumentCase{"WrapsToOneIn64Bits", {"18446744073709551617"}, true, {}},
        ArgumentCase{"HexWrapsToOneIn64Bits", {"$10000000000000001"}, true, {}},
        ArgumentCase{"WrapsToOneIn32Bits", {"4294967297"}, true, {}},
        ArgumentCase{"BadFirstGoodSecond", {"abc", "5"}, true, {}},
        ArgumentCase{"UnknownOption", {"--dry-run"}, true, {}},
        ArgumentCase{"LongOptionLookalike", {"--5"}, true, {}},
        ArgumentCase{"OptionAfterThePause", {"5", "--json"}, false, {5000}}),
    [](const testing::TestParamInfo<ArgumentCase>& param_info) {
      // The name becomes part of the test's name, so it may hold just letters, digits and
      // underscores and must be unique within the suite.
      return std::string(param_info.param.name);
    });

struct OptionCase {
  const char* name;
  std::vector<std::string_view> args;
  CommandLineAction action;
  bool json;
  std::vector<std::string_view> operands;
};

void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

class SpaceOptionsTest : public testing::TestWithParam<OptionCase> {};

TEST_P(SpaceOptionsTest, OptionsStandBeforeTheOperands) {
  const OptionCase& c = GetParam();
  const SpaceOptions options = ReadSpaceOptions(c.args);
  EXPECT_EQ(options.action, c.action);
  EXPECT_EQ(options.json, c.json);
  // The operands matter for a run alone: after --help the case "Help" still has the word x, and
  // what becomes of it is left open.
  if (c.action == CommandLineAction::kRun) {
    EXPECT_EQ(options.operands, c.operands);
  }
}

constexpr auto kRun = CommandLineAction::kRun;
constexpr auto kHelp = CommandLineAction::kHelp;
constexpr auto kVersion = CommandLineAction::kVersion;

// Reading stops at the first word that is not a known option, and that word and the rest are
// operands. So in --jsn --json the second word no longer switches JSON on, while --json --help
// gives help with json already set.
INSTANTIATE_TEST_SUITE_P(
    Words, SpaceOptionsTest,
    testing::Values(
        OptionCase{"None", {}, kRun, false, {}},
        OptionCase{"PauseAlone", {"5"}, kRun, false, {"5"}},
        OptionCase{"Json", {"--json"}, kRun, true, {}},
        OptionCase{"JsonThenPause", {"--json", "-3"}, kRun, true, {"-3"}},
        OptionCase{"JsonTwice", {"--json", "--json", "+5"}, kRun, true, {"+5"}},
        OptionCase{"SignedAndHexPausesAreOperands", {"-3", "+5"}, kRun, false, {"-3", "+5"}},
        OptionCase{"HexPause", {"$A"}, kRun, false, {"$A"}},
        OptionCase{
            "UnknownWordEndsTheOptions", {"--jsn", "--json"}, kRun, false, {"--jsn", "--json"}},
        OptionCase{"JsonAfterThePause", {"5", "--json"}, kRun, false, {"5", "--json"}},
        OptionCase{"JsonWithAValue", {"--json=yes"}, kRun, false, {"--json=yes"}},
        OptionCase{"Help", {"--help", "x"}, kHelp, false, {}},
        OptionCase{"ShortHelp", {"-h"}, kHelp, false, {}},
        OptionCase{"HelpAfterJson", {"--json", "--help"}, kHelp, true, {}},
        OptionCase{"FirstOfHelpAndVersionDecides", {"--version", "--help"}, kVersion, false, {}},
        OptionCase{"HelpAfterAnOperand", {"x", "--help"}, kRun, false, {"x", "--help"}}),
    [](const testing::TestParamInfo<OptionCase>& param_info) {
      return std::string(param_info.param.name);
    });

TEST(SpaceRunCharsetTest, TableInEachCharset) {
  // The same columns in three charsets. In code page 437 the bytes B3, C4 and C5 are the vertical
  // line, the horizontal line and the cross. A hex escape takes in all hex digits after it, so
  // text that starts with one must not follow an escape directly within a literal.
  EXPECT_EQ(
      RunWith({}, Charset::kCp437).output,
      "\r\n"
      "Drive \xB3  Size  \xB3  Used  \xB3  Free\r\n"
      "\xC4\xC4\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xC4\xC4"
      "\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xC4\xC4\r\n"
      "  C:  \xB3  100M  \xB3   95M  \xB3    5M\r\n");
  EXPECT_EQ(RunWith({}, Charset::kAscii).output,
            "\r\n"
            "Drive |  Size  |  Used  |  Free\r\n"
            "------+--------+--------+------\r\n"
            "  C:  |  100M  |   95M  |    5M\r\n");
  EXPECT_EQ(RunWith({}, Charset::kUtf8).output, kTable);
}

struct CharsetOptionCase {
  const char* name;
  std::vector<std::string_view> args;
  CommandLineAction action;
  // Empty when no --charset was taken from the options, which is different from a charset that was
  // named and happens to be the default.
  std::optional<Charset> charset;
  std::vector<std::string_view> operands;
};

void PrintTo(const CharsetOptionCase& c, std::ostream* os) { *os << c.name; }

class SpaceCharsetOptionTest : public testing::TestWithParam<CharsetOptionCase> {};

TEST_P(SpaceCharsetOptionTest, CharsetStandsWithTheOptions) {
  const CharsetOptionCase& c = GetParam();
  const SpaceOptions options = ReadSpaceOptions(c.args);
  EXPECT_EQ(options.action, c.action);
  // After a usage error the charset and the operands are not compared, so the values in those rows
  // are mere fillers.
  if (c.action == CommandLineAction::kUsageError) return;
  EXPECT_EQ(options.charset, c.charset);
  EXPECT_EQ(options.operands, c.operands);
}

// The name may be joined with = or be the next word, and of two the last counts. Once an operand
// has come, --charset=x is not even checked, so it is no usage error there.
INSTANTIATE_TEST_SUITE_P(
    Words, SpaceCharsetOptionTest,
    testing::Values(
        CharsetOptionCase{"None", {"-3"}, kRun, std::nullopt, {"-3"}},
        CharsetOptionCase{"Joined", {"--charset=cp437", "+5"}, kRun, Charset::kCp437, {"+5"}},
        CharsetOptionCase{"Apart", {"--charset", "ascii", "$A"}, kRun, Charset::kAscii, {"$A"}},
        CharsetOptionCase{"ApartAtTheEnd", {"--charset", "cp437"}, kRun, Charset::kCp437, {}},
        CharsetOptionCase{
            "WithJson", {"--json", "--charset=ascii", "5"}, kRun, Charset::kAscii, {"5"}},
        CharsetOptionCase{
            "LastWins", {"--charset=ascii", "--charset=utf-8"}, kRun, Charset::kUtf8, {}},
        CharsetOptionCase{"ThenHelp", {"--charset=cp437", "--help"}, kHelp, Charset::kCp437, {}},
        CharsetOptionCase{
            "AfterThePause", {"5", "--charset=x"}, kRun, std::nullopt, {"5", "--charset=x"}},
        CharsetOptionCase{
            "OtherWordStays", {"--charsets=cp437"}, kRun, std::nullopt, {"--charsets=cp437"}},
        CharsetOptionCase{"UnknownName",
                          {"--charset=koi8", "5"},
                          CommandLineAction::kUsageError,
                          std::nullopt,
                          {}},
        CharsetOptionCase{
            "EmptyName", {"--charset="}, CommandLineAction::kUsageError, std::nullopt, {}},
        CharsetOptionCase{
            "MissingName", {"--charset"}, CommandLineAction::kUsageError, std::nullopt, {}}),
    [](const testing::TestParamInfo<CharsetOptionCase>& param_info) {
      return std::string(param_info.param.name);
    });

TEST(SpacePauseTest, LongestPauseIsSplitIntoWaitsOfAtMost65535) {
  const RunResult r = RunWith({"32767"});
  // 32767 seconds are 32767000 ms: 499 waits of 65535 make 32701965, and a last one of 65035
  // brings the count to 500. The loop checks all but the last wait, which the sum then fixes.
  ASSERT_EQ(r.waits.size(), 500u);
  for (std::size_t i = 0; i + 1 < r.waits.size(); ++i) ASSERT_EQ(r.waits[i], 65535u) << i;
  EXPECT_EQ(std::accumulate(r.waits.begin(), r.waits.end(), std::uint64_t{0}), 32767000u);
}

}  // namespace
}  // namespace vt
