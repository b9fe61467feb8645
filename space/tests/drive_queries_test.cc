// The drive queries under their time limit, with probes that answer, wait
// or block: a blocked query gives up its drive after the limit and the
// drives after it are still answered.
#include "drive_queries.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace vt {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kLimit{400};
constexpr milliseconds kSlack{250};  // less than one limit more

// A probe's behaviour is in the mount point's name: "block-ready" blocks
// its readiness test, "block-sizes" its size query, "slow" takes 0.6 of
// the limit for each, "empty" is not ready; anything else answers at once
// with total 1000 and free 400.
int g_block_read_fd = -1;  // blocking probes read this pipe until the test closes it

void Block() {
  char byte = 0;
  [[maybe_unused]] const ssize_t n = read(g_block_read_fd, &byte, 1);
}

bool FakeReady(const std::string& path) {
  if (path == "block-ready") Block();
  if (path == "slow") std::this_thread::sleep_for(kLimit * 6 / 10);
  return path != "empty";
}

bool FakeSizes(const std::string& path, std::int64_t& total, std::int64_t& free) {
  if (path == "block-sizes") Block();
  if (path == "slow") std::this_thread::sleep_for(kLimit * 6 / 10);
  total = 1000;
  free = 400;
  return true;
}

struct QueryCase {
  const char* name;
  std::vector<std::string> mount_points;
  std::vector<bool> answered;  // per mount point
  int limits_waited;           // how many times the limit the whole run waits
};

void PrintTo(const QueryCase& c, std::ostream* os) { *os << c.name; }

class DriveQueriesTest : public testing::TestWithParam<QueryCase> {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe2(block_pipe_, O_CLOEXEC), 0);
    g_block_read_fd = block_pipe_[0];
  }
  // Closing the writing end lets every blocked probe return; their
  // abandoned workers then stop without touching the answers.
  void TearDown() override { close(block_pipe_[1]); }

  int block_pipe_[2] = {-1, -1};
};

TEST_P(DriveQueriesTest, BlockedQueriesGiveUpTheirDriveOnly) {
  const QueryCase& c = GetParam();
  const auto start = std::chrono::steady_clock::now();
  const std::shared_ptr<DriveQueries> queries =
      StartDriveQueries(c.mount_points, DriveProbe{FakeReady, FakeSizes}, kLimit);
  bool any_given_up = false;
  for (std::size_t i = 0; i < c.mount_points.size(); ++i) {
    const DriveAnswer answer = AwaitDrive(queries, i);
    const std::string& path = c.mount_points[i];
    EXPECT_EQ(answer.answered, c.answered[i]) << path;
    any_given_up = any_given_up || !c.answered[i];
    if (!answer.answered || path == "empty") {
      EXPECT_FALSE(answer.ready) << path;
      EXPECT_EQ(answer.total_bytes, -1) << path;
      EXPECT_EQ(answer.free_bytes, -1) << path;
    } else {
      EXPECT_TRUE(answer.ready) << path;
      EXPECT_EQ(answer.total_bytes, 1000) << path;
      EXPECT_EQ(answer.free_bytes, 400) << path;
    }
  }
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_GE(elapsed, kLimit * c.limits_waited);
  EXPECT_LT(elapsed, kLimit * c.limits_waited + kSlack);
  EXPECT_EQ(AnyDriveGivenUp(*queries), any_given_up);

  // Asked again, a drive gives the same answer at once.
  const auto again = std::chrono::steady_clock::now();
  for (std::size_t i = 0; i < c.mount_points.size(); ++i) {
    EXPECT_EQ(AwaitDrive(queries, i).answered, c.answered[i]);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - again, kSlack);
}

INSTANTIATE_TEST_SUITE_P(
    Probes, DriveQueriesTest,
    testing::Values(
        QueryCase{"AllAnswer", {"/", "empty", "/mnt"}, {true, true, true}, 0},
        QueryCase{"ReadinessBlocks", {"/", "block-ready", "/mnt"}, {true, false, true}, 1},
        QueryCase{"SizeQueryBlocks", {"/", "block-sizes", "/mnt"}, {true, false, true}, 1},
        QueryCase{"LastBlocks", {"/", "block-ready"}, {true, false}, 1},
        QueryCase{
            "TwoBlock", {"block-sizes", "/", "block-ready", "/mnt"}, {false, true, false, true}, 2},
        // Each query has a limit of its own: two of 0.6 limits each pass.
        QueryCase{"SlowQueriesWithinTheirLimits", {"slow", "/"}, {true, true}, 1}),
    [](const testing::TestParamInfo<QueryCase>& param_info) {
      return std::string(param_info.param.name);
    });

}  // namespace
}  // namespace vt
