/*
 * Turns argv into a ProteditOptions and answers the runs that end with the help, version or usage
 * text. ScanOptions hands each option to a callback, which stores its value or rejects it after a
 * usage line is written. Once the scan is through, the operands left over are given to the chosen
 * list option, and the combinations that no single option can judge are tested. RunOptionAction
 * then serves the results that neither edit nor work on a list.
 */
#include "options.h"

#include <getopt.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>

#include "command_line.h"
#include "shown_text.h"

namespace vt {

namespace {

constexpr const char* kProgram = "protedit";

// getopt_long's codes of protedit's own options.
constexpr int kOptExport = kFirstOwnOption;
constexpr int kOptImport = kFirstOwnOption + 1;
constexpr int kOptCheck = kFirstOwnOption + 2;
constexpr int kOptPreview = kFirstOwnOption + 3;
constexpr int kOptPort = kFirstOwnOption + 4;
constexpr int kOptSpeed = kFirstOwnOption + 5;
constexpr int kOptFile = kFirstOwnOption + 6;

// The callback tells options apart by code alone, so each needs a value of its own. --preview
// takes no argument because its value options may follow it: with a required one, "--preview
// --port=2 PROT_S.DAT" would take "--port=2" for the list.
constexpr option kOwnOptions[] = {
    {"export", required_argument, nullptr, kOptExport},
    {"import", required_argument, nullptr, kOptImport},
    {"check", required_argument, nullptr, kOptCheck},
    {"preview", no_argument, nullptr, kOptPreview},
    {"port", required_argument, nullptr, kOptPort},
    {"speed", required_argument, nullptr, kOptSpeed},
    {"file", required_argument, nullptr, kOptFile},
};

// What --help writes after the usage line.
constexpr std::string_view kHelpText =
    "Edit the board's lists of external file-transfer protocols.\n"
    "\n"
    "Run it in the board's folder. At start every missing list file is created\n"
    "there with one default entry: PROT_R.DAT (uploads), PROT_S.DAT (downloads),\n"
    "PROT_U.DAT (batch uploads) and PROT_D.DAT (batch downloads). The list chosen\n"
    "at the prompt is loaded, and written back only by the S(ave) command and by\n"
    "the answer Y to \"Save Changes?\" when quitting. When another program has\n"
    "replaced the list file or changed its content since it was loaded, Save\n"
    "first asks whether to write over it; after a Y to \"Save Changes?\" that did\n"
    "not save, Quit goes back to the menu.\n"
    "\n"
    "One protedit at a time may have a list open; other programs may still read\n"
    "it and lock its records for reading meanwhile.\n"
    "\n"
    "A cursor or function key is one key, never taken as a letter: the list\n"
    "prompt ignores it; the command menu echoes a blank and answers \"That's not\n"
    "an option!\"; Change's option prompt takes it for no option; at \"Remove ...\n"
    "from list?\" it is not N, so it removes the entry, as Enter and Esc do; at\n"
    "\"Save Changes?\" and \"Write over it?\" it means No. Typed answers ignore it.\n"
    "\n"
    "Options:\n"
    "  -h, --help            show this text and exit\n"
    "      --version         show the version and exit\n"
    "      --export LIST     write the list file LIST (such as PROT_S.DAT) to standard\n"
    "                        output as a TOML document, one [[protocol]] table per entry\n"
    "      --import LIST [FILE]\n"
    "                        replace LIST with the entries of such a document, read\n"
    "                        from FILE or through a pipe (- reads the terminal);\n"
    "                        nothing is written when the document has a fault or\n"
    "                        holds no entries (protocol = [] empties the list)\n"
    "      --check LIST...   report what the board or the editor would trip over in\n"
    "                        each list file (status 1 when anything is found)\n"
    "      --preview LIST... show each entry's command as the board runs it, with\n"
    "                        its placeholders filled, and the findings of --check\n"
    "                        under it (status 1 when anything is found)\n"
    "      --port=N          the port for %1 in --preview (default 1)\n"
    "      --speed=N         the speed for %2 in --preview (default 38400)\n"
    "      --file=NAME       the file for %3 in --preview (default C:\\FILES\\GAME.ZIP)\n"
    "      --charset=NAME    write the screen, --check and --preview as utf-8,\n"
    "                        cp437 (the bytes themselves, for ANSI-BBS terminals) or\n"
    "                        ascii; the default is cp437 when TERM is ansi-bbs,\n"
    "                        syncterm, pcansi* or ansi.sys*, otherwise utf-8\n"
    "\n"
    "The keys of the menus are described in the manual: man protedit\n";

// A port or speed: a whole number from 0 to 4294967295, digits alone.
bool IsPreviewNumber(std::string_view text) {
  // The digit test turns away signs, spaces and the empty text before any conversion.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return false;
  // 64 bits leave room to see a value just past the limit: 4294967296 converts and then fails the
  // comparison, while a number too long even for 64 bits sets err.
  std::uint64_t value = 0;
  const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), value);
  return err == std::errc() && end == text.data() + text.size() && value <= 0xFFFFFFFFu;
}

// A file name for %3: bytes 32 to 126, as the board's command line holds.
bool IsPreviewFile(std::string_view text) {
  // Works whether char is signed or not: a byte from 128 up is either negative or above 126, and
  // fails one of the two bounds.
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= 32 && c <= 126; });
}

