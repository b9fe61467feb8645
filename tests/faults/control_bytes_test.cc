// Names the operator typed, with control bytes in them (an escape sequence,
// a bell), in each kind of line the programs write to standard error: a
// usage error, the failure report's plain line, a list option's own error
// line and a notice. Each byte outside 32-126 shows as '?', so no line can
// act on the terminal.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board_files.h"
#include "plain_run.h"
#include "protocol_records.h"
#include "pty_harness.h"
#include "test_files.h"

namespace vt::test {
namespace {

const char kEscapedList[] = "PROT_\x1b[2J.DAT";
const char kShownList[] = "PROT_?[2J.DAT";

// The bytes of text that are neither printable nor a line end.
std::string ControlBytes(const std::string& text) {
  std::string found;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 32 && byte != '\n') || byte > 126) found += std::to_string(byte) + " ";
  }
  return found;
}

TEST(FaultControlBytes, EachKindOfErrorLineShowsThemAsQuestionMarks) {
  struct Case {
    const char* kind;
    std::vector<std::string> argv;  // after the program's path
    bool userconv;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {"usage error",
       {"\x1b[31mX"},
       true,
       2,
       "userconv: unexpected argument '?[31mX'\n"
       "Usage: userconv [--help | --version | --check] [--force] [--charset=NAME]\n"},
      {"getopt's unknown option",
       {"--\x1b[2Jx"},
       true,
       2,
       "userconv: unrecognized option '--?[2Jx'\n"
       "Usage: userconv [--help | --version | --check] [--force] [--charset=NAME]\n"},
      {"getopt's invalid option",
       {"-\x1b"},
       true,
       2,
       "userconv: invalid option -- '?'\n"
       "Usage: userconv [--help | --version | --check] [--force] [--charset=NAME]\n"},
      {"unknown charset",
       {"--charset=\x1b[2J"},
       true,
       2,
       "userconv: unknown charset '?[2J' (utf-8, cp437 or ascii)\n"
       "Usage: userconv [--help | --version | --check] [--force] [--charset=NAME]\n"},
      {"failure report",
       {"--export", kEscapedList},
       false,
       2,
       std::string("Runtime error 002 at 0005:0011.\nprotedit: cannot open ") + kShownList +
           ": No such file or directory\n"},
      {"list option's error line",
       {"--import", "PROT_S.DAT", "d\x1b]0;x\aoc"},
       false,
       1,
       "protedit: cannot read d?]0;x?oc: No such file or directory\n"},
      {"--check's line for a list it cannot read",
       {"--check", kEscapedList},
       false,
       2,
       std::string("protedit: cannot open ") + kShownList + ": No such file or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const TempDir dir;
    WriteProtocolFiles(dir.path);
    PlainRunOptions o;
    o.argv = {c.userconv ? UserconvPath() : ProteditPath()};
    o.argv.insert(o.argv.end(), c.argv.begin(), c.argv.end());
    o.cwd = dir.path;
    o.stdout_mode = StdoutMode::kCaptured;
    const PlainRunResult r = RunPlain(o);
    EXPECT_EQ(r.exit_code, c.status);
    EXPECT_EQ(r.stderr_text, c.err);
    EXPECT_EQ(ControlBytes(r.stderr_text), "");
    EXPECT_EQ(r.stdout_text, "");
  }
}

// The notice of a list rewritten in place, because its folder refuses the
// user new files, names the list as typed.
TEST(FaultControlBytes, ANoticeShowsThemAsQuestionMarks) {
  const TempDir dir;
  const TempDir programs;
  const std::string list = dir.path + "/" + kEscapedList;
  WriteFileBytes(list, RecordsBytes(NumberedEntries(2)));
  WriteFileBytes(dir.path + "/doc.toml",
                 "[[protocol]]\nletter = \"Z\"\ndescription = \"Zmodem\"\nprogram = \"DSZ.COM\"\n"
                 "command = \" sz %3\"\n");
  ASSERT_EQ(chmod(list.c_str(), 0666), 0);
  ASSERT_EQ(chmod(dir.path.c_str(), 0555), 0);
  PtyOptions options;
  options.argv = {ProteditPath(), "--import", kEscapedList, "doc.toml"};
  if (geteuid() == 0) {
    options.argv[0] = CopyProgramInto(ProteditPath(), programs.path);
    options.uid = 65534;
  }
  options.cwd = dir.path;
  PtyChild child;
  ASSERT_TRUE(StartInPty(child, options));
  ASSERT_TRUE(WaitForExit(child));
  ASSERT_EQ(chmod(dir.path.c_str(), 0777), 0);
  EXPECT_EQ(child.exit_code, 0) << child.stderr_text;
  EXPECT_EQ(child.stderr_text, std::string("protedit: ") + kShownList +
                                   " was rewritten in place: its folder refuses new files\n");
  EXPECT_EQ(ReadEntries(list), (std::vector<Entry>{{"Z", "Zmodem", "DSZ.COM", " sz %3"}}));
}

}  // namespace
}  // namespace vt::test
