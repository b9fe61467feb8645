#include "space_run.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>

#include "number_word.h"
#include "space_json.h"
#include "space_report.h"

namespace vt {

namespace {

constexpr int kOptJson = kFirstOwnOption;
constexpr option kOwnOptions[] = {{"json", no_argument, nullptr, kOptJson}};

// Takes --charset's NAME, value or else next (null when there is none),
// into options; gives the number of words taken.
std::size_t TakeCharset(std::optional<std::string_view> value, const std::string_view* next,
                        SpaceOptions& options) {
  std::size_t taken = 1;
  if (!value && next == nullptr) {
    WriteUsageLine("space: option '--charset' requires an argument");
    options.action = CommandLineAction::kUsageError;
    return taken;
  }
  if (!value) {
    value = *next;
    taken = 2;
  }
  if (!TakeCharsetOption("space", *value, options.charset))
    options.action = CommandLineAction::kUsageError;
  return taken;
}

// Takes word (and for --charset NAME the word after it, next, null when
// there is none) into options when it is one of the options; gives the
// number of words taken, 0 for any other word, which begins the operands.
std::size_t TakeOption(std::string_view word, const std::string_view* next, SpaceOptions& options) {
  std::optional<std::string_view> value;
  const option* found = FindOptionWord(kSharedOptions, word, value);
  if (found == nullptr) found = FindOptionWord(kOwnOptions, word, value);
  if (found == nullptr) return 0;
  switch (found->val) {
    case kOptCharset: return TakeCharset(value, next, options);
    case kOptHelp: options.action = CommandLineAction::kHelp; break;
    case kOptVersion: options.action = CommandLineAction::kVersion; break;
    default: options.json = true; break;
  }
  return 1;
}

}  // namespace

SpaceOptions ReadSpaceOptions(const std::vector<std::string_view>& args) {
  SpaceOptions options;
  std::size_t i = 0;
  while (i < args.size() && options.action == CommandLineAction::kRun) {
    const std::size_t taken =
        TakeOption(args[i], i + 1 < args.size() ? &args[i + 1] : nullptr, options);
    if (taken == 0) break;
    i += taken;
  }
  options.operands.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
  return options;
}

void ReadPauseArgument(SpaceState& state, const std::vector<std::string_view>& operands) {
  if (operands.empty()) return;
  std::int16_t value = 0;
  if (ParseNumberWord(operands.front(), value)) {
    state.pause_seconds = value;
    state.pause_requested = true;
  } else {
    state.bad_argument = true;
  }
}

void Pause(SpaceState& state) {
  // A negative time would wrap round in the console's unsigned count and
  // wait for minutes; it waits nothing instead.
  if (state.pause_seconds <= 0) return;
  std::uint32_t remaining = static_cast<std::uint32_t>(state.pause_seconds) * 1000u;
  while (remaining > 0) {
    const std::uint32_t part = std::min(remaining, kLongestWaitMs);
    state.wait_ms(state.con, static_cast<std::uint16_t>(part));
    remaining -= part;
  }
}

int RunSpace(SpaceState& state, const std::vector<std::string_view>& operands) {
  // The console writes through the terminal anyway, so the switch away from
  // direct screen memory has nothing to do here.
  EndLine(state.con);
  ReadPauseArgument(state, operands);
  if (!state.bad_argument) {
    WriteTable(state.con, *state.drives);
    if (state.pause_requested) Pause(state);
  } else {
    WriteText(state.con, kSpaceUsage);
    EndLine(state.con);
    EndLine(state.con);
  }
  return 0;
}

void EndJsonRunOnInterrupt() {
  struct sigaction sa {};
  sa.sa_handler = [](int) { _exit(255); };
  sigemptyset(&sa.sa_mask);
  struct sigaction before {};
  // An interrupt ignored at the start (a background job, nohup) stays so.
  if (sigaction(SIGINT, &sa, &before) == 0 && before.sa_handler == SIG_IGN) {
    sigaction(SIGINT, &before, nullptr);
  }
}

int RunSpaceJson(const Drives& drives, const std::vector<std::string_view>& operands) {
  std::int16_t unused = 0;
  if (!operands.empty() && !ParseNumberWord(operands.front(), unused)) {
    return WriteUsageLine(kSpaceUsage);
  }
  return WriteDrivesJson(drives);
}

}  // namespace vt
