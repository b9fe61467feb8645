// Lists the editor cannot hold: more entries than its 16-bit numbers reach,
// and a list that does not fit in the memory the program may have. Both end
// with 203 and a line that says why, the terminal as it was found, the list
// file unchanged.
#include <gtest/gtest.h>
#include <termios.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "protedit_session.h"

namespace vt::test {
namespace {

std::string ListOf(int count) { return RecordsBytes(NumberedEntries(count)); }

void ExpectEndedWith203(const RunResult& run, const std::string& stderr_line) {
  EXPECT_EQ(run.exit_code, 203);
  EXPECT_GE(FindFailureReport(run.screen, 203), 0) << run.text;
  EXPECT_EQ(run.text.find("Protcol"), std::string::npos) << "the list was not refused";
  EXPECT_EQ(run.child.stderr_text, stderr_line);
  EXPECT_EQ(ModesChangedFromFresh(run.child), "");
}

TEST(ProteditLoadLimits, TheLargestListLoadsAndOneMoreIsRefused) {
  TempDir dir;
  const std::string path = PathIn(dir.path, "PROT_S.DAT");
  WriteFileBytes(path, ListOf(32767));
  const RunResult largest = RunProtedit(dir.path, "sQ");
  EXPECT_EQ(largest.exit_code, 0);
  EXPECT_GE(FindLine(largest.screen, "PROT_S.DAT with 32767 entries."), 0) << largest.text;

  const std::string too_long = ListOf(32768);
  WriteFileBytes(path, too_long);
  const RunResult refused = RunProtedit(dir.path, "sQ");
  ExpectEndedWith203(refused,
                     "protedit: PROT_S.DAT has 32768 entries; the editor takes at most 32767\n");
  EXPECT_EQ(ReadFileBytes(path), too_long);
}

// The address space the program uses while it waits at the list prompt. (Not called under
// AddressSanitizer.)
[[maybe_unused]] long long AddressSpaceAtPrompt(const std::string& dir) {
  PtyChild child;
  if (!StartInPty(child, RunIn(PROTEDIT_PATH, dir)) || !WaitForOutput(child, "Batch Down: "))
    return -1;
  std::ifstream status("/proc/" + std::to_string(child.pid) + "/status");
  long long kib = -1;
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmSize:", 0) == 0) kib = std::stoll(line.substr(7));
  }
  TypeKeys(child, "\x1b");
  WaitForExit(child);
  return kib * 1024;
}

TEST(ProteditLoadLimits, RunningOutOfMemoryWhileLoadingEndsWith203) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
#else
  TempDir dir;
  const std::string path = PathIn(dir.path, "PROT_S.DAT");
  // 3.5 MB of entries, and 1 MiB more address space than the prompt needs.
  const std::string list = ListOf(32767);
  WriteFileBytes(path, list);
  const long long at_prompt = AddressSpaceAtPrompt(dir.path);
  ASSERT_GT(at_prompt, 0);
  PtyOptions options;
  options.address_space_limit = at_prompt + (1 << 20);
  const RunResult run = RunProtedit(dir.path, "sQ", options);
  ExpectEndedWith203(run, "protedit: out of memory loading PROT_S.DAT\n");
  EXPECT_EQ(ReadFileBytes(path), list);
  EXPECT_EQ(FileNames(dir.path),
            (std::vector<std::string>{"PROT_D.DAT", "PROT_R.DAT", "PROT_S.DAT", "PROT_U.DAT"}));
#endif
}

}  // namespace
}  // namespace vt::test
