/*
 * Fills the placeholders of a command line, measures the resulting command tail, and tests a
 * program name against DOS's naming rules. One scanner, ReadPlaceholders, serves both the filling
 * and the listing of unknown placeholders, so the two can't disagree on where a placeholder
 * starts. CommandTailLength builds on the filled line, while DosProgramProblem looks at the name
 * alone. The functions share no state between calls.
 */
#include "board_command.h"

#include <algorithm>
#include <cstdint>

#include "console.h"

namespace vt {

namespace {

// Reads command_line as the board does, two characters at a time at each
// '%': appends the filled line to filled and the unknown placeholders to
// unknown, either of which may be null.
void ReadPlaceholders(std::string_view command_line, const CommandValues& values,
                      std::string* filled, std::vector<std::string>* unknown) {
  for (std::size_t at = 0; at < command_line.size(); ++at) {
    const char c = command_line[at];
    if (c != '%') {
      if (filled != nullptr) filled->push_back(c);
      continue;
    }
    // substr stops at the end of the text, so a lone "%" in last place gives a one-character
    // placeholder that matches none of the three.
    const std::string_view placeholder = command_line.substr(at, 2);
    const std::string* value = placeholder == "%1"   ? &values.port
                               : placeholder == "%2" ? &values.speed
                               : placeholder == "%3" ? &values.file
                                                     : nullptr;
    if (filled != nullptr) filled->append(value != nullptr ? *value : std::string(placeholder));
    if (value == nullptr && unknown != nullptr) unknown->emplace_back(placeholder);
    // The loop's own ++at supplies the remaining step. "%%1" is therefore read as "%%" and then a
    // plain "1", not as a port.
    at += placeholder.size() - 1;
  }
}

}  // namespace

std::string DosUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(UpCase(static_cast<std::uint8_t>(c)));
  return out;
}

// For "port %1 speed %2 rz %3" these give 16 literal characters plus 1 + 6 + 79, a tail of 102.
CommandValues LongestValues() { return {"1", "115200", std::string(kLongestFileName, 'X')}; }

std::string FilledCommandLine(std::string_view command_line, const CommandValues& values) {
  std::string filled;
  ReadPlaceholders(command_line, values, &filled, nullptr);
  return filled;
}

std::vector<std::string> UnknownPlaceholders(std::string_view command_line) {
  std::vector<std::string> unknown;
  // The values don't matter here: with no filled string they are never read, only matched or not.
  ReadPlaceholders(command_line, CommandValues{}, nullptr, &unknown);
  return unknown;
}

bool IsBatchProgram(std::string_view program) { return DosUpper(program).ends_with(".BAT"); }

std::size_t CommandTailLength(std::string_view program, std::string_view command_line,
                              const CommandValues& values) {
  std::size_t length = FilledCommandLine(command_line, values).size();
  // "RZ.BAT" adds 3 + 6 + 1 = 10 characters to the filled line.
  if (IsBatchProgram(program)) length += std::string_view("/C ").size() + program.size() + 1;
  return length;
}

std::string DosProgramProblem(std::string_view program) {
  if (program.empty()) return "is empty: DOS starts no program without a name";
  // Tested before the character search below, whose list leaves out these three.
  if (program.find_first_of(":\\/") != std::string_view::npos) {
    return "is a path: the board starts programs from its own folder, by a DOS file name alone";
  }
  constexpr std::string_view kNotInNames = " \"*+,;<=>?[]|";
  const auto* const bad = std::find_if(program.begin(), program.end(), [&](char c) {
    // Without the cast, bytes from 128 up would be negative where char is signed, and count as
    // control characters.
    return static_cast<std::uint8_t>(c) < 32 || kNotInNames.find(c) != std::string_view::npos;
  });
  if (bad != program.end()) {
    const auto b = static_cast<std::uint8_t>(*bad);
    const std::string what = b == ' ' ? std::string("a space")
                             : b < 32 ? "byte " + std::to_string(b)
                                      : std::string("'") + *bad + "'";
    return "holds " + what + ", which no DOS file name has";
  }
  const auto dots = std::count(program.begin(), program.end(), '.');
  if (dots > 1) return "has " + std::to_string(dots) + " dots; a DOS file name has at most one";
  const std::size_t dot = program.find('.');
  // Without a dot, dot is npos and base is the whole name.
  const std::string_view base = program.substr(0, dot);
  const std::string_view extension =
      dot == std::string_view::npos ? std::string_view() : program.substr(dot + 1);
  if (base.empty()) return "has nothing before the dot, which a DOS file name needs";
  if (base.size() > 8) {
    return "has " + std::to_string(base.size()) +
           " characters before the dot; a DOS file name has at most 8";
  }
  if (extension.size() > 3) {
    return "has " + std::to_string(extension.size()) +
           " characters after the dot; a DOS file name has at most 3";
  }
  constexpr std::string_view kStarts = "; DOS starts only .COM, .EXE and .BAT programs";
  // Covers both "DSZ" and "DSZ.", since each leaves the extension empty.
  if (extension.empty()) return "has no extension" + std::string(kStarts);
  const std::string upper = DosUpper(extension);
  if (upper != "COM" && upper != "EXE" && upper != "BAT") {
    return "has an extension DOS does not run" + std::string(kStarts);
  }
  return "";
}

}  // namespace vt
