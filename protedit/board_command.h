// The command the board starts for an entry: the program name, then the
// command line with its placeholders filled (%1 the port, %2 the speed, %3
// the file), and the DOS rules such a command must keep to start at all.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vt {

// The texts the board puts in for the placeholders, as they are given: no
// quoting, no splitting, as DOS passes a command tail.
struct CommandValues {
  std::string port = "1";
  std::string speed = "38400";
  std::string file = "C:\\FILES\\GAME.ZIP";
};

// DOS passes a program at most this many characters of command line.
inline constexpr std::size_t kMaxCommandTail = 126;
// The longest path DOS has: "C:\" + 63 + "\" + an 8.3 name.
inline constexpr std::size_t kLongestFileName = 79;

// The longest values the board can put in: port 1 character, speed 115200,
// a file name of kLongestFileName characters.
CommandValues LongestValues();

// command_line read left to right two characters at a time: %1, %2 and %3
// become the values, every other character (an unknown placeholder too)
// stays as it stands; "%10" is the port followed by "0".
std::string FilledCommandLine(std::string_view command_line, const CommandValues& values);

// The placeholders the board does not fill, in the order they stand, as
// written ("%4", "%%", and "%" for a lone one at the very end).
std::vector<std::string> UnknownPlaceholders(std::string_view command_line);

// text with a to z upper-cased, as DOS compares file names.
std::string DosUpper(std::string_view text);

// True for a program name ending in ".BAT" (any case): DOS starts it
// through COMMAND.COM.
bool IsBatchProgram(std::string_view program);

// The length of the command tail DOS is handed: the filled command line,
// and for a .BAT program "/C ", the program name and a space before it.
std::size_t CommandTailLength(std::string_view program, std::string_view command_line,
                              const CommandValues& values);

// What keeps DOS from starting program, the first rule it breaks, as words
// to follow its quoted name ("has no extension; ..."); empty when DOS can
// start it. The board starts the program from its own folder, so a path is
// no name it can use.
std::string DosProgramProblem(std::string_view program);

}  // namespace vt
