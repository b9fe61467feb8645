// Keys piped into protedit from a file: the line ends may be CR, LF or
// CR LF (a file written on DOS or Windows), and each is one Enter, so every
// answer lands on its own question.
#include <gtest/gtest.h>

#include <string>

#include "board_files.h"
#include "plain_run.h"
#include "test_files.h"

namespace vt::test {
namespace {

// Adds two entries, keeps entry 1 (Remove? N), deletes entry 2 (any other
// key confirms, an extra Enter too), saves, quits and declines the second
// save Quit offers; Enter written as enter.
std::string Keys(const std::string& enter) {
  std::string keys = "sAq\rZmodem\rDSZ.COM\rport %1 sz %3\rAy\rYmodem\rY.EXE\r-y %3\rD1\rnD2\rySQN";
  std::string out;
  for (const char ch : keys) {
    if (ch == '\r') {
      out += enter;
    } else {
      out += ch;
    }
  }
  return out;
}

std::string ListAfter(const std::string& keys) {
  TempDir dir;
  WriteProtocolFiles(dir.path);
  PlainRunOptions o;
  o.argv = {ProteditPath()};
  o.cwd = dir.path;
  o.stdin_bytes = keys;
  const PlainRunResult r = RunPlain(o);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
  return ReadFileBytes(dir.path + "/PROT_S.DAT");
}

TEST(PipedKeys, CrLfLfAndCrLineEndsGiveTheSameList) {
  const std::string with_cr = ListAfter(Keys("\r"));
  // Two entries to start, two added, one deleted.
  EXPECT_EQ(with_cr.size(), 3U * 107U);
  EXPECT_NE(with_cr.find("Ymodem"), std::string::npos);
  EXPECT_EQ(ListAfter(Keys("\r\n")), with_cr) << "CR LF taken as two Enters";
  EXPECT_EQ(ListAfter(Keys("\n")), with_cr) << "a lone LF is not one Enter";
}

}  // namespace
}  // namespace vt::test
