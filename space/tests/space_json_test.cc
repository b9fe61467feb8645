// The drives as one JSON object, from drives handed in through the interface.
#include "space_json.h"

#include <gtest/gtest.h>

#include <string>

#include "table_drives.h"

namespace vt {
namespace {

// 64 bits wide because 5 * kG, 5368709120, does not fit in 32.
constexpr std::int64_t kG = std::int64_t{1} << 30;

TEST(SpaceJsonTest, ReadyDrivesInOrderWithBytesAndNullForFailedQueries) {
  test::TableDrives drives;
  // No type is given here, so the expected "ext4" is the fake's default; used is total - free,
  // 270553174016 - 84188499968 = 186364674048.
  drives.ready['C'] = {270553174016, 84188499968, "/"};
  // -1 stands for a failed query and must come out as null, never as a number.
  drives.ready['E'] = {-1, -1, R"(/mnt/"odd"\dir)", "nfs4"};  // D: between them is not ready
  // With only free unknown, total stays but used is null too: subtracting the -1 would give
  // 5368709121.
  drives.ready['F'] = {5 * kG, -1, "/srv/a\tb", "fuse.\"x\""};
  // Zero is a real size and stays 0, unlike -1.
  drives.ready['K'] = {0, 0, "/mnt/k", ""};  // a type not known
  EXPECT_EQ(DrivesJson(drives),
            "{\"drives\": ["
            "{\"drive\": \"C:\", \"mount\": \"/\", \"type\": \"ext4\", \"total\": 270553174016, "
            "\"used\": 186364674048, \"free\": 84188499968}, "
            "{\"drive\": \"E:\", \"mount\": \"/mnt/\\\"odd\\\"\\\\dir\", \"type\": \"nfs4\", "
            "\"total\": null, \"used\": null, \"free\": null}, "
            "{\"drive\": \"F:\", \"mount\": \"/srv/a\\tb\", \"type\": \"fuse.\\\"x\\\"\", "
            "\"total\": 5368709120, \"used\": null, \"free\": null}, "
            "{\"drive\": \"K:\", \"mount\": \"/mnt/k\", \"type\": null, \"total\": 0, \"used\": 0, "
            "\"free\": 0}"
            "]}\n");
}

TEST(SpaceJsonTest, NoReadyDriveGivesAnEmptyList) {
  test::TableDrives drives;
  EXPECT_EQ(DrivesJson(drives), "{\"drives\": []}\n");
}

}  // namespace
}  // namespace vt
