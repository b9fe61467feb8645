#include "command_line.h"

#include <getopt.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "package_version.h"
#include "shown_text.h"
#include "status.h"
#include "sys_io.h"

namespace vt {

int WriteStandardOutput(const char* program, std::string_view text) {
  const Transfer done = SysWriteFull(STDOUT_FILENO, text.data(), text.size());
  if (done.bytes == text.size()) return 0;
  const int err = done.err != 0 ? done.err : EIO;
  WriteStderrLine(std::string(program) + ": cannot write standard output: " + std::strerror(err));
  return kErrWriteFailed;
}

int WriteVersionLine(const char* program) {
  return WriteStandardOutput(program, std::string(program) + " " + kPackageVersion + "\n");
}

int WriteUsageLine(std::string_view usage) {
  WriteStderrLine(usage);
  return kUsageErrorStatus;
}

void WriteUnexpectedArgument(const char* program, const char* word) {
  WriteStderrLine(std::string(program) + ": unexpected argument '" + word + "'");
}

void StartOptionScan(char** argv, int argc, const char* program) {
  // Only the pointer is stored, so program must outlive the use of argv[0].
  if (argc > 0) argv[0] = const_cast<char*>(program);
  optind = 0;  // 0, not 1: glibc then also forgets a scan left half-way
  opterr = 1;
}

namespace {

// getopt_long names a bad option itself, on stderr, quoting the word as
// typed. Its text is caught in memory and written through WriteStderrLine,
// so that a word's control bytes reach the terminal as '?' like every other
// line's; where no memory stream can be had, getopt writes as usual.
int ScanNextOption(int argc, char** argv, const option* table) {
  char* text = nullptr;
  std::size_t size = 0;
  FILE* const caught = open_memstream(&text, &size);
  FILE* const real = stderr;
  if (caught != nullptr) stderr = caught;
  const int code = getopt_long(argc, argv, "h", table, nullptr);
  if (caught == nullptr) return code;
  stderr = real;
  std::fclose(caught);
  std::string_view said(text, size);
  while (!said.empty()) {
    const std::size_t end = said.find('\n');
    WriteStderrLine(said.substr(0, end));
    said.remove_prefix(end == std::string_view::npos ? said.size() : end + 1);
  }
  std::free(text);
  return code;
}

}  // namespace

CommandLineAction ScanOptions(int argc, char** argv, const char* program,
                              std::span<const option> own,
                              const std::function<bool(int code, const char* value)>& take) {
  // The program's own options stand before --charset, so that getopt names
  // the candidates of an ambiguous abbreviation (--c) in the order they
  // always had.
  std::vector<option> table(std::begin(kSharedOptions), std::end(kSharedOptions) - 1);
  table.insert(table.end(), own.begin(), own.end());
  table.push_back(std::end(kSharedOptions)[-1]);
  table.push_back({});  // getopt_long stops at the null name
  StartOptionScan(argv, argc, program);
  for (;;) {
    const int code = ScanNextOption(argc, argv, table.data());
    if (code == -1) return CommandLineAction::kRun;
    if (code == kOptHelp) return CommandLineAction::kHelp;
    if (code == kOptVersion) return CommandLineAction::kVersion;
    // '?': getopt has named the bad option
    if (code == '?' || !take(code, optarg)) return CommandLineAction::kUsageError;
  }
}

const option* FindOptionWord(std::span<const option> table, std::string_view word,
                             std::optional<std::string_view>& value) {
  value.reset();
  for (const option& o : table) {
    if (o.val == kOptHelp && word == "-h") return &o;
    if (!word.starts_with("--") || !word.substr(2).starts_with(o.name)) continue;
    const std::string_view rest = word.substr(2 + std::string_view(o.name).size());
    if (rest.empty()) return &o;
    if (o.has_arg == required_argument && rest.starts_with('=')) {
      value = rest.substr(1);
      return &o;
    }
  }
  return nullptr;
}

int AnswerCommandLine(CommandLineAction action, const char* program, std::string_view help_text,
                      std::string_view usage) {
  switch (action) {
    case CommandLineAction::kHelp: return WriteStandardOutput(program, help_text);
    case CommandLineAction::kVersion: return WriteVersionLine(program);
    case CommandLineAction::kUsageError:
    case CommandLineAction::kRun: break;
  }
  return WriteUsageLine(usage);
}

}  // namespace vt