// Takes the value of --port, --speed or --file into field; false, the line
// written, for a value the option does not take.
bool TakePreviewValue(int code, const char* value, ProteditOptions& options) {
  const std::string_view text(value);
  // Every code other than kOptFile is judged as a number here, so a further option with a text
  // value needs its own case.
  if (code == kOptFile ? !IsPreviewFile(text) : !IsPreviewNumber(text)) {
    WriteUsageLine(code == kOptFile
                       ? "protedit: --file takes a name of the characters 32 to 126, not '" +
                             ShownText(text) + "'"
                       : std::string("protedit: --") + (code == kOptPort ? "port" : "speed") +
                             " takes a whole number from 0 to 4294967295, not '" + ShownText(text) +
                             "'");
    return false;
  }
  std::string& field = code == kOptPort    ? options.values.port
                       : code == kOptSpeed ? options.values.speed
                                           : options.values.file;
  // The text is kept as typed, not the converted number, so --port=007 stays "007". A repeated
  // option replaces the earlier value.
  field = text;
  return true;
}

// Takes one of --export, --import, --check and --preview; false, the line
// written, when one was given already.
bool TakeListOption(int code, const char* value, ProteditAction& list_action,
                    ProteditOptions& options) {
  // kEdit doubles as "none given yet". The same option twice is refused too, so several lists are
  // checked with "--check A B", not "--check A --check B".
  if (list_action != ProteditAction::kEdit) {
    WriteUsageLine("protedit: only one of --export, --import, --check and --preview may be given");
    return false;
  }
  // The last arm catches any code not named before it; a new list option needs an arm here and a
  // place in IsListOption.
  list_action = code == kOptExport   ? ProteditAction::kExport
                : code == kOptImport ? ProteditAction::kImport
                : code == kOptCheck  ? ProteditAction::kCheck
                                     : ProteditAction::kPreview;
  // --preview has no argument to store; its lists are picked up later from the operands.
  if (code != kOptPreview) options.lists.emplace_back(value);
  return true;
}

}  // namespace

ProteditOptions ReadProteditOptions(int argc, char** argv) {
  ProteditOptions options;
  // Kept apart from options.action until the scan is over, since a --help or a bad option after
  // "--export LIST" still decides the run.
  ProteditAction list_action = ProteditAction::kEdit;
  bool preview_values = false;  // one of --port, --speed and --file was given
  const CommandLineAction scan =
      ScanOptions(argc, argv, kProgram, kOwnOptions, [&](int code, const char* value) {
        if (code == kOptCharset) return TakeCharsetOption(kProgram, value, options.charset);
        if (code == kOptPort || code == kOptSpeed || code == kOptFile) {
          preview_values = true;
          return TakePreviewValue(code, value, options);
        }
        return TakeListOption(code, value, list_action, options);
      });
  // Returns before the operands are looked at, so a stray one beside --help raises no complaint.
  // Lists and values taken so far stay in options, but action no longer points to them.
  if (scan != CommandLineAction::kRun) {
    options.action = ProgramAction<ProteditAction>(scan);
    return options;
  }
  // The operands a list option takes: the FILE of --import, the further
  // LISTs of --check, the LISTs of --preview.
  int operand = optind;
  // One operand at most is taken: in "--import PROT_S.DAT new.toml extra", new.toml becomes the
  // file and extra is reported as unexpected below.
  if (list_action == ProteditAction::kImport && operand < argc) options.file = argv[operand++];
  // Uses up all the operands, so the test for an unexpected one cannot fire for --check or
  // --preview. --check already holds its first list from the scan, and these are added behind it
  // in the order given.
  while ((list_action == ProteditAction::kCheck || list_action == ProteditAction::kPreview) &&
         operand < argc)
    options.lists.emplace_back(argv[operand++]);
  options.action = list_action;
  // The tests form one chain, so a run with several mistakes gets one line, for the first that
  // matches. Plain editing with --port=2 ends here as well, because list_action is then still
  // kEdit.
  if (preview_values && list_action != ProteditAction::kPreview) {
    WriteUsageLine("protedit: --port, --speed and --file are given with --preview");
    options.action = ProteditAction::kUsageError;
  } else if (list_action == ProteditAction::kPreview && options.lists.empty()) {
    WriteUsageLine("protedit: --preview takes at least one LIST");
    options.action = ProteditAction::kUsageError;
  } else if (operand < argc) {
    // For editing and --export nothing was taken above, so this names their first operand.
    WriteUnexpectedArgument(kProgram, argv[operand]);
    options.action = ProteditAction::kUsageError;
  } else if (list_action == ProteditAction::kImport && options.file.empty() &&
             isatty(STDIN_FILENO) == 1) {
    // Never wait for a document typed blind; "-" still reads the terminal.
    WriteUsageLine(
        "protedit: --import takes the document as FILE or through a pipe, "
        "not from the terminal");
    options.action = ProteditAction::kUsageError;
  }
  return options;
}

int RunOptionAction(const ProteditOptions& options) {
  // data() passes the help text on as a C string, which is sound because the view covers a whole
  // literal with its closing zero; a view cut from a longer text would run on past its end.
  return AnswerCommandLine(SharedAction(options.action), kProgram,
                           std::string(kProteditUsage) + "\n" + kHelpText.data(), kProteditUsage);
}

}  // namespace vt
