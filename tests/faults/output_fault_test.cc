// Standard output that cannot be written: closed, or a pipe nobody reads.
// Every program must end with 101 and the report on standard error, at
// once and without spinning, and leave the operator's files as they were.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board_files.h"
#include "plain_run.h"
#include "test_files.h"

namespace vt::test {
namespace {

using ::testing::ContainsRegex;
using ::testing::HasSubstr;

struct OutputCase {
  const char* name;
  std::string (*program)();
  std::vector<std::string> args;
  const char* keys;  // standard input, then end of input
  bool protocol_files;
  int users;  // records of USERS, -1 for no USERS
  StdoutMode mode;
};

void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.name; }

class FaultOutput : public ::testing::TestWithParam<OutputCase> {};

TEST_P(FaultOutput, EndsWith101AndChangesNothing) {
  const OutputCase& c = GetParam();
  TempDir dir;
  if (c.protocol_files) WriteProtocolFiles(dir.path);
  if (c.users >= 0) WriteUsers(dir.path, c.users);
  // An earlier USERSNEW that a failed run must leave alone.
  if (c.users >= 0) WriteFileBytes(dir.path + "/USERSNEW", "the operator's earlier USERSNEW");
  const FolderSnapshot before = Snapshot(dir.path);

  PlainRunOptions o;
  o.argv = {c.program()};
  o.argv.insert(o.argv.end(), c.args.begin(), c.args.end());
  o.cwd = dir.path;
  o.stdin_bytes = c.keys;
  o.stdout_mode = c.mode;
  const PlainRunResult r = RunPlain(o);

  ASSERT_FALSE(r.timed_out) << "the program hung; standard error:\n" << r.stderr_text;
  EXPECT_EQ(r.term_signal, 0) << "ended by a signal (SIGPIPE not ignored?)";
  EXPECT_EQ(r.exit_code, 101) << r.stderr_text;
  EXPECT_LT(r.cpu_seconds, 1.0) << "the program spun before it ended";
  EXPECT_THAT(r.stderr_text, ContainsRegex("Runtime error 101 at [0-9A-F]{4}:[0-9A-F]{4}\\."));
  const std::string program_name = o.argv[0].substr(o.argv[0].rfind('/') + 1);
  EXPECT_THAT(r.stderr_text, HasSubstr(program_name + ": "));
  EXPECT_EQ(Snapshot(dir.path), before) << "the failed run changed the board folder";
}

const OutputCase kOutputCases[] = {
    {"protedit_closed", ProteditPath, {}, "sLQ", true, -1, StdoutMode::kClosed},
    {"protedit_broken_pipe", ProteditPath, {}, "sLQ", true, -1, StdoutMode::kBrokenPipe},
    {"space_closed", SpacePath, {}, "", false, -1, StdoutMode::kClosed},
    {"space_broken_pipe", SpacePath, {}, "", false, -1, StdoutMode::kBrokenPipe},
    {"space_usage_broken_pipe", SpacePath, {"abc"}, "", false, -1, StdoutMode::kBrokenPipe},
    // The descriptors of USERS and the new USERSNEW must never take the
    // place of the closed standard output.
    {"userconv_closed", UserconvPath, {}, "", false, 25, StdoutMode::kClosed},
    {"userconv_broken_pipe", UserconvPath, {}, "", false, 25, StdoutMode::kBrokenPipe},
};

INSTANTIATE_TEST_SUITE_P(All, FaultOutput, ::testing::ValuesIn(kOutputCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace vt::test
