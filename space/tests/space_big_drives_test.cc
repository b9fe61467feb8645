// space on drives of hundreds of gigabytes and of terabytes: tmpfs mounts of
// those sizes (their room is only a limit) in a private mount namespace
// (root only). Every │ of a row stands under the heading's, the cells show
// G and T, and --json names a mount point of quotes, a backslash, a line end
// and a byte that is not UTF-8 as JSON requires.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "mount_namespace.h"
#include "pty_harness.h"
#include "screen_model.h"
#include "screen_rows.h"
#include "test_files.h"

namespace vt::test {
namespace {

constexpr const char* kProgram = SPACE_PROGRAM;

// Runs in the namespace with the program and the work folder: hides every
// mounts "big" (250 GiB) and the oddly named one (12 TiB), then runs space
// and space --json into files.
constexpr const char* kScript = R"sh(
PATH="$PATH:/usr/sbin:/sbin"
program=$1
cd "$2" || exit 76
odd=$(printf 'q"b\\c\nd\377')
mkdir big "$odd" || exit 76
mount -t tmpfs -o size=250g /dev/vt-test-big big >&2 || exit 76
mount -t tmpfs -o size=12t /dev/vt-test-huge "$odd" >&2 || exit 76
touch big/file "$odd/file" || exit 76
"$program" > table.txt 2>&1 || exit 75
"$program" --json > drives.json 2>&1 || exit 75
)sh";

TEST(SpaceBigDrivesTest, GigabytesAndTerabytesKeepTheColumns) {
  const std::string no_namespace = WhyNoMountNamespace();
  if (!no_namespace.empty()) GTEST_SKIP() << no_namespace;
  TempDir dir;
  WriteFileBytes(dir.path + "/setup.sh", kScript);
  const std::string command = FindUnshare() + " -m --propagation private sh " + dir.path +
                              "/setup.sh " + kProgram + " " + dir.path + " 2>" + dir.path +
                              "/setup.err";
  ASSERT_EQ(std::system(command.c_str()), 0) << ReadFileBytes(dir.path + "/setup.err");

  const std::string json = ReadFileBytes(dir.path + "/drives.json");
  if (json.find("/big\"") == std::string::npos && json.find("\"K:\"") != std::string::npos) {
    GTEST_SKIP() << "this machine has too many drives for the test's two";
  }
  const Screen screen = RenderScreen(ReadFileBytes(dir.path + "/table.txt"));
  const std::string heading = LineText(screen, 1);
  ASSERT_EQ(heading, "Drive │  Size  │  Used  │  Free");
  std::vector<std::string> cells;
  for (int i = 3; i < static_cast<int>(screen.lines.size()); ++i) {
    const std::string line = LineText(screen, i);
    if (line.empty()) continue;
    // Same bytes before each bar: the bars stand in the heading's columns.
    for (std::size_t bar = heading.find("│"); bar != std::string::npos;
         bar = heading.find("│", bar + 1)) {
      EXPECT_EQ(line.compare(bar, 3, "│"), 0) << line;
    }
    ShownRow row;
    if (ParseShownRow(line, row)) cells.push_back(row.size.text + " " + row.free.text);
  }
  // The two test drives come last, in their mount order; fresh tmpfs use
  // nothing, so free is the whole size.
  ASSERT_GE(cells.size(), 3u) << ScreenText(screen);
  EXPECT_EQ(cells[cells.size() - 2], "250G 250G");
  EXPECT_EQ(cells.back(), "12T 12T");
  EXPECT_NE(ReadFileBytes(dir.path + "/table.txt").find("│  250G  │    0K  │  250G\r\n"),
            std::string::npos);

  EXPECT_NE(json.find("/big\", \"type\": \"tmpfs\", \"total\": 268435456000, \"used\": 0, "
                      "\"free\": 268435456000}"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("/q\\\"b\\\\c\\nd\xEF\xBF\xBD\", \"type\": \"tmpfs\", \"total\": "
                      "13194139533312, \"used\": 0"),
            std::string::npos)
      << json;
  EXPECT_EQ(
      std::system(
          ("command -v jq >/dev/null && jq -e . " + dir.path + "/drives.json >/dev/null").c_str()),
      0)
      << json;
}

}  // namespace
}  // namespace vt::test
