// The command the board runs for an entry: the placeholders filled as the
// board reads them, the programs DOS can start and the command tail DOS
// passes whole.
#include "board_command.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vt {
namespace {

using testing::ElementsAreArray;

TEST(BoardCommand, PlaceholdersAreFilledLeftToRightTwoCharactersAtATime) {
  const CommandValues values{"2", "19200", "X.ZIP"};
  struct Case {
    const char* command_line;
    const char* filled;
    std::vector<std::string> unknown;
  };
  const Case cases[] = {
      {" port %1 speed %2 sz %3", " port 2 speed 19200 sz X.ZIP", {}},
      {" %3 %1%1 %3", " X.ZIP 22 X.ZIP", {}},
      {" -f%3", " -fX.ZIP", {}},  // at the very end
      {" %10 %21", " 20 192001", {}},
      {" no placeholder", " no placeholder", {}},
      {"sz %3", "sz X.ZIP", {}},  // no leading space: nothing added here
      {"", "", {}},
      {" 100%% %1", " 100%% 2", {"%%"}},
      {" %%1", " %%1", {"%%"}},  // the second % is taken with the first
      {" %4 %H %f %3", " %4 %H %f X.ZIP", {"%4", "%H", "%f"}},
      {" sz %3 %", " sz X.ZIP %", {"%"}},  // a lone % at the end
      {"%", "%", {"%"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FilledCommandLine(c.command_line, values), c.filled) << c.command_line;
    EXPECT_THAT(UnknownPlaceholders(c.command_line), ElementsAreArray(c.unknown)) << c.command_line;
  }
}

TEST(BoardCommand, ProgramNamesDosCannotStart) {
  struct Case {
    std::string program;
    const char* problem;  // "" when DOS starts it
  };
  const Case cases[] = {
      {"DSZ.COM", ""},
      {"lynx.exe", ""},
      {"Go.Bat", ""},
      {"ABCDEFGH.EXE", ""},
      {"\x80\xE1.COM", ""},  // code page 437 letters are allowed
      {"", "is empty: DOS starts no program without a name"},
      {"C:\\BIN\\X.EXE",
       "is a path: the board starts programs from its own folder, by a DOS file name alone"},
      {"BIN/X.EXE",
       "is a path: the board starts programs from its own folder, by a DOS file name alone"},
      {"MY DSZ.COM", "holds a space, which no DOS file name has"},
      {"D*.COM", "holds '*', which no DOS file name has"},
      {"A+B.EXE", "holds '+', which no DOS file name has"},
      {"A|B.EXE", "holds '|', which no DOS file name has"},
      {"\"A\".EXE", "holds '\"', which no DOS file name has"},
      {std::string("A\x09.EXE"), "holds byte 9, which no DOS file name has"},
      {"DSZ.OLD.COM", "has 2 dots; a DOS file name has at most one"},
      {".COM", "has nothing before the dot, which a DOS file name needs"},
      {"ABCDEFGHI.EXE", "has 9 characters before the dot; a DOS file name has at most 8"},
      {"DSZ.COMX", "has 4 characters after the dot; a DOS file name has at most 3"},
      {"DSZ", "has no extension; DOS starts only .COM, .EXE and .BAT programs"},
      {"DSZ.", "has no extension; DOS starts only .COM, .EXE and .BAT programs"},
      {"DSZ.TXT",
       "has an extension DOS does not run; DOS starts only .COM, .EXE and .BAT programs"},
  };
  for (const Case& c : cases) EXPECT_EQ(DosProgramProblem(c.program), c.problem) << c.program;
}

// DOS passes 126 characters of command tail and cuts off the rest; a .BAT
// program's tail is that of COMMAND.COM, "/C NAME.BAT " before the line.
TEST(BoardCommand, CommandTailLengths) {
  const CommandValues longest = LongestValues();
  EXPECT_EQ(longest.port.size() + longest.speed.size() + longest.file.size(), 1 + 6 + 79);
  const std::string at_limit = " %3 %2 %1" + std::string(126 - 80 - 7 - 2, 'x');
  ASSERT_EQ(CommandTailLength("DSZ.COM", at_limit, longest), 126);
  EXPECT_EQ(CommandTailLength("DSZ.COM", at_limit + "c", longest), 127);
  // Each placeholder counts as the value it stands for, an unknown one as it stands.
  EXPECT_EQ(CommandTailLength("DSZ.COM", " %3%3", longest), 1 + 79 + 79);
  EXPECT_EQ(CommandTailLength("DSZ.COM", " %4", longest), 3);
  EXPECT_EQ(CommandTailLength("RUN.BAT", " %3", longest), 3 + 7 + 1 + 1 + 79);
  EXPECT_EQ(CommandTailLength("run.bat", " %3", CommandValues{"1", "2", "F"}), 3 + 7 + 1 + 2);
  EXPECT_EQ(CommandTailLength("RUN.BATX", " %3", CommandValues{"1", "2", "F"}), 2);
}

}  // namespace
}  // namespace vt
