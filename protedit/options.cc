#include "options.h"

#include <getopt.h>

#include "command_line.h"

namespace vt {

namespace {

constexpr const char* kProgram = "protedit";

// getopt_long's codes; long options without a short form get codes past
// the character range.
constexpr int kOptHelp = 'h';
constexpr int kOptVersion = 256;

constexpr const char* kShortOptions = "h";
constexpr option kLongOptions[] = {
    {"help", no_argument, nullptr, kOptHelp},
    {"version", no_argument, nullptr, kOptVersion},
    {nullptr, 0, nullptr, 0},
};

constexpr std::string_view kHelpText =
    "Usage: protedit [--help | --version]\n"  // kProteditUsage
    "Edit the board's lists of external file-transfer protocols.\n"
    "\n"
    "Run it in the board's folder. At start every missing list file is created\n"
    "there with one default entry: PROT_R.DAT (uploads), PROT_S.DAT (downloads),\n"
    "PROT_U.DAT (batch uploads) and PROT_D.DAT (batch downloads). The list chosen\n"
    "at the prompt is loaded, and written back only by the S(ave) command.\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this text and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "The keys of the menus are described in the manual: man protedit\n";

}  // namespace

ProteditOptions ReadProteditOptions(int argc, char** argv) {
  ProteditOptions options;
  StartOptionScan(argv, argc, kProgram);
  for (;;) {
    const int code = getopt_long(argc, argv, kShortOptions, kLongOptions, nullptr);
    if (code == -1) break;
    switch (code) {
      case kOptHelp:
        options.action = ProteditAction::kHelp;
        return options;
      case kOptVersion:
        options.action = ProteditAction::kVersion;
        return options;
      default:  // '?': getopt has named the bad option
        options.action = ProteditAction::kUsageError;
        return options;
    }
  }
  if (optind < argc) {
    WriteUnexpectedArgument(kProgram, argv[optind]);
    options.action = ProteditAction::kUsageError;
  }
  return options;
}

int RunOptionAction(const ProteditOptions& options) {
  CommandLineAction answer = CommandLineAction::kUsageError;
  if (options.action == ProteditAction::kHelp) answer = CommandLineAction::kHelp;
  if (options.action == ProteditAction::kVersion) answer = CommandLineAction::kVersion;
  return AnswerCommandLine(answer, kProgram, kHelpText, kProteditUsage);
}

}  // namespace vt
